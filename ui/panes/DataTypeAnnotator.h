// CZuDataTypeAnnotator: the annotation pane under the object browser, three read-only rich-text
// pages ("Description", "Doc reference", "What's this") that explain the selected item, built
// from the toolkit-free annotation texts.
#pragma once

#include "app/core/Settings.h"
#include "ui/panes/model/AnnotationText.h"

#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>

class wxNotebook;
class CDTBTreeView;

// A rich-text page that cannot be edited (cut, paste and clear only beep): the rich-edit view of
// the annotation pages, with images and paragraph indents.
class CZuAnnotationView : public wxRichTextCtrl
{
public:
    bool Create(wxWindow* parent, wxWindowID id);
};

class CZuDataTypeAnnotator : public wxPanel
{
public:
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);

    // Rebuilds the three pages for an item of a browser tree (none: the pages are cleared).
    void ShowAnnotation(const CDTBItemData* payload, CDTBTreeView* tree, HTREEITEM item);
    // The program kind the shown text was built for (7 before the first build).
    int GetProgramKind() const { return m_nProgramKind; }
    CZuAnnotationView* GetPage(int index) const { return m_pages[index]; }
    // The base character format of the pages (the settings' display font); with a bold base
    // font the pieces marked bold are drawn regular and the rest bold.
    void SetBaseFont(const CZuCharFormat& format);
    bool m_bBaseFontBold = false;

private:
    void Write(CZuAnnotationView& page, const std::vector<CZuAnnotRun>& runs, CDTBTreeView* tree);

    wxNotebook* m_pTabs = nullptr;
    CZuAnnotationView* m_pages[ZU_ANNOT_PAGE_COUNT] = {};
    wxColour m_background;
    int m_nProgramKind = 7;
};
