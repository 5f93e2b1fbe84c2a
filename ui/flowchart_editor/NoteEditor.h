// The Note editor "Note Editor" (dialog 507): the text of a Note block with its font, text and
// back colours, border, transparency and alignment; read-only (OK disabled) while a script runs
// or compiles.
#pragma once

#include "flowchart/edit/BlockEdit.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

#include <functional>

class wxFont;

class CZuSDLNoteEditor : public CResizableDialog
{
public:
    CZuSDLNoteEditor(wxWindow* parent, bool readOnly);

    BOOL OnInitDialog() override;

    // The caller's fields: text, border, transparent, alignment (0 Left, 1 Center, 2 Right),
    // font, back and text colours (0x00BBGGRR).
    CString m_strText;
    int32_t m_nBorder = 1;
    int32_t m_nTransparent = 0;
    int32_t m_nAlign = 1;
    LOGFONT m_font;
    int32_t m_clrBack = 0xFFFFFF;
    int32_t m_clrText = 0;

    // The button handlers; the colour and font dialogs are reached through the choosers below.
    void OnFontAndColor();
    void OnBackColor();
    void OnTextColor();
    // Replaces the font and colour dialogs (the checks answer them): true on OK.
    struct Pickers
    {
        std::function<bool(wxWindow* parent, LOGFONT& font, int32_t& colour)> font;
        std::function<bool(wxWindow* parent, int32_t& colour)> colour;
    };
    static void SetPickers(Pickers pickers);
    static void SetOpenedObserver(std::function<void(CZuSDLNoteEditor&)> observer);

private:
    void UpdateData(bool save);
    void OnOK();

    bool m_bReadOnly;
};

// The Note cell's fields in the editor and back (the block editing's hook).
bool ZuEditNote(CZuNoteEditData& note, bool readOnly);

// LOGFONT and the toolkit's font.
wxFont ZuFontFromLogFont(const LOGFONT& font);
LOGFONT ZuLogFontFromFont(const wxFont& font);
