// The PCO and PDU type list without a window: its columns (the image column, "PCO (Layer)",
// "PDU type" and the owner's further columns) in the order they show, and the texts and image
// of each row filled from generalized PDU types.
#pragma once

#include "platform/String.h"
#include "stack/pdutypes/GnrlzdPDUType.h"

#include <cstdint>
#include <vector>

// What the owner sets before the list is attached to its dialog item.
struct CZuMsgTypeListLayout
{
    int32_t showTypeColumn = 1;
    std::vector<CString> extraTitles;
    std::vector<uint32_t> extraIcons; // header icon per further column (missing: none)
    std::vector<uint32_t> itemIcons;  // icons of the row images, in order
    int32_t imageColumn = -1;         // index among the further columns, -1 for none
};

struct ZuMsgTypeColumn
{
    enum Role : int32_t
    {
        Pco = -1,
        Type = -2
    };
    CString title;
    uint32_t icon = 0;
    int32_t role = Pco; // Pco, Type, or the index of the further column
};

constexpr uint32_t kZuPcoColumnIcon = 315;
constexpr uint32_t kZuTypeColumnIcon = 147;

// The columns as they show, from the left: "PCO (Layer)", "PDU type" when shown, then the
// further columns in their own order (the image column among them at its own place).
std::vector<ZuMsgTypeColumn> ZuMsgTypeListColumns(const CZuMsgTypeListLayout& layout);

struct ZuMsgTypeRow
{
    std::vector<CString> texts; // one per column, in the order of ZuMsgTypeListColumns
    int32_t image = -1;         // the row image when there is an image column
};

// One row per type: the PCO's name and the type's name with its suffix ("--- any PDU ---" for a
// whole PCO), empty without showNames; the further columns from the row texts (may be null);
// images (may be null) one per row; suffixes (may be null) one per row.
std::vector<ZuMsgTypeRow> ZuMsgTypeListRows(const CZuMsgTypeListLayout& layout, const CZuGnrlzdPDUTypes& types,
                                            const std::vector<std::vector<CString>>* rowTexts,
                                            const std::vector<int32_t>* images, bool showNames,
                                            const std::vector<CString>* suffixes);
