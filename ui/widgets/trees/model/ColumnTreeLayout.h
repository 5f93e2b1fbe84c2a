// The column tree apart from any toolkit: the columns left and right of the tree column, their
// header widths and measured content widths, the layout of their edges, horizontal scrolling, the
// hit test of a point to a cell, the plan of a row's painting (cells, images, alignment,
// ellipsis, grid lines, focus) and the notification lock. The column tree window holds one and
// applies its header widths and scroll position to the toolkit's header and scroll bar.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "ui/widgets/trees/model/TreeViewCore.h"

#include <array>
#include <functional>
#include <vector>

// Column flags: the low 16 bits are header format bits.
constexpr UINT COL_RIGHT = 0x1;
constexpr UINT COL_CENTER = 0x2;
constexpr UINT COL_HDR_IMAGE = 0x800;
constexpr UINT COL_HDR_IMAGE_RIGHT = 0x1000;
constexpr UINT COL_HDR_IMAGE_ALT = 0x8000;
constexpr UINT COL_LEFT_IMAGE = 0x10000;
constexpr UINT COL_RIGHT_IMAGE = 0x20000;
constexpr UINT COL_CONTENT_WIDTH = 0x40000;
constexpr UINT COL_NO_ITEM_MEASURE = 0x80000;
constexpr UINT COL_ZERO_IF_EMPTY = 0x100000;

// Header format bits.
constexpr UINT HDF_LEFT = 0x0;
constexpr UINT HDF_RIGHT = 0x1;
constexpr UINT HDF_CENTER = 0x2;
constexpr UINT HDF_IMAGE = 0x800;
constexpr UINT HDF_BITMAP_ON_RIGHT = 0x1000;

// The hit-test flag of a cell's right image.
constexpr UINT HT_RIGHTIMAGE = 0x10000;

// Scroll codes.
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_RIGHT = 7;
constexpr UINT SB_ENDSCROLL = 8;

// How a cell's text ends when it does not fit.
enum class ZuEllipsis
{
    End,
    Word,
    Path
};

// The text drawn in width pixels: the whole text when it fits; else, at the end, the longest
// prefix followed by "..."; at a word, whole words followed by "..." (at the end when not even the
// first word fits); as a path (with a separator in the text), "..." and the longest tail from a
// separator, else as at a word.
// drawnWidth, when given, receives the extent of the text returned.
CString ZuEllipsize(const CString& text, int width, ZuEllipsis mode, const std::function<int(const CString&)>& measure,
                    int* drawnWidth = nullptr);

struct CColData
{
    int nFlags = 0;
    int bRightImage = 0;
    int nLeftMargin = 0;
    int nRightMargin = 0;
    int nContentWidth = 0;
    int nSampleWidth = 0;
};

struct CColGeometry
{
    int nWidth = 0;
    int nTitleWidth = 0;
    RECT rc;
};

// One header item as the header control holds it.
struct CHeaderItem
{
    CString text;
    int width = 0;
    UINT format = 0;
    int image = -1;
    // The title's extent, -1 until measured.
    int titleWidth = -1;
};

// One cell of a row's painting plan, tree-window coordinates.
struct CCellPaint
{
    int column = 0;
    RECT cell;
    COLORREF bk = 0;
    COLORREF text = 0;
    bool selected = false;
    // Images: index and place (empty when none is drawn).
    int leftImage = -1;
    RECT leftPlace;
    int rightImage = -1;
    RECT rightPlace;
    bool clip = false;
    RECT textArea;
    CString drawn;
    int drawnWidth = 0;
    // 0 left, 1 right, 2 centre.
    int align = 0;
    ZuEllipsis ellipsis = ZuEllipsis::Word;
    bool underline = false;
    bool focusRect = false;
    bool gridAfter = false;
};

struct CRowPaint
{
    std::vector<CCellPaint> cells;
    bool hLine = false;
    int hLineLeft = 0;
    int hLineRight = 0;
    int hLineY = 0;
    // The row focus rectangle with full-row hits.
    bool rowFocus = false;
    RECT rowFocusRect;
    // Root button area: 0 none, 1 collapsed image, 2 expanded image, 3 blanked.
    int rootButton = 0;
    RECT buttonArea;
};

class CColumnTreeLayout
{
public:
    // The tree may be constructed after this object; AttachTree makes this its host.
    explicit CColumnTreeLayout(CTreeViewCore* tree);
    void AttachTree();
    virtual ~CColumnTreeLayout() = default;
    CColumnTreeLayout(const CColumnTreeLayout&) = delete;
    CColumnTreeLayout& operator=(const CColumnTreeLayout&) = delete;

    // What panes supply.
    virtual CString GetColumnText(HTREEITEM item, int column) = 0;
    virtual CString GetColumnToolTip(HTREEITEM, int, UINT, int, CString&) { return CString(); }
    virtual int GetColumnImage(HTREEITEM item, int column, BOOL right) = 0;
    virtual COLORREF GetTextColor(HTREEITEM item, int column, BOOL selected, BOOL focused);
    virtual COLORREF GetBkColor(HTREEITEM item, int column, BOOL selected, BOOL focused, BOOL inSelectedSubtree);
    virtual BOOL IsHyperlink(HTREEITEM, int) { return FALSE; }
    virtual BOOL HasColumns(HTREEITEM) { return TRUE; }
    virtual COLORREF GetFillColor() { return m_crButtonFace; }

    // The toolkit's side: the header, scroll bar and the view (the window overrides these).
    virtual void OnHeaderChanged() {}
    virtual void OnScrollChanged() {}
    virtual void InvalidateTree() {}
    virtual void InvalidateCell(HTREEITEM, int, BOOL) {}
    virtual bool IsMainThread() const { return true; }
    // The tree view's mouse moves (cell tooltips) and the mouse leaving it.
    virtual void OnTreeMouseMoveHook(POINT) {}
    // Finds where a root item's text starts and how wide the expand buttons are.
    virtual void CaptureButtonImages();

    int GetColumnCount() const { return static_cast<int>(m_arrColumns.GetSize()); }
    int GetTreeColumn() const { return m_nTreeColumn; }
    int GetSelectionColumn() const { return m_nSelColumn == -1 ? m_nTreeColumn : m_nSelColumn; }
    int GetTreeColumnLeft() const;
    int InsertColumn(const char* text, UINT flags, int leftMargin, int rightMargin, int position = -1, int width = -1,
                     BOOL afterTree = FALSE);
    void DeleteAllColumns();
    void RecalcLayout();
    BOOL MeasureCells(HTREEITEM item, const std::vector<CString>* samples, int column, const CString& text);
    BOOL MeasureLastColumn(HTREEITEM item);
    void UpdateColumnWidths(HTREEITEM item, const std::vector<CString>* samples);
    void MeasureItemRange(HTREEITEM first, HTREEITEM last);
    void OnItemExpanded(HTREEITEM item);
    void ResetColumnWidths();
    int CalcTotalWidth();
    void UpdateHScroll(BOOL reset);
    // A scroll bar action; answers the new position.
    int OnHScroll(UINT code, int trackPos);
    // The user finished dragging a divider.
    void OnHeaderEndTrack(int column, int width);
    // The view was sized: header client width and tree client size.
    void LayoutColumns(int headerClientWidth, SIZE treeClient);
    bool GetCellRect(HTREEITEM item, int column, RECT* rc);
    SIZE GetImageSize() const { return m_sizeImage; }
    HTREEITEM HitTest(POINT point, int* column, UINT* flags);
    // The rules of a cell's painting for a row; focused: the tree has the focus.
    CRowPaint PlanRow(HTREEITEM item, bool focused, bool hasFocus);
    void ClearSelectionColumn();

    void LockNotifications() { ++m_nLock; }
    void UnlockNotifications()
    {
        if (m_nLock > 0) --m_nLock;
    }
    bool IsLocked() const { return m_nLock > 0; }

    // Header and tree stand-ins the window keeps in step.
    std::vector<CHeaderItem> m_header;
    int m_nHeaderClientWidth = 0;
    std::function<int(const CString&)> m_measureText;
    std::function<int(const CString&)> m_measureTitle;
    // The advances of the printable ASCII characters in the tree's font (all 0: unknown). A text of
    // such characters whose advances with a margin for kerning stay within the width a column
    // already has cannot widen it, and is not measured.
    std::array<int, 128> m_charAdvance{};
    int m_nScreenWidth = 1280;
    int m_nScrollPos = 0;
    int m_nScrollMax = 0;
    int m_nScrollPage = 0;
    bool m_bNotifyNeeded = false;
    COLORREF m_crWindow = 0xFFFFFF, m_crWindowText = 0, m_crHighlight_ = 0xD77800, m_crHighlightText = 0xFFFFFF,
             m_crButtonFace = 0xF0F0F0;

    CTreeViewCore* m_pTree;
    std::vector<CColGeometry> m_pColGeometry;
    int m_nLastColWidth = 0;
    HTREEITEM m_hTipItem = nullptr;
    int m_nTipColumn = -1;
    UINT m_nTipFlags = 0;
    HTREEITEM m_hLinkItem = nullptr;
    int m_nLinkColumn = -1;
    SIZE m_sizeImage{0, 0};
    int m_nTreeColumn = -1;
    int m_nSelColumn = -1;
    int m_bSelecting = 0;
    int m_nOffsetX = 0;
    int m_nTotalWidth = 0;
    BOOL m_bAutoSize = TRUE;
    CArrayEx<CColData> m_arrColumns;
    int m_nButtonWidth = -1;
    int m_nTextIndent = -1;
    BOOL m_bFullGrid = TRUE;
    BOOL m_bShowSelAlways = FALSE;
    BOOL m_bRootButtons = FALSE;
    BOOL m_bSubtreeHighlight = FALSE;
    BOOL m_bToolTips = FALSE;
    BOOL m_bTrackingToolTips = FALSE;
    COLORREF m_crHighlight = static_cast<COLORREF>(-1);

private:
    int TextExtent(const CString& s) const;
    // The text's extent, or `limit` when the text cannot be wider than that.
    int TextExtentAbove(const CString& s, int limit) const;
    int ColumnRight(int column) const;
    int m_nLock = 0;
};
