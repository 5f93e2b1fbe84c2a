#include "stack/capture/ViewRows.h"

#include "datatypes/datatypes.h"
#include "datatypes/encoding/DecodeDepth.h"
#include "foundation/text/SmallText.h"
#include "foundation/trace/Trace.h"

#include <algorithm>
#include <cstring>

CString ZuBitPatternText(BYTE octet, int32_t first, int32_t last)
{
    CString s;
    for (int32_t i = 0; i < 8; ++i)
        s += i >= first && i <= last ? ((octet >> (7 - i)) & 1 ? '1' : '0') : '.';
    return s;
}

void DVEncPos2ViewData(view_data& row, const CZuEncPosRec& pos, int32_t octetIndex, int32_t bitBase, uint32_t sduNumber,
                       const CZuBitString* message, DWORD flags)
{
    if (pos.nStart == -1 || pos.nEnd == -1 || pos.nEnd < pos.nStart) return;
    int64_t offset = 0;
    if (!(flags & zu_capture::relativePositions)) {
        if (static_cast<uint32_t>(pos.nStart) < sduNumber) return;
        offset = static_cast<int64_t>(bitBase) + 8 * static_cast<int64_t>(octetIndex);
    }
    row.nFirstBit = static_cast<int32_t>(pos.nStart + offset);
    row.nLastBit = static_cast<int32_t>(pos.nEnd + offset);
    if (!message) return;
    const int64_t octet = (static_cast<int64_t>(pos.nStart) + bitBase) / 8;
    if ((static_cast<int64_t>(pos.nEnd) + bitBase) / 8 != octet) return;
    if (octet >= 0 && octet < static_cast<int64_t>(message->GetLengthInBytes())) {
        const int32_t inOctet = static_cast<int32_t>((static_cast<int64_t>(pos.nStart) + bitBase) % 8);
        const int32_t width = pos.nEnd - pos.nStart;
        row.strBitPattern = ZuBitPatternText(message->GetData()[octet], inOctet, inOctet + width);
    } else if (!(flags & zu_capture::relativePositions)) {
        ZuTrace("WARNING: DVEncPos2ViewData(): pMin < 0 || pMin(=%d) > bs->GetLengthInBytes()(=%d)",
                static_cast<int>(octet), static_cast<int>(message->GetLengthInBytes()));
    }
}

namespace {

struct CSubVal4DV2VL
{
    CString name;
    const CZuDV* val = nullptr;
};

CZuEncPosRec PosOf(const CZuDV* v)
{
    if (!v->HasEncPos()) return ZU_NO_POS;
    const CZuDV::EncPos p = v->GetEncPos();
    return CZuEncPosRec{p.valuePos.kind, p.valuePos.first, p.valuePos.last};
}

bool LeftOutByDirMap(const CZuPCO::CTransformer* t, const CString& name)
{
    if (!t) return false;
    for (const CZuPCO::CTransformer::CDirMap& m : t->GetDirMaps()) {
        if (m.targetPath.GetSize() == 0 || m.targetPath[0].CompareNoCase(name) != 0) continue;
        return m.sourcePath.GetSize() == 0;
    }
    return false;
}

void SortByEncPos(std::vector<CSubVal4DV2VL>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const CSubVal4DV2VL& a, const CSubVal4DV2VL& b) {
        const bool pa = a.val->HasEncPos() != 0;
        const bool pb = b.val->HasEncPos() != 0;
        if (pa != pb) return !pa;
        if (!pa) return false;
        return ZuCompareByEncPos(a.val, b.val) < 0;
    });
}

} // namespace

void DV2ViewList(CViewList& rows, const CString& givenName, const CZuDV* val, const CZuViewListArgs& args,
                 int32_t level, bool noOwnRow, const CZuPCO::CTransformer* transformer)
{
    if (!val || level > kZuMaxDecodeDepth) return;
    const bool plain = args.pOptions && (args.pOptions->dwFlags & CZuDumpOptions::flagPlainValueTexts);
    const CZuEncPosRec pos = args.bWithPositions ? PosOf(val) : ZU_NO_POS;
    CString name = givenName;
    std::vector<CSubVal4DV2VL> entries;
    bool withText = true;
    for (int guard = 0; guard < kZuMaxDecodeDepth; ++guard) {
        entries.clear();
        const bool textValue = !plain && val->IsPrimitive();
        const bool array = !val->GetRawData() && val->GetDTD()->AsArray() != nullptr;
        const CZuDVStruct* st = val->GetDTD()->AsStruct() ? ZuAsStructDV(val) : nullptr;
        const CZuDV* ext = st ? st->GetExtVal() : nullptr;
        if (!(textValue && array)) {
            const int32_t last = val->GetLastSubValIdx();
            for (int32_t i = val->GetChosenAltIdx(); i <= last && i >= 0; ++i) {
                if (val->IsAbsentExtension(i)) continue;
                const CZuDV* sub = val->GetSubValAt(i);
                if (!sub) continue;
                CString subName = val->GetSubValName(i, FALSE);
                if (LeftOutByDirMap(transformer, subName)) continue;
                if (sub == ext) {
                    // The extension's present members stand in its place, named after it.
                    const int32_t extLast = ext->GetLastSubValIdx();
                    for (int32_t j = ext->GetChosenAltIdx(); j <= extLast && j >= 0; ++j) {
                        if (ext->IsAbsentExtension(j)) continue;
                        if (const CZuDV* m = ext->GetSubValAt(j))
                            entries.push_back(CSubVal4DV2VL{subName + ext->GetSubValName(j, FALSE), m});
                    }
                    continue;
                }
                entries.push_back(CSubVal4DV2VL{array ? name + subName : subName, sub});
            }
        }
        // Members that may arrive in any order are listed in received order (by encoding
        // position, values without one first), as fieldtypes::ListingOrder orders them.
        if (entries.size() > 1 && val->GetDTD()->HasUnorderedMbrs()) SortByEncPos(entries);
        if (textValue && val->GetDTD()->AsFielded() && val->GetSubValCount() > 0) {
            if (entries.size() == 1 && val->GetSubValCount() == 1) {
                name = entries[0].name;
                val = entries[0].val;
                continue;
            }
            withText = false;
        }
        if (!textValue && !entries.empty()) withText = false;
        break;
    }
    int32_t subLevel = level;
    if (!noOwnRow) {
        const CString text = withText ? val->GetDisplayText(plain ? FALSE : TRUE, args.pOptions) : CString();
        int width = 50 - 2 * level;
        if (width <= 0) width = 50;
        CString rowText;
        CString padded;
        if (withText) {
            padded = ZuPadColumn(name.GetString(), width, args.cFill, false, true);
            rowText = padded + text;
        } else {
            rowText = name;
        }
        const char* text0 = rowText.GetString();
        const int len = static_cast<int>(rowText.GetLength());
        int at = static_cast<int>(std::strcspn(text0, "\r\n"));
        const WORD fmt = val->GetDTD()->HasFmtFlag20() ? view_data::flagFmt20 : 0;
        view_data& first =
            rows.NewNode(view_data::kindValue, static_cast<WORD>(level), at == len ? rowText : rowText.Left(at), fmt);
        DVEncPos2ViewData(first, pos, args.nOctetIndex, args.nBitBase, args.nSDUNumber, args.pMessage, args.dwFlags);
        while (at < len) {
            at += text0[at] == '\r' && at + 1 < len && text0[at + 1] == '\n' ? 2 : 1;
            const int end = at + static_cast<int>(std::strcspn(text0 + at, "\r\n"));
            CString line(' ', static_cast<int>(padded.GetLength()));
            line += rowText.Mid(at, end - at);
            view_data& more = rows.NewNode(view_data::kindValue, static_cast<WORD>(level), line,
                                           static_cast<WORD>(fmt | view_data::flagContinuation));
            DVEncPos2ViewData(more, pos, args.nOctetIndex, args.nBitBase, args.nSDUNumber, nullptr, args.dwFlags);
            at = end;
        }
        subLevel = level + 1;
    }
    for (const CSubVal4DV2VL& e : entries)
        DV2ViewList(rows, e.name, e.val, args, subLevel, false, nullptr);
}

namespace {

void FieldList(CString& listing, const CZuDV* val, const CZuValPath& path, const CZuDumpOptions* options, int depth)
{
    if (!val || depth > kZuMaxDecodeDepth) return;
    CString text;
    val->ToStr(text, 0x24E0, options);
    if (!text.IsEmpty()) {
        const int64_t n = path.GetSize();
        for (int64_t i = 0; i < n && i < 8; ++i)
            listing += ZuCsvField(path[i].GetString());
        if (n > 8)
            listing += ZuCsvField("more field names...");
        else
            for (int64_t i = n; i < 8; ++i)
                listing += ",";
        listing += ZuCsvField(text.GetString());
        listing += ",";
    }
    const bool array = val->GetDTD()->AsArray() != nullptr;
    const int32_t last = val->GetLastSubValIdx();
    for (int32_t i = val->GetChosenAltIdx(); i <= last && i >= 0; ++i) {
        if (val->IsAbsentExtension(i)) continue;
        const CZuDV* sub = val->GetSubValAt(i);
        if (!sub) continue;
        CString name = val->GetSubValName(i, FALSE);
        if (array && name.GetLength() > 2 && name[0] == '[' && name[name.GetLength() - 1] == ']')
            name = name.Mid(1, name.GetLength() - 2);
        CZuValPath sp = path;
        sp.Add(name);
        FieldList(listing, sub, sp, options, depth + 1);
    }
}

} // namespace

void DV2FieldList(CString& listing, const CZuDV* val, const CZuValPath& path, const CZuDumpOptions* options)
{
    FieldList(listing, val, path, options, 0);
}
