// The PDU wizard's field tree apart from any toolkit: the caller's value and its current
// encoding, the rows (root row, field rows with their payloads), refresh after every change
// (encode, decode back, take the decoded copy so every field knows its bits, rebuild in place),
// presence and alternatives, overwrite kinds, raw data, type change, the texts, images and
// colours of the cells, the click rules and the in-place editing state (which editor opens, the
// check while typing, taking the text over or refusing it). The window (CZuPacketParasitic)
// forwards its tree and column hooks here and shows what the host interface asks for.
#pragma once

#include "datatypes/model/DV.h"
#include "datatypes/paths/ValPath.h"
#include "foundation/bits/BitString.h"
#include "ui/panes/model/ValueRows.h"
#include "ui/widgets/model/Geometry.h"
#include "ui/widgets/trees/model/ColumnTreeLayout.h"

#include <functional>
#include <memory>
#include <vector>

class CZuDV;
class CZuDTD;
class CZuDataTypeRegistry;
class CZuIdentified;

// Wizard flags (the request's flag word).
constexpr DWORD ZU_WZ_READ_ONLY = 0x1;
constexpr DWORD ZU_WZ_SELECT_FIELD = 0x2;
constexpr DWORD ZU_WZ_SENDABLE_TYPES = 0x4;
constexpr DWORD ZU_WZ_CHANGE_NAME = 0x20;
constexpr DWORD ZU_WZ_CHANGE_TYPE = 0x40;
constexpr DWORD ZU_WZ_ENCODING_PANEL = 0x80;
constexpr DWORD ZU_WZ_VALIDATE_ON_OK = 0x800;

// Encoding option added to the codec flags of the PDU's PCO when the wizard encodes or decodes.
constexpr DWORD ZU_WZ_CODEC_OPTS = 0x2000;

// Presence icons, appended after the data-type icons (resource ids).
constexpr UINT ZU_ICON_OPTIONAL_ABSENT = 410;
constexpr UINT ZU_ICON_OPTIONAL_PRESENT = 411;
constexpr UINT ZU_ICON_CONDITIONAL_PRESENT = 412;
constexpr UINT ZU_ICON_CONDITIONAL_ABSENT = 413;
constexpr UINT ZU_ICON_ALTERNATIVE_OFF = 414;
constexpr UINT ZU_ICON_ALTERNATIVE_ON = 415;

// Control ids of the in-place editors and the raw-data command of the context menu.
constexpr UINT ZU_IDC_INPLACE_COMBO = 1142;
constexpr UINT ZU_IDC_INPLACE_EDIT = 1143;
constexpr UINT ZU_ID_OVERWRITE_RAW = 40001;
constexpr UINT ZU_MENU_PACKET_TREE = 155;

// Texts limit of the in-place editors.
constexpr int ZU_INPLACE_TEXT_LIMIT = 0x300000;

// Colours of the cells.
constexpr COLORREF kZuWzGrey = ZuRGB(96, 96, 96);
constexpr COLORREF kZuWzBlue = ZuRGB(0, 64, 224);
constexpr COLORREF kZuWzCondRed = ZuRGB(228, 96, 96);
constexpr COLORREF kZuWzEditBk = ZuRGB(255, 220, 192);
constexpr COLORREF kZuWzAbsentSelBk = ZuRGB(160, 160, 160);
constexpr COLORREF kZuWzAbsentBk = ZuRGB(228, 228, 228);
// An overwritable value (auto-calculated, sized, payload, assigned) is painted red, which its
// tooltip names.
constexpr COLORREF kZuWzOverwriteRed = ZuRGB(255, 0, 0);
constexpr COLORREF kZuWzInvalidText = ZuRGB(255, 0, 0);
// Colour answer meaning "the base colour" (the window's own).
constexpr COLORREF kZuWzBaseColor = static_cast<COLORREF>(-1);

// The once-only note on auto-calculated values (string 61333).
constexpr int ZU_DSA_AUTOCALC = 61333;

// What the tree asks of its window and the dialog: message boxes, beeps, the once-only note,
// the encoding display and the type chooser. Tests record the calls.
class IZuPacketTreeHost
{
public:
    virtual ~IZuPacketTreeHost() = default;
    // A message box (MB_ styles); answers IDOK, IDYES, ...
    virtual int MessageBox(const CString& text, UINT style) = 0;
    virtual void Beep() = 0;
    // The "don't show again" note with an id.
    virtual void DontShowAgain(int id, const CString& text) = 0;
    // The dialog shows the encoding (first and last byte of the highlight, -1 for none).
    virtual void ShowEncoding(const CZuBitString& bits, int32_t firstByte, int32_t lastByte) = 0;
    // The dialog shows a note or an error instead of the encoding.
    virtual void ShowEncodingMessage(const CString& text, bool error) = 0;
    // Opens the type chooser; answers the new value (or null when nothing changes) and the new
    // type label. The default offers no chooser.
    virtual std::unique_ptr<CZuDV> ChooseType(const CZuDV& /*current*/, CString* /*name*/, CString& /*typeLabel*/)
    {
        return nullptr;
    }
};

// The fields of the top value that carry the payload of the PDU node's child PDUs (the stack
// model's payload collection); installed by the owner of the PDU tree.
using ZuPayloadFieldsFn = std::function<void(const CZuDV* top, const void* pduNode, std::vector<const CZuDV*>& out)>;

// Which editor a Value cell opens.
enum class ZuInPlaceKind
{
    None,
    Combo,
    Edit
};

// The editor BeginEdit asks the window to open.
struct CZuInPlaceEditor
{
    ZuInPlaceKind kind = ZuInPlaceKind::None;
    // Combo: the edit field is read-only (closed list) and the list opens at once.
    bool enumerated = false;
    // Edit: multi-line text (Enter gives a new line).
    bool multiLine = false;
    // Combo entries and the one selected (-1: none).
    std::vector<CString> entries;
    int selection = -1;
    // The text shown in the edit field.
    CString text;
    // The tooltip of the editor (empty while tooltips are off).
    CString toolTip;
};

// The place of a fitted multi-line edit.
struct CZuFittedEdit
{
    RECT rect;
    bool border = false;
    bool vScroll = false;
};

// Fits a multi-line edit of lineCount lines to the Value cell: one line keeps the cell without
// border; 2 to 5 lines grow to that many cell heights with a border (a pixel more on each side,
// the bottom a pixel lower); 6 or more are 5 cell heights with a scroll bar. A bottom below the
// tree's client area moves the rectangle up.
CZuFittedEdit ZuFitMultiLineEdit(const RECT& cell, int lineCount, int clientBottom);

// What a click did (the window runs the default handling for Default).
enum class ZuClickResult
{
    Default,
    Handled,
    Swallowed
};

class CZuPacketParasiticCore
{
public:
    CZuPacketParasiticCore(CTreeViewCore& tree, IZuPacketTreeHost& host);
    ~CZuPacketParasiticCore();
    CZuPacketParasiticCore(const CZuPacketParasiticCore&) = delete;
    CZuPacketParasiticCore& operator=(const CZuPacketParasiticCore&) = delete;

    // The request (set by the dialog before the first refresh).
    DWORD m_dwFlags = 0;
    bool m_bEncodingPanel = false;
    CString m_strTypeLabel;
    CString* m_pName = nullptr;
    CZuDV** m_ppValue = nullptr;
    CZuDV** m_ppSelectedField = nullptr;
    const void* m_pPDUNode = nullptr;
    const void* m_pEncodingContextNode = nullptr;
    const std::vector<CZuValPath>* m_pAssignedPaths = nullptr;
    DWORD m_dwTypeMask = 0;
    // The registry in which the value's type is registered (the root row's tooltip), or null.
    const CZuDataTypeRegistry* m_pRegistry = nullptr;
    // The codec flags of the PCO at which the value's type is registered (0 when not registered).
    DWORD m_dwCodecFlags = 0;
    // The value's type belongs to a PCO of local service primitives that a script sends or
    // receives: it has no standardized encoding.
    bool m_bLocalPrimitive = false;
    ZuPayloadFieldsFn m_payloadFields;
    // Runs the encoding with the encoding-context node as the thread's current PDU node (the
    // owner installs it; without it the value is encoded directly).
    std::function<void(const void* node, const std::function<void()>& encode)> m_withContextNode;

    // State of the tree.
    bool m_bEditable = true;
    bool m_bGreyed = false;
    bool m_bToolTips = true;
    CString m_strReadOnlyReason;
    CZuBitString m_encoding;

    CZuDataTypeIconIndexes& DataTypeIcons() { return m_icons; }
    // The list index of a presence icon (-1 until set).
    void SetPresenceIconIndex(UINT id, int index);
    int PresenceIconIndex(UINT id) const;

    CZuDV* GetValue() const { return m_ppValue ? *m_ppValue : nullptr; }
    void SetEditable(bool editable, bool greyed, const CString& reason);

    // Re-encodes (unless an encoding is given) and rebuilds the rows in place.
    void Refresh(bool first, const CZuBitString* encoding = nullptr);
    // Decodes the bits into a new value of the type; answers the message (empty on success).
    CString DecodeEncoding(const CZuBitString& bits, bool reencode, bool askIfBroken);

    // Rows.
    HTREEITEM GetRootRow() const { return m_tree.Tree().GetRootItem(); }
    bool IsRootRow(HTREEITEM row) const { return row && row == GetRootRow(); }
    CItemDataDV* Payload(HTREEITEM row) const;
    // The value of a row (null for an absent member or a plain root row).
    CZuDV* RowValue(HTREEITEM row) const;
    // The parent value of a row and the member index, or null.
    CZuDV* ParentValue(HTREEITEM row, int32_t* index) const;
    // The type of a row: its value's descriptor, or for an absent member the member's.
    const CZuDTD* RowType(HTREEITEM row) const;
    CZuDV* GetCaretDV() const;
    HTREEITEM FindRowOf(const CZuDV* value) const;

    // Column hooks (column 0 Name, 1 Value).
    CString GetColumnText(HTREEITEM row, int column) const;
    int GetColumnImage(HTREEITEM row, int column, BOOL right) const;
    COLORREF GetTextColor(HTREEITEM row, int column, BOOL selected) const;
    COLORREF GetBkColor(HTREEITEM row, int column, BOOL selected, BOOL inCaretSubtree) const;
    BOOL IsCellClickable(HTREEITEM row, int column) const;
    // The presence icon id of a row (0: none).
    UINT PresenceIconId(HTREEITEM row) const;

    // Overwrite kind: 1 auto-calculated, 2 size auto-calculated, 3 carries upper-layer payload,
    // 4 reached by an external assignment, else 0.
    int GetOverwriteKind(const CZuDV* value) const;

    // Presence: switches an optional member (or selects an alternative); shows the condition of
    // a conditional one.
    void TogglePresence(HTREEITEM row);
    void ShowReadOnlyReason();
    void ChangeType();
    void ExpandItem(HTREEITEM row, UINT code);

    // Raw data of the caret row's value ("Overwrite with Raw Data").
    bool CanToggleRawData() const;
    bool IsRawDataTicked() const;
    void ToggleRawData();

    // A click: row, column and hit flags from the window's hit test (the window has ended an
    // open edit first). A click on a Value cell begins editing: editor receives what opens.
    ZuClickResult OnClick(HTREEITEM row, int column, UINT hitFlags, bool doubleClick, CZuInPlaceEditor* editor);

    // In-place editing. BeginEdit answers the editor to open (kind None: nothing opens).
    CZuInPlaceEditor BeginEdit(HTREEITEM row = nullptr);
    bool IsEditing() const { return m_hEditRow != nullptr; }
    HTREEITEM GetEditRow() const { return m_hEditRow; }
    bool IsEditEnumerated() const { return m_bEditEnumerated; }
    // The editor's text changed: red while it does not parse (never for enumerated types).
    void OnEditTextChanged(const CString& text);
    COLORREF GetEditTextColor() const { return m_crEditText; }
    // The combo's selection changed to entry index: its value is assigned to the edited value;
    // answers the text the edit field shows now.
    CString OnComboSelChange(int index);
    // The combo's list closed: with OK the tree is refreshed and the edit ends; with cancel an
    // enumerated combo ends, an editable one stays. Answers whether the editor closes.
    bool OnComboCloseUp(bool ok);
    // Ends the edit; text: the editor's text. Answers false when the user goes on editing
    // (the window puts the caret at the end) or the text was refused.
    enum class ZuEndAnswer
    {
        Closed,
        KeepEditing,
        Refused
    };
    ZuEndAnswer EndEdit(bool takeOver, bool quiet, const CString& text, bool readOnlyField = false);

    // Tooltips (FieldToolTips.cpp).
    CString GetColumnToolTip(HTREEITEM row, int column, UINT hitFlags, CString& title) const;
    CString GetEditorToolTip(const CZuDTD* type) const;

    // Rebuild counters for tests and benchmarks.
    int m_nRefreshCount = 0;

private:
    void RebuildRows();
    void DropEditState();
    bool IsAbsentMemberRow(HTREEITEM row) const;

    CTreeViewCore& m_tree;
    IZuPacketTreeHost& m_host;
    CZuDataTypeIconIndexes m_icons;
    std::vector<std::pair<UINT, int>> m_presenceIcons;
    HTREEITEM m_hEditRow = nullptr;
    bool m_bEditEnumerated = false;
    COLORREF m_crEditText = 0;
};

// The documentation text of an identification record: the alias sentence and the description.
CString ZuFormatTypeDoc(const CZuIdentified& ident);

// The one-line tooltips of the wizard's controls (empty for other ids) and of the choosers'.
CString ZuPDUWizardControlToolTip(UINT id);
CString ZuTypeChooserControlToolTip(UINT id);
