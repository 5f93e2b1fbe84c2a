// The resizable dialog: each control is tied to points of the client area by a layout rule
// (anchors in percent), and every size change moves all controls in one batch. The dialog keeps a
// minimum size (by default its first size) and remembers its placement while the program runs.
#pragma once

#include "ui/widgets/dialogs/DialogEx2.h"
#include "ui/widgets/model/AnchorLayout.h"
#include "ui/widgets/model/WindowPlacement.h"

#include <wx/weakref.h>

#include <vector>

class CResizableDialog : public CDialogEx2
{
public:
    // One layout rule.
    struct Layout
    {
        wxWeakRef<wxWindow> window;
        // The control is a list box.
        BOOL adjustHorizontalScroll = FALSE;
        // Repaint the control after each rearrangement (text that re-wraps).
        BOOL needsRefresh = FALSE;
        CAnchorRule rule;
    };

    CResizableDialog(UINT nIDTemplate, wxWindow* parent);
    ~CResizableDialog() override;

    // Registers a rule for a control (a child of the dialog) at its current place.
    void AddAnchor(wxWindow* control, SIZE topLeft, SIZE bottomRight = AnchorNone);
    void AddAnchor(int controlId, SIZE topLeft, SIZE bottomRight = AnchorNone);
    // Removes the first rule of the control; unknown controls are ignored.
    void RemoveAnchor(wxWindow* control);
    void RemoveAllAnchors() { m_layouts.clear(); }
    // Turns saving on and restores the remembered placement at once; with a section the
    // placement text is kept in the profile, else in memory under the placement key.
    void EnableSaveRestore(const char* section, const char* entry);
    void SetMinTrackSize(SIZE size);
    void RemoveMinTrackSize();
    // GTK windows are resized by their frame; the flag is kept for the dialogs that set it.
    void ShowSizeGrip(bool show) { m_bShowGrip = show; }
    // Shrinks the dialog to its visible controls.
    void FitToVisibleChildren();

    BOOL OnInitDialog() override;
    void EndModal(int retCode) override;

    // The placement key: the template id plus the offset.
    UINT GetPlacementKey() const { return m_nIDHelp + UINT(m_nPlacementKeyOffset); }
    // Moves every control to its rule's place for the current client size, in one batch.
    void ArrangeLayout();

    const std::vector<Layout>& GetLayouts() const { return m_layouts; }

    bool m_bShowGrip = true;
    bool m_bUseMaxTrack = false;
    bool m_bUseMinTrack = true;
    bool m_bUseMaxRect = false;
    bool m_bEnableSaveRestore = false;
    CString m_sSection;
    CString m_sEntry;
    bool m_bInitDone = false;
    SIZE m_ptMinTrackSize{0, 0};
    SIZE m_ptMaxTrackSize{0, 0};
    int m_nPlacementKeyOffset = 0;

private:
    void OnSize(wxSizeEvent& event);
    void SavePlacement();

    std::vector<Layout> m_layouts;
};

// Shows or hides a control and every sibling entirely inside its rectangle (a group box and its
// contents); nCmdShow is SW_HIDE (0) or a showing command.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
void ShowGroup(wxWindow* control, int nCmdShow);
// Enables or disables a control and every sibling entirely inside its rectangle, with all their
// descendants.
void EnableGroup(wxWindow* control, BOOL enable);
// Hides a control and closes the vertical gap it leaves (see ZuPlanCollapse).
void HideControlAndCollapse(wxWindow* control);
// Gives every shown window below window its size event now, from the top down: sizers, splitters
// and the pages of tabbed windows place their children at the sizes they are to have (the toolkit
// sends size events only once it has laid a window out, so a window shown and sized just now
// would first be laid out with its children at the sizes they were made with).
void LayOutChildrenNow(wxWindow* window);
// Keeps a window at the given width and/or height (-1 leaves that side free): the size handler
// gives the held side back after any change. A maximum size equal to the minimum would do it
// too, but fails the toolkit's own check once it adjusts the size hints by the window frame.
void HoldWindowSize(wxWindow* window, int width, int height);
// With a parent: makes the window a borderless child of newParent. A top-level window (a dialog)
// cannot become a child window under the toolkit: its controls move into a host panel in
// newParent (at the dialog's client size, under the dialog's name), the dialog hides, and the
// controls' commands still reach the dialog's handlers. With null: the reverse; the controls go
// back into the dialog and the host goes.
void AttachAsChild(wxWindow* window, wxWindow* newParent);
// The host panel of an attached top-level window, or none.
wxWindow* GetAttachedHost(wxWindow* window);
// The union of the visible children's rectangles, in the parent's client coordinates.
RECT GetVisibleChildrenRect(wxWindow* parent);
// Restores a remembered placement (clamped to the screen and the minimum size); TRUE when one
// was applied.
BOOL LoadWindowRect(wxWindow* window, UINT key, SIZE minSize, const CString& section, const CString& entry);
// Remembers the window's placement: in the profile under a section, else in memory by key.
void SaveWindowRect(wxWindow* window, UINT key, const CString& section, const CString& entry);
