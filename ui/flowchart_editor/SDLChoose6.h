// The two drawn pickers as windows: the block-variant picker ("Choose Block Type") with its
// optional name field and check box, and the borderless junction-style popup that opens at the
// mouse and closes on a click outside it.
#pragma once

#include "ui/flowchart_editor/model/ChoicePickers.h"

#include <wx/dialog.h>

#include <functional>
#include <vector>

class wxTextCtrl;
class wxCheckBox;
class wxButton;
class wxStaticText;

class CZuSDLChoose6 : public wxDialog
{
public:
    CZuSDLChoose6(int32_t blockType, int32_t columns, int32_t rows, bool withName, const char* caption,
                  const char* checkText, const std::vector<CString>* namesInUse, int32_t markerKind, wxWindow* parent);

    int ShowModal() override;

    int32_t m_nBlockType;
    int32_t m_nColumns;
    int32_t m_nRows;
    bool m_bWithName;
    std::vector<CString> m_NamesInUse;
    int32_t m_nSelected = 0; // set by the caller before the dialog shows
    int32_t m_nHover = -1;
    int32_t m_nMarkerKind;
    CString m_strName;
    int32_t m_nCheck = 0;

    // The choice area (for the checks).
    wxWindow* GetChoiceArea() const { return m_area; }
    const CZuVariantGrid& Grid() const { return m_grid; }

private:
    void OnOK(wxCommandEvent& event);
    void PaintArea();
    void UpdateOk();

    CZuVariantGrid m_grid;
    wxWindow* m_area = nullptr;
    wxTextCtrl* m_nameEdit = nullptr;
    wxStaticText* m_nameLabel = nullptr;
    wxCheckBox* m_check = nullptr;
    wxButton* m_ok = nullptr;
    // Whether the name field took the focus as the dialog was first activated.
    bool m_bNameFocused = false;
};

// A popup of square items drawn by a painter; constructing it runs it until an item is chosen
// (its index goes into *result) or a click lands outside it (*result unchanged).
class CZuSDLComboDlg : public wxDialog
{
public:
    using Painter = std::function<void(IZuPainter& p, const ZuIRect& item, int32_t index, bool hovered, int32_t arg)>;
    CZuSDLComboDlg(BYTE* result, wxPoint screen, wxWindow* parent, int32_t columns, int32_t rows, int32_t itemW,
                   int32_t itemH, Painter painter, int32_t painterArg, int32_t count);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void Finish(int32_t item);

    BYTE* m_result;
    int32_t m_hover;
    int32_t m_columns, m_rows, m_itemW, m_itemH, m_arg, m_count;
    Painter m_painter;
    // Whether the acceptance suite's trace was told where the popup shows.
    bool m_bTraced = false;
};

// Whether the procedure-name dialog ("Specify Procedure") offers its "Soft Stop Procedure" check
// box; on until the application switches it off at start-up.
void ZuEnableSoftStopOption(bool enable);
bool ZuIsSoftStopOptionEnabled();

// Installs the pickers into the document's editing, and for the block editors that are not
// there yet a stand-in that says so and changes nothing. Hooks already installed stay.
void ZuInstallFlowchartEditorHooks();
