#include "ui/step_editors/MsgTypeList.h"

#include "ui/step_editors/StepEditorIcons.h"

bool CZuMsgTypeList::Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
{
    if (!CListCtrlEx::Create(parent, id, pos, size, wxLC_REPORT | wxLC_HRULES | wxLC_VRULES)) return false;
    PreSubclassWindow();
    return true;
}

void CZuMsgTypeList::PreSubclassWindow()
{
    ZuRegisterStepEditorIcons();
    // Full-row selection is the list's own behaviour; the grid lines come with the style.
    SetWindowStyleFlag(GetWindowStyleFlag() | wxLC_HRULES | wxLC_VRULES);
    const bool withImages = m_layout.imageColumn >= 0;
    if (withImages) {
        if (!m_pImageList) {
            m_ilItems.Create(16, 16, 0, 0, 1);
            for (uint32_t icon : m_layout.itemIcons)
                m_ilItems.AddIconResource(icon);
        }
        SetImageList(m_pImageList ? m_pImageList : &m_ilItems, wxIMAGE_LIST_SMALL);
    }
    // The columns are made in the order they show.
    m_nImagePosition = -1;
    const std::vector<ZuMsgTypeColumn> columns = ZuMsgTypeListColumns(m_layout);
    for (size_t i = 0; i < columns.size(); ++i) {
        AddColumn(columns[i].title.GetString(), columns[i].icon);
        if (withImages && columns[i].role == m_layout.imageColumn) m_nImagePosition = static_cast<int>(i);
    }
    DeleteAllItems();
}

void CZuMsgTypeList::FillFromTypes(const CZuGnrlzdPDUTypes& types, BOOL keepBlankRow,
                                   const std::vector<std::vector<CString>>* rowTexts,
                                   const std::vector<int32_t>* images, BOOL showNames, int sizeColumns,
                                   const std::vector<CString>* suffixes)
{
    const std::vector<ZuMsgTypeRow> rows =
        ZuMsgTypeListRows(m_layout, types, rowTexts, images, showNames != FALSE, suffixes);
    Freeze();
    for (size_t r = 0; r < rows.size(); ++r) {
        const long item = static_cast<long>(r);
        if (item >= GetItemCount()) InsertItem(item, wxEmptyString);
        const ZuMsgTypeRow& row = rows[r];
        for (size_t c = 0; c < row.texts.size(); ++c)
            SetItem(item, static_cast<long>(c), wxString::FromUTF8(row.texts[c].GetString()));
        if (m_nImagePosition >= 0) SetItemColumnImage(item, m_nImagePosition, row.image);
    }
    Thaw();
    TruncateItems(static_cast<int>(rows.size()), keepBlankRow);
    AutoSizeColumns(-1, sizeColumns);
}

void CZuMsgTypeList::FillFromPCOs(const CArrayEx<CZuPCO*>& pcos, BOOL keepBlankRow)
{
    CZuGnrlzdPDUTypes types;
    for (int64_t i = 0; i < pcos.GetSize(); ++i)
        types.Add(CZuGnrlzdPDUType(pcos[i]));
    FillFromTypes(types, keepBlankRow);
}
