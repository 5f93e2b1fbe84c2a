// The program's document manager and its flowchart template over the widget library's shared-frame
// classes, the flowchart document as the toolkit's document (the toolkit-free document inside
// it), and the view that puts the document's tab view into the centre of the main frame.
#pragma once

#include "app/core/RunDriver.h"
#include "flowchart/document/DocSDL.h"
#include "ui/widgets/docs/DocManagerSDI.h"

#include <wx/docview.h>
#include <wx/weakref.h>

class CZuViewSDL;
class CZuViewSDLSheet;

// The flowchart document: the toolkit-free document and the run driver's record of it.
class CZuFlowchartDocument : public wxDocument
{
public:
    CZuFlowchartDocument();
    ~CZuFlowchartDocument() override;

    CZuDocSDL& Doc() { return m_doc; }
    CZuRunDocument& RunDocument() { return m_run; }
    // The document's file ("" while it has none).
    CString GetPath() const { return m_doc.GetPathName(); }
    // The caption's title: the file's name without its folder and extension, else "Untitled".
    CString GetCaptionTitle() const;

    bool OnNewDocument() override;
    bool OnOpenDocument(const wxString& path) override;
    bool OnSaveDocument(const wxString& path) override;
    bool OnSaveModified() override;
    bool OnCloseDocument() override;
    bool IsModified() const override { return m_doc.IsModified(); }
    void Modify(bool modified) override;
    // The file-save command: the application's save (a read-only file asks for a new name).
    bool Save() override;
    // Asks for a name (the manager's save dialog) and writes the document there.
    bool SaveAs() override;

private:
    void TookPath();

    CZuDocSDL m_doc;
    CZuRunDocument m_run;
    wxDECLARE_DYNAMIC_CLASS(CZuFlowchartDocument);
};

// The flowchart document's view: the tab view with its sheet view in the frame's centre.
class CZuFlowchartView : public wxView
{
public:
    ~CZuFlowchartView() override;
    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    bool OnClose(bool deleteWindow) override;
    // Shows the view in the centre in place of any other and runs the sheet view's first update.
    void ShowInFrame();

    CZuViewSDL* GetTabView() const { return m_tabs.get(); }
    CZuViewSDLSheet* GetSheetView() const;

private:
    wxWeakRef<CZuViewSDL> m_tabs;
    wxDECLARE_DYNAMIC_CLASS(CZuFlowchartView);
};

class CZuDocManager : public CDocManagerSDIsInSameFrame
{
public:
    // With the type entry of all script kinds; the file dialogs start in the Examples folder.
    explicit CZuDocManager(const CString& examplesFolder);
    // The framework's new-file command: a new document of the engine's language kind.
    void FileNew();
    // The recent-file list with full paths ("Recent File List", 16 entries).
    wxFileHistory* OnCreateFileHistory() override;
};

class CZuSingleDocTemplate : public CSingleDocTemplateSDIsInSameFrame
{
public:
    // The owner window is the command line's "hwndowner" (none: 0): the window of another
    // program that owns the main frame (made so before the frame first shows, ZuSetForeignOwner).
    CZuSingleDocTemplate(wxDocManager* manager, int64_t ownerWindow);

    // The base match, with a foreign match kept only for ".qdl" files.
    ZuDocMatch MatchDocType(const char* path, wxDocument** match);
    bool FileMatchesTemplate(const wxString& path) override;
    // The load check, then the base open; no path: a new document.
    wxDocument* OpenDocumentFile(const char* path, BOOL addToMRU = TRUE, BOOL makeVisible = TRUE) override;
    // The base update, the view shown in the frame, then the document-shown work.
    void InitialUpdateFrame(wxWindow* frame, wxDocument* doc, BOOL makeVisible = TRUE) override;

    int64_t m_nOwnerWindow;
};

// The open flowchart document and its views (none: null).
CZuFlowchartDocument* ZuGetFlowchartDocument();
CZuFlowchartView* ZuGetFlowchartView();
CZuViewSDLSheet* ZuGetSheetView();
// Installs the document hooks of the toolkit-free document (application save, sheet view, frame
// caption, protocol set-up) and the include resolution of the sheet view's first update.
void ZuInstallDocumentHooks();
