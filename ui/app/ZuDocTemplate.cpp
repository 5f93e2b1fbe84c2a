#include "ui/app/ZuDocTemplate.h"

#include "ui/flowchart_editor/ViewSDL.h"

#include "app/core/DocTemplate.h"
#include "app/core/ProductInfo.h"
#include "app/core/ProtocolSetUp.h"
#include "flowchart/edit/SheetEdit.h"
#include "platform/MessageBoxStyles.h"
#include "ui/app/ZuApp.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/WxText.h"
#include "ui/widgets/controls/WaitNotice.h"
#include "ui/widgets/dialogs/ResizableDialog.h"
#include "ui/widgets/docs/FileDialogXL.h"

#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <filesystem>

wxIMPLEMENT_DYNAMIC_CLASS(CZuFlowchartDocument, wxDocument);
wxIMPLEMENT_DYNAMIC_CLASS(CZuFlowchartView, wxView);

namespace {
CZuFlowchartDocument* g_document = nullptr;

CZuDocManager* Manager()
{
    return dynamic_cast<CZuDocManager*>(wxDocManager::GetDocumentManager());
}

void UpdateCaption()
{
    CZuMainFrame* frame = ZuGetZuMainFrame();
    if (frame && g_document)
        frame->UpdateCaption(g_document->GetPath(), g_document->GetCaptionTitle(), g_document->IsModified());
}

void SetMainStatusText(const CString& text)
{
    wxFrame* frame = ZuGetMainFrame();
    if (!frame || !frame->GetStatusBar()) return;
    frame->SetStatusText(ZuWx(text), 0);
    // Painted at once: the protocols keep this thread busy.
    frame->GetStatusBar()->Update();
}

// The first document's protocol set-up with the wait cursor, the status bar and the settings of
// the application.
void FirstDocumentSetUp()
{
    CZuFirstDocumentSetUp steps;
    steps.beginWaitCursor = [] { wxBeginBusyCursor(); };
    steps.endWaitCursor = [] {
        if (wxIsBusy()) wxEndBusyCursor();
    };
    steps.setStatusText = SetMainStatusText;
    steps.setIdlePrompt = [] { SetMainStatusText(kZuIdlePrompt); };
    steps.settings = []() -> const CZuSettings* {
        CZuApp* app = ZuGetApp();
        return app ? app->GetSettings() : nullptr;
    };
    ZuRunFirstDocumentSetUp(steps);
}
} // namespace

// ---- The document ----

CZuFlowchartDocument::CZuFlowchartDocument()
{
    m_run.model = &m_doc.m_SDL;
}

CZuFlowchartDocument::~CZuFlowchartDocument()
{
    // The run driver lets go of the record before it goes.
    if (CZuApp* app = ZuGetApp())
        if (app->GetDocSDL() == &m_run) app->SetDocument(nullptr);
    if (g_document == this) g_document = nullptr;
}

CString CZuFlowchartDocument::GetCaptionTitle() const
{
    if (GetPath().IsEmpty()) return "Untitled";
    return std::filesystem::path(GetPath().GetString()).stem().string().c_str();
}

void CZuFlowchartDocument::TookPath()
{
    m_run.path = m_doc.GetPathName();
    m_run.compiled = false;
    SetFilename(ZuWx(m_doc.GetPathName()), false);
    SetTitle(ZuWx(GetCaptionTitle()));
    SetDocumentSaved(!m_doc.GetPathName().IsEmpty());
}

bool CZuFlowchartDocument::OnNewDocument()
{
    // The toolkit's own new-document work would name the file "unnamed1": a new flowchart has
    // no path until it is saved.
    if (!m_doc.OnNewDocument()) return false;
    TookPath();
    return true;
}

bool CZuFlowchartDocument::OnOpenDocument(const wxString& path)
{
    if (!m_doc.OnOpenDocument(ZuText(path))) return false;
    TookPath();
    return true;
}

bool CZuFlowchartDocument::OnSaveDocument(const wxString& path)
{
    if (!m_doc.OnSaveDocument(ZuText(path))) return false;
    TookPath();
    UpdateCaption();
    return true;
}

bool CZuFlowchartDocument::OnSaveModified()
{
    return m_doc.SaveModified();
}

bool CZuFlowchartDocument::OnCloseDocument()
{
    if (CZuApp* app = ZuGetApp())
        if (app->GetDocSDL() == &m_run) app->SetDocument(nullptr);
    m_doc.DeleteContents();
    m_doc.SetModifiedFlag(false);
    NotifyClosing();
    return true;
}

void CZuFlowchartDocument::Modify(bool modified)
{
    if (m_doc.IsModified() != modified) m_doc.SetModifiedFlag(modified);
}

bool CZuFlowchartDocument::Save()
{
    CZuApp* app = ZuGetApp();
    return app ? app->SaveDocument(this) : SaveAs();
}

bool CZuFlowchartDocument::SaveAs()
{
    CZuDocManager* manager = Manager();
    if (!manager) return false;
    CString path = GetPath().IsEmpty() ? CString("Untitled") + kZuFlowchartExt : GetPath();
    if (!manager->DoPromptFileName(path, "Save As", 0, FALSE, GetDocumentTemplate())) return false;
    // A name without an extension gets the flowchart's.
    if (path.Find('.', path.ReverseFind('/') + 1) < 0) path += kZuFlowchartExt;
    if (!OnSaveDocument(ZuWx(path))) return false;
    manager->AddFileToHistory(ZuWx(path));
    return true;
}

// ---- The view ----

CZuFlowchartView::~CZuFlowchartView()
{
    if (m_tabs) m_tabs->Destroy();
}

bool CZuFlowchartView::OnCreate(wxDocument* doc, long)
{
    auto* flowchart = dynamic_cast<CZuFlowchartDocument*>(doc);
    CZuMainFrame* frame = ZuGetZuMainFrame();
    if (!flowchart || !frame) return false;
    auto* tabs = new CZuViewSDL();
    // Made hidden: the view that shows now stays until the new document has been read.
    tabs->Hide();
    if (!tabs->Create(frame->GetSheetHost(), &flowchart->Doc())) {
        tabs->Destroy();
        return false;
    }
    m_tabs = tabs;
    return true;
}

bool CZuFlowchartView::OnClose(bool deleteWindow)
{
    if (!wxView::OnClose(deleteWindow)) return false;
    if (deleteWindow && m_tabs) {
        m_tabs->Destroy();
        m_tabs = nullptr;
    }
    return true;
}

CZuViewSDLSheet* CZuFlowchartView::GetSheetView() const
{
    return m_tabs ? m_tabs->GetSheetView() : nullptr;
}

void CZuFlowchartView::ShowInFrame()
{
    CZuMainFrame* frame = ZuGetZuMainFrame();
    if (!frame || !m_tabs) return;
    wxWindow* host = frame->GetSheetHost();
    wxSizer* sizer = host->GetSizer();
    for (wxWindow* child : host->GetChildren())
        if (child != m_tabs.get()) child->Hide();
    if (sizer && !sizer->GetItem(m_tabs.get())) sizer->Add(m_tabs.get(), 1, wxEXPAND);
    m_tabs->Show();
    host->Layout();
    // The sheet tabs and their pages at their sizes before the toolkit lays them out: the first
    // update below asks for the clipboard, and the toolkit handles its events while it waits.
    m_tabs->SendSizeEvent();
    LayOutChildrenNow(m_tabs.get());
    if (CZuViewSDLSheet* sheet = GetSheetView()) sheet->OnInitialUpdate();
    host->Layout();
}

// ---- The document manager ----

CZuDocManager::CZuDocManager(const CString& examplesFolder) : CDocManagerSDIsInSameFrame(kZuAllScriptsFilterName, TRUE)
{
    SetLastFolder(examplesFolder);
    // The base made its plain list while it was being made: the full-path list takes its place.
    delete m_fileHistory;
    m_fileHistory = OnCreateFileHistory();
}

void CZuDocManager::FileNew()
{
    if (CZuApp* app = ZuGetApp()) app->NewDocument(app->GetEngineKind());
}

wxFileHistory* CZuDocManager::OnCreateFileHistory()
{
    return new CRecentFileListWithFullPaths(57616, "Recent File List", "File%d", 16);
}

// ---- The template ----

CZuSingleDocTemplate::CZuSingleDocTemplate(wxDocManager* manager, int64_t ownerWindow)
    : CSingleDocTemplateSDIsInSameFrame(manager, ZU_IDR_MAINFRAME, CLASSINFO(CZuFlowchartDocument),
                                        CLASSINFO(CZuFlowchartView), nullptr, ZuFlowchartFilterName(), kZuFlowchartExt,
                                        kZuFlowchartKindName),
      m_nOwnerWindow(ownerWindow)
{
    // The document string of the flowchart kind, split at its line breaks.
    CString rest = kZuQdlDocString;
    for (int i = 0; i < 7; ++i) {
        const int cut = rest.Find('\n');
        m_strResource[i] = cut < 0 ? rest : rest.Left(cut);
        rest = cut < 0 ? CString() : rest.Mid(cut + 1);
    }
}

ZuDocMatch CZuSingleDocTemplate::MatchDocType(const char* path, wxDocument** match)
{
    const ZuDocMatch base = CSingleDocTemplateSDIsInSameFrame::MatchDocType(path, match);
    return static_cast<ZuDocMatch>(ZuRefineFlowchartMatch(static_cast<int32_t>(base), path));
}

bool CZuSingleDocTemplate::FileMatchesTemplate(const wxString& path)
{
    wxDocument* match = nullptr;
    return MatchDocType(ZuText(path), &match) != ZuNoAttempt;
}

wxDocument* CZuSingleDocTemplate::OpenDocumentFile(const char* path, BOOL addToMRU, BOOL makeVisible)
{
    wxDocManager* manager = GetDocumentManager();
    if (!manager) return nullptr;
    if (!path || !*path) {
        // A new document, after the open one was offered for saving.
        std::vector<wxDocument*> docs;
        for (wxObject* o : manager->GetDocuments())
            docs.push_back(static_cast<wxDocument*>(o));
        for (wxDocument* doc : docs)
            if (doc->IsModified() && !doc->OnSaveModified()) return nullptr;
        wxDocument* doc = CreateDocument(wxEmptyString, wxDOC_NEW | wxDOC_SILENT);
        if (!doc) return nullptr;
        if (!doc->OnNewDocument()) {
            doc->DeleteAllViews();
            return nullptr;
        }
        InitialUpdateFrame(ZuGetMainFrame(), doc, makeVisible);
        return doc;
    }
    // The load check reads the file's type names as the open does: the protocols come first.
    FirstDocumentSetUp();
    if (ZuNeedsFlowchartLoadCheck(ZuGetMainFrame() != nullptr, path, makeVisible != FALSE)) {
        CString message;
        if (!ZuCheckFlowchartLoad(path, message)) {
            ZuMessageBox(message, MB_OK | MB_ICONERROR, IDOK);
            return nullptr;
        }
    }
    return CSingleDocTemplateSDIsInSameFrame::OpenDocumentFile(path, addToMRU, makeVisible);
}

void CZuSingleDocTemplate::InitialUpdateFrame(wxWindow* frame, wxDocument* doc, BOOL makeVisible)
{
    CSingleDocTemplateSDIsInSameFrame::InitialUpdateFrame(frame, doc, makeVisible);
    auto* flowchart = dynamic_cast<CZuFlowchartDocument*>(doc);
    if (!flowchart) return;
    g_document = flowchart;
    if (CZuApp* app = ZuGetApp()) {
        app->SetDocument(&flowchart->RunDocument());
        if (!flowchart->GetPath().IsEmpty()) app->GetDriver().TakeIncludeTimes();
    }
    for (wxObject* o : doc->GetViews())
        if (auto* own = dynamic_cast<CZuFlowchartView*>(o)) own->ShowInFrame();
    UpdateCaption();
    if (CZuApp* app = ZuGetApp()) app->OnDocumentShown(flowchart);
}

// ---- The open document ----

CZuFlowchartDocument* ZuGetFlowchartDocument()
{
    return g_document;
}

CZuFlowchartView* ZuGetFlowchartView()
{
    if (!g_document) return nullptr;
    for (wxObject* o : g_document->GetViews())
        if (auto* own = dynamic_cast<CZuFlowchartView*>(o)) return own;
    return nullptr;
}

CZuViewSDLSheet* ZuGetSheetView()
{
    CZuFlowchartView* view = ZuGetFlowchartView();
    return view ? view->GetSheetView() : nullptr;
}

void ZuInstallDocumentHooks()
{
    ZuDocSDLHooks h;
    h.setupProtocols = FirstDocumentSetUp;
    h.isScriptRunning = [] {
        CZuApp* app = ZuGetApp();
        return app && app->IsRunningOrPaused();
    };
    h.stopScript = [] {
        if (CZuApp* app = ZuGetApp()) app->StopScript();
    };
    h.productName = [] { return ZuGetProductInfo().productName; };
    h.productVersion = [] { return ZuGetVersionInfo().GetText(); };
    h.saveDocument = [] {
        CZuApp* app = ZuGetApp();
        return app && g_document && app->SaveDocument(g_document);
    };
    h.hasSheetView = [] { return ZuGetSheetView() != nullptr; };
    h.sheetViewVisible = [] {
        CZuViewSDLSheet* sheet = ZuGetSheetView();
        return sheet && sheet->IsShownOnScreen();
    };
    h.updateFrameTitle = [] { UpdateCaption(); };
    h.markSaved = [] {
        if (CZuViewSDLSheet* sheet = ZuGetSheetView()) sheet->MarkSaved();
    };
    ZuSetDocSDLHooks(h);

    // The sheet view's first update resolves the document's includes.
    ZuSheetEditHooks edit = ZuGetSheetEditHooks();
    edit.resolveIncludes = [](CZuSDL& model) {
        CZuApp* app = ZuGetApp();
        if (app && app->GetDocSDL() && app->GetDocSDL()->model == &model) app->GetDriver().ResolveIncludes();
    };
    ZuSetSheetEditHooks(edit);
}
