#include "ui/panes/DataTypeBrowser.h"
#include "ui/panes/PaneWindowHelpers.h"

#include "engine/extender/ScrAPIExtender.h"
#include "engine/settings/NativeDTReg.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "stack/provider/Provider.h"
#include "ui/panes/DataTypeAnnotator.h"
#include "ui/panes/ObjectBrowserIcons.h"
#include "ui/panes/model/ObjectBrowserDrag.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/WxText.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace {

void RegisterMenu()
{
    static bool done = false;
    if (done) return;
    done = true;
    CTreeViewEx::RegisterMenu(ZU_DTB_MENU, [] {
        auto* menu = new wxMenu;
        menu->Append(ZuToWxId(ID_EDIT_COPY), "&Copy\tCtrl+C");
        menu->Append(ZuToWxId(ID_EDIT_FIND), "&Find...\tCtrl+F");
        return menu;
    });
}

} // namespace

CZuObjectBrowserSources ZuCurrentObjectBrowserSources()
{
    CZuObjectBrowserSources s;
    CZuEngine::CNativeDTRegSample* builtIn = GetNativeDTRegSample();
    s.builtIn = builtIn;
    s.builtInFunctions = builtIn;
    if (CZuProvider* provider = CZuProvider::GetCurrent()) {
        s.provider = &provider->GetRegistry();
        s.providerFunctions = CScrAPIExtender::Find(provider);
    }
    return s;
}

// ---- the page tree ----

CDTBTreeView::CDTBTreeView() = default;

bool CDTBTreeView::CreatePage(wxWindow* parent, wxWindowID id)
{
    if (!Create(parent, id, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS)) return false;
    // Bound after the view's own handlers, so these run first.
    Bind(wxEVT_PAINT, &CDTBTreeView::OnPaintPage, this);
    Bind(wxEVT_RIGHT_DOWN, &CDTBTreeView::OnRightDownPage, this);
    Bind(wxEVT_RIGHT_UP, &CDTBTreeView::OnRightUpPage, this);
    Bind(wxEVT_MOTION, &CDTBTreeView::OnMotionPage, this);
    return true;
}

void CDTBTreeView::PopulateChildren(HTREEITEM item, CTreeItemData* data)
{
    if (m_pBrowser) m_pBrowser->Model().PopulateChildren(*this, item, data);
}

DWORD CDTBTreeView::CopyItemToDataSource(HTREEITEM item, COleDataSource* source, BOOL drag)
{
    CZuDTBDragState state;
    state.drag = drag != 0;
    state.ctrl = wxGetKeyState(WXK_CONTROL);
    state.rightButton = m_bRightButtonDrag;
    const CZuDTBDragData data = ZuDTBMakeDragData(item, state, GetDragHandle());
    if (!data.text.IsEmpty()) CacheText(source, data.text);
    if (!data.msgType.empty()) source->CacheGlobalData(ZuPaneDataFormat(ZU_CF_MSGTYPE), data.msgType);
    return data.effects;
}

std::vector<wxDataFormat> CDTBTreeView::GetDropFormats()
{
    return {ZuPaneDataFormat(ZU_CF_MSGTYPE), ZuPaneDataFormat(ZU_CF_DV), ZuPaneDataFormat("CZuMSAction")};
}

CZuGnrlzdPDUType CDTBTreeView::DroppedType(COleDataObject* data) const
{
    std::vector<BYTE> msgType, value, action;
    CZuDTBDropBlocks blocks;
    if (data->GetData(ZuPaneDataFormat(ZU_CF_MSGTYPE), msgType)) blocks.msgType = &msgType;
    if (data->GetData(ZuPaneDataFormat(ZU_CF_DV), value)) blocks.value = &value;
    if (data->GetData(ZuPaneDataFormat("CZuMSAction"), action)) blocks.action = &action;
    return ZuDTBDroppedType(blocks, GetDragHandle());
}

BOOL CDTBTreeView::CanAcceptData(COleDataObject* data, BOOL, BOOL)
{
    // A drag from this tree is its own message type: refused.
    if (m_bIsDragSource) return FALSE;
    std::vector<BYTE> block;
    bool received = false;
    for (const wxDataFormat& f : GetDropFormats())
        received = data->GetData(f, block) || received;
    // Once the data is there, only data that yields a type; while dragging, the formats.
    if (received) return !DroppedType(data).IsEmpty();
    for (const wxDataFormat& f : GetDropFormats())
        if (data->IsDataAvailable(f)) return TRUE;
    return FALSE;
}

void CDTBTreeView::InsertData(HTREEITEM, COleDataObject* data, BOOL, POINT*)
{
    const CZuGnrlzdPDUType type = DroppedType(data);
    if (!type.IsEmpty() && m_pBrowser) m_pBrowser->Locate(type);
}

void CDTBTreeView::OnRightDownPage(wxMouseEvent& e)
{
    SetFocus();
    m_hRightItem = OnRButtonDown(POINT{e.GetX(), e.GetY()});
    m_rightPress = e.GetPosition();
    Sync();
}

void CDTBTreeView::OnMotionPage(wxMouseEvent& e)
{
    if (m_rightPress && e.RightIsDown() && m_hRightItem) {
        const wxPoint d = e.GetPosition() - *m_rightPress;
        if (std::abs(d.x) > 3 || std::abs(d.y) > 3) {
            m_rightPress.reset();
            m_bRightButtonDrag = true;
            BeginDrag(m_hRightItem);
            m_bRightButtonDrag = false;
            return;
        }
    }
    e.Skip();
}

void CDTBTreeView::OnRightUpPage(wxMouseEvent& e)
{
    if (!m_rightPress) return;
    m_rightPress.reset();
    wxMenu menu;
    menu.Append(ZuToWxId(ID_EDIT_COPY), "&Copy\tCtrl+C");
    menu.Append(ZuToWxId(ID_EDIT_FIND), "&Find...\tCtrl+F");
    PopupMenu(&menu, e.GetPosition());
}

void CDTBTreeView::OnPaintPage(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxFont normal = GetFont();
    const wxFont bold = normal.Bold();
    dc.SetFont(normal);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    wxImageList* images = GetPaintImages();
    const auto& rows = m_tree.Rows();
    const int first = m_tree.GetFirstVisibleRow();
    const int last = std::min<int>(static_cast<int>(rows.size()), first + m_tree.GetVisibleCount() + 1);
    const bool focused = HasFocus();
    for (int r = first; r < last; ++r) {
        HTREEITEM item = rows[static_cast<size_t>(r)];
        RECT row;
        if (!m_tree.GetItemRect(item, &row, false)) continue;
        const int mid = row.top + (row.bottom - row.top) / 2;
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), 1, wxPENSTYLE_DOT));
        const int bx = m_tree.GetButtonLeft(item) + m_tree.m_nIndent / 2;
        dc.DrawLine(bx, mid, m_tree.GetImageLeft(item) - m_tree.m_nStateImageWidth - 1, mid);
        dc.DrawLine(bx, (item->prev || item->parent) ? row.top : mid, bx, item->next ? row.bottom : mid + 1);
        for (HTREEITEM p = item->parent; p; p = p->parent)
            if (p->next) {
                const int px = m_tree.GetButtonLeft(p) + m_tree.m_nIndent / 2;
                dc.DrawLine(px, row.top, px, row.bottom);
            }
        if (m_tree.HasButton(item)) {
            const int size = 11;
            wxRect br(m_tree.GetButtonLeft(item) + (m_tree.m_nIndent - size) / 2, mid - size / 2, size, size);
            wxRendererNative::Get().DrawTreeItemButton(this, dc, br,
                                                       (item->state & TVIS_EXPANDED) ? int(wxCONTROL_EXPANDED) : 0);
        }
        const int state = static_cast<int>(ZuGetStateImage(item));
        if (wxImageList* states = GetStateImageList(); state > 0 && states && state < states->GetImageCount())
            states->Draw(state, dc, m_tree.GetImageLeft(item) - m_tree.m_nStateImageWidth, row.top + 1,
                         wxIMAGELIST_DRAW_TRANSPARENT);
        if (images && item->image >= 0 && item->image < images->GetImageCount())
            images->Draw(item->image, dc, m_tree.GetImageLeft(item), row.top + 1, wxIMAGELIST_DRAW_TRANSPARENT);
        RECT label;
        m_tree.GetItemRect(item, &label, true);
        const bool selected = (item->state & TVIS_SELECTED) != 0;
        if (selected) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
            dc.DrawRectangle(label.left, label.top, label.Width(), label.Height());
        }
        dc.SetTextForeground(
            wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT));
        dc.SetFont((item->state & TVIS_BOLD) ? bold : normal);
        dc.DrawText(ZuWx(item->text), label.left + 3, label.top + (label.Height() - dc.GetCharHeight()) / 2);
        if (focused && item == m_tree.GetCaret())
            wxRendererNative::Get().DrawFocusRect(this, dc,
                                                  wxRect(label.left, label.top, label.Width(), label.Height()));
    }
}

// ---- the browser ----

CZuDataTypeBrowser::~CZuDataTypeBrowser() = default;

bool CZuDataTypeBrowser::Create(wxWindow* parent, wxWindowID id)
{
    if (!wxPanel::Create(parent, id)) return false;
    RegisterMenu();
    CreateDataTypeImageList(m_images, false);
    if (!ZuFillBrowserImageList(m_images)) wxLogDebug("object browser icons out of order");
    ZuFillBrowserStateList(m_stateImages, false);
    ZuFillBrowserStateList(m_apiStateImages, true);
    m_tabImages = std::make_unique<wxImageList>();
    ZuFillBrowserTabList(*m_tabImages);
    m_pTabs = new wxNotebook(this, wxID_ANY);
    m_pTabs->SetImageList(m_tabImages.get());
    const UINT ids[kZuDTBPageCount] = {ZU_DTB_PAGE_TYPES, ZU_DTB_PAGE_ENVVARS, ZU_DTB_PAGE_API};
    for (int i = 0; i < kZuDTBPageCount; ++i) {
        auto* tree = new CDTBTreeView;
        tree->m_pBrowser = this;
        if (!tree->CreatePage(m_pTabs, static_cast<wxWindowID>(ids[i]))) return false;
        tree->SetName(kZuDTBPageTitles[i]);
        tree->m_nMenuId = ZU_DTB_MENU;
        tree->SetImageList(&m_images);
        tree->SetStateImageList(i == 2 ? &m_apiStateImages : &m_stateImages);
        // Labels are measured in bold: bold ones then fit their selection.
        tree->Tree().m_measure = [tree](const CString& text) {
            wxClientDC dc(tree);
            dc.SetFont(tree->GetFont().Bold());
            return dc.GetTextExtent(ZuWx(text)).x;
        };
        tree->RegisterDropTarget();
        m_pages[i] = tree;
        m_pTabs->AddPage(tree, kZuDTBPageTitles[i], i == 0, i);
    }
    m_pModel = std::make_unique<CZuObjectBrowserModel>(*m_pages[0], *m_pages[1], *m_pages[2]);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pTabs, 1, wxEXPAND);
    SetSizer(sizer);
    ZuHideWhileTooLow(this, m_pTabs);
    Bind(ZU_EVT_TREE_SEL_CHANGED, &CZuDataTypeBrowser::OnSelChanged, this);
    m_pTabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
        e.Skip();
        OnPageChanged();
    });
    return true;
}

void CZuDataTypeBrowser::Populate(const CZuObjectBrowserSources& sources)
{
    for (CDTBTreeView* page : m_pages)
        page->Freeze();
    m_pModel->Populate(sources, GetActivePageIndex());
    for (CDTBTreeView* page : m_pages) {
        page->Thaw();
        page->Sync();
        page->Refresh();
    }
    if (GetActivePageIndex() == 0) ShowAnnotationOf(m_pages[0], m_pages[0]->Tree().GetCaret());
}

void CZuDataTypeBrowser::Clear()
{
    m_pModel->Clear();
    for (CDTBTreeView* page : m_pages)
        page->Sync();
}

int CZuDataTypeBrowser::GetActivePageIndex() const
{
    return m_pTabs ? m_pTabs->GetSelection() : -1;
}

CDTBTreeView* CZuDataTypeBrowser::GetActivePage() const
{
    const int i = GetActivePageIndex();
    return i >= 0 && i < kZuDTBPageCount ? m_pages[i] : nullptr;
}

void CZuDataTypeBrowser::ShowAnnotationOf(CDTBTreeView* tree, HTREEITEM item)
{
    if (!m_pAnnotator) return;
    m_pAnnotator->ShowAnnotation(item ? dynamic_cast<const CDTBItemData*>(item->data) : nullptr, item ? tree : nullptr,
                                 item);
}

bool CZuDataTypeBrowser::Locate(const CZuGnrlzdPDUType& type)
{
    if (!m_pModel->FindItem(type)) return false;
    m_pTabs->SetSelection(0);
    HTREEITEM item = m_pModel->Locate(type);
    m_pages[0]->Sync();
    m_pages[0]->Refresh();
    ShowAnnotationOf(m_pages[0], item);
    return item != nullptr;
}

void CZuDataTypeBrowser::OnSelChanged(wxCommandEvent& e)
{
    auto* tree = dynamic_cast<CDTBTreeView*>(e.GetEventObject());
    if (!tree) return;
    ShowAnnotationOf(tree, tree->Tree().GetCaret());
}

void CZuDataTypeBrowser::OnPageChanged()
{
    if (CDTBTreeView* page = GetActivePage()) ShowAnnotationOf(page, page->Tree().GetCaret());
}
