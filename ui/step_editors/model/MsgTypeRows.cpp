#include "ui/step_editors/model/MsgTypeRows.h"

#include "stack/model/PCO.h"

namespace {

CString CellOf(const std::vector<std::vector<CString>>* rowTexts, size_t row, int32_t column)
{
    if (!rowTexts || row >= rowTexts->size() || column < 0) return CString();
    const std::vector<CString>& texts = (*rowTexts)[row];
    return static_cast<size_t>(column) < texts.size() ? texts[static_cast<size_t>(column)] : CString();
}

} // namespace

std::vector<ZuMsgTypeColumn> ZuMsgTypeListColumns(const CZuMsgTypeListLayout& layout)
{
    std::vector<ZuMsgTypeColumn> columns;
    columns.push_back({CString("PCO (Layer)"), kZuPcoColumnIcon, ZuMsgTypeColumn::Pco});
    if (layout.showTypeColumn) columns.push_back({CString("PDU type"), kZuTypeColumnIcon, ZuMsgTypeColumn::Type});
    for (size_t i = 0; i < layout.extraTitles.size(); ++i) {
        const uint32_t icon = i < layout.extraIcons.size() ? layout.extraIcons[i] : 0;
        columns.push_back({layout.extraTitles[i], icon, static_cast<int32_t>(i)});
    }
    return columns;
}

std::vector<ZuMsgTypeRow> ZuMsgTypeListRows(const CZuMsgTypeListLayout& layout, const CZuGnrlzdPDUTypes& types,
                                            const std::vector<std::vector<CString>>* rowTexts,
                                            const std::vector<int32_t>* images, bool showNames,
                                            const std::vector<CString>* suffixes)
{
    const std::vector<ZuMsgTypeColumn> columns = ZuMsgTypeListColumns(layout);
    std::vector<ZuMsgTypeRow> rows;
    for (int64_t i = 0; i < types.GetSize(); ++i) {
        const size_t r = static_cast<size_t>(i);
        const CZuGnrlzdPDUType& type = types[i];
        ZuMsgTypeRow row;
        if (layout.imageColumn >= 0 && images && r < images->size()) row.image = (*images)[r];
        for (const ZuMsgTypeColumn& c : columns) {
            CString text;
            if (c.role == ZuMsgTypeColumn::Pco) {
                const CZuPCO* pco = type.GetPCO();
                if (showNames && pco) text = pco->GetId();
            } else if (c.role == ZuMsgTypeColumn::Type) {
                if (showNames) {
                    if (const CZuPCO::CRegisteredType* reg = type.GetRegisteredType()) {
                        text = reg->GetId();
                        if (suffixes && r < suffixes->size()) text += (*suffixes)[r];
                    } else {
                        text = "--- any PDU ---";
                    }
                }
            } else {
                text = CellOf(rowTexts, r, c.role);
            }
            row.texts.push_back(text);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
