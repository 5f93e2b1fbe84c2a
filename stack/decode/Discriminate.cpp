// Message-type discrimination of SDUs: an SDU of an upper PCO becomes upper PDU values of the
// registered type its bits start with, with the direction-mapped fields restored, the decoding
// errors collected as text (octet offsets in the message) and several PDUs per SDU found in turn.
#include "datatypes/encoding/FieldExtents.h"
#include "datatypes/paths/ScratchList.h"
#include "stack/decode/Decode.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/Encoco.h"
#include "stack/provider/ValueCopies.h"

#include "foundation/bits/TextStyle.h"
#include "foundation/trace/Trace.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Never destroyed: descriptors with static storage take their entries out when they go, also
// at exit.
std::mutex& ReprLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}
std::unordered_map<const CZuDTD*, const CZuDTD*>& ReprTypes()
{
    static auto* map = new std::unordered_map<const CZuDTD*, const CZuDTD*>;
    return *map;
}

// The bit size of a member type as a field: the smallest encoded size its field interface gives.
int32_t FieldBits(const CZuDTD* dtd)
{
    uint32_t minBits = 0;
    uint32_t maxBits = 0;
    ZuGetEncSizeRange(dtd, minBits, maxBits);
    return static_cast<int32_t>(minBits);
}

// Removes "octet <digits>: " from the text; answers whether it was there.
bool StripOctetPrefix(CString& text)
{
    // Looked at in place: a text without the prefix is not copied.
    const std::string_view s(text.GetString());
    const size_t at = s.find("octet ");
    if (at == std::string_view::npos) return false;
    size_t k = at + 6;
    const size_t digits = k;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])))
        ++k;
    if (k == digits || s.compare(k, 2, ": ") != 0) return false;
    std::string stripped(s.substr(0, at));
    stripped += s.substr(k + 2);
    text = CString(stripped.c_str());
    return true;
}

// Makes an empty root string hold the bits [from, from + count) of a string. A run of whole
// octets from a string starting on an octet is copied straight from its bytes (the string that
// ExtractBits makes of it, without the buffer it copies through); any other run is extracted.
void ExtractInto(const CZuBitString& s, UINT from, UINT count, CZuBitString& dest)
{
    if (from % 8 == 0 && count % 8 == 0 && s.GetFirstBit() == 0 && uint64_t(from) + count <= s.GetLengthInBits()) {
        dest.SetBitLength(count, -1);
        if (count != 0) std::memcpy(dest.GetData(), s.GetData() + from / 8, count / 8);
        return;
    }
    s.ExtractBits(from, dest, count);
}

} // namespace

const CZuDTD* ZuGetReprType(const CZuDTD* dtd)
{
    std::lock_guard<std::mutex> g(ReprLock());
    auto it = ReprTypes().find(dtd);
    return it == ReprTypes().end() ? nullptr : it->second;
}

void ZuSetReprType(const CZuDTD* dtd, const CZuDTD* reprType)
{
    std::lock_guard<std::mutex> g(ReprLock());
    if (reprType)
        ReprTypes()[dtd] = reprType;
    else
        ReprTypes().erase(dtd);
}

int32_t ZuIsHardDecodeError(const char* text)
{
    if (!text) return 1;
    // The soft texts are lower case: the text is compared in ASCII lower case as it stands,
    // without a lower-cased copy.
    for (const char* soft : {"incorrect checksum", "decryption failed", "decompression failed"})
        for (const char* at = text; *at; ++at) {
            size_t k = 0;
            while (soft[k] && ZuToAsciiLower(at[k]) == soft[k])
                ++k;
            if (!soft[k]) return 0;
        }
    return 1;
}

CString FormatXRepr(const CZuDTD* reprType, const CZuBitString& sdu)
{
    std::unique_ptr<CZuDV> v = ZuNewDV(reprType, 0);
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        v->Decode(sdu, pos, &errors, 0);
    } catch (const CException&) {
        // what was decoded is shown
    }
    if (pos != static_cast<int32_t>(sdu.GetLengthInBits()))
        ZuTrace("WARNING: FormatXRepr(), pos(=%d) != sdu.GetLengthInBits()(=%d)", pos,
                static_cast<int32_t>(sdu.GetLengthInBits()));
    CString text;
    v->ToStr(text, 0x8540);
    return text;
}

int32_t CZuPCO::CTransformer::GetDirMappedPrefixBits() const
{
    return GetDirMappedPrefixBitsOnce([](const CTransformer* x) -> int32_t {
        const CZuPCO* up = x->GetUpper();
        if (!up || up->GetRegisteredTypeCount() == 0) return 0;
        const CZuDTD* type = nullptr;
        const int32_t nd = up->GetTypeDiscrs().GetSize();
        if (nd > 1) {
            int32_t k = -1;
            const int32_t nc = x->GetUpperTypeConstraints().GetSize();
            if (nc == 0) k = 0;
            for (int32_t i = 0; k < 0 && i < std::min(nc, nd); ++i) {
                const CZuDC* c = x->GetUpperTypeConstraint(i);
                if (!c || !dynamic_cast<const CZuDCFalse*>(c)) k = i;
            }
            if (k >= 0)
                for (int32_t t = 0; t < up->GetRegisteredTypeCount() && !type; ++t)
                    if (up->GetRegisteredType(t)->GetConstraintSelector() == k)
                        type = up->GetRegisteredType(t)->GetType();
        } else {
            type = up->GetRegisteredType(0)->GetType();
        }
        const CZuDTDStruct* st = type ? type->AsStruct() : nullptr;
        if (!st) return 0;
        int32_t bits = 0;
        for (int32_t m = 0; m < st->GetMbrCount(); ++m) {
            const CZuDTDMembered::CMbr& mbr = st->GetMbr(m);
            bool mapped = false;
            for (const CDirMap& d : x->GetDirMaps())
                if (d.targetPath.GetSize() > 0 &&
                    CString(mbr.ident.GetIdText()).CompareNoCase(d.targetPath.GetAt(0)) == 0)
                    mapped = true;
            if (!mapped) break;
            bits += FieldBits(mbr.pDTD);
        }
        return bits;
    });
}

void CZuPCO::CTransformer::DiscriminateAndDecode(const CZuDiscrIn& in, CZuDiscrOut& out, int32_t* offsetArg) const
{
    const CZuPCO* up = m_pUpper;
    CZuFormatted* text = out.pText;
    const std::span<const CZuBitString> given = in.parts;
    static const CZuBitString kEmpty;
    const bool wantPos = out.pPositions != nullptr;

    // 1. Kept bits: the SDU as given, for the returns before the PDUs are decoded (step 7 starts
    // the list afresh, so the copy is made only where it stays).
    auto keepGiven = [&] {
        if (out.pKeptBits) out.pKeptBits->push_back(given.size() == 1 ? given[0] : CZuBitString());
    };

    // 2. Prefix restore.
    int32_t p = 0;
    int32_t sduNumber = in.nSDUNumber;
    std::vector<CZuBitString> restored;
    std::span<const CZuBitString> parts = given;
    if (in.pLower && m_dirMaps.GetSize() > 0 && !(m_dwTransformerFlags & flagNoDirMaps) && m_sduMaps.GetSize() > 0 &&
        m_sduMaps[0].sourcePath.GetSize() == 0) {
        p = GetDirMappedPrefixBits();
        restored.assign(given.begin(), given.end());
        if (!restored.empty()) {
            CZuBitString zeros;
            zeros.SetBitLength(static_cast<UINT>(p));
            zeros.Append(given[0], 0);
            restored[0] = zeros;
        }
        parts = restored;
        if (wantPos) sduNumber += p;
    }
    const CZuBitString& part0 = parts.empty() ? kEmpty : parts[0];
    const int32_t part0Len = static_cast<int32_t>(part0.GetLengthInBits());
    const CZuEncPosRec firstPos = in.positions.empty() ? ZU_NO_POS : in.positions[0];

    // 3. The node is current for the whole operation.
    CZuCurrentPDUNodeScope nodeScope(in.pNode);

    // 4. Pattern: an empty SDU carries nothing.
    if (m_pattern.GetLengthInBits() > 0 && part0Len == 0) return keepGiven();

    // 5. SDU data check.
    if (m_pSDUDataCheck) {
        std::unique_ptr<CZuDV> data = ZuNewDV(CZuDTDBitStr::Default(), 0);
        CZuDVRef(data.get(), 0).SetBits(part0);
        if (!m_pSDUDataCheck->Check(data.get(), 0)) return keepGiven();
    }

    // 6. Discriminators to try.
    const CArrayEx<CZuTypeDiscr*>& discrs = up->GetTypeDiscrs();
    // The usual first discriminator alone is tried without a list of its own.
    std::optional<CZuScratchVector<CZuTypeDiscr*>> triedList;
    std::span<CZuTypeDiscr* const> tried;
    if (discrs.GetSize() > 0) {
        if (m_upperTypeConstraints.GetSize() > 0 && in.pLower) {
            std::vector<CZuTypeDiscr*>& list = *triedList.emplace();
            for (int32_t i = 0; i < discrs.GetSize(); ++i) {
                const CZuDC* c = GetUpperTypeConstraint(i);
                if (i >= m_upperTypeConstraints.GetSize() || !c || c->Check(in.pLower, 0)) list.push_back(discrs[i]);
            }
            tried = std::span<CZuTypeDiscr* const>(list);
        } else {
            tried = std::span<CZuTypeDiscr* const>(discrs.GetData(), 1);
        }
        if (tried.empty()) {
            if (text)
                text->Add(CZuFormatted(CString("unrecognized ") + up->GetIdText() +
                                       " message type, no message type discrimination algorithm applicable"));
            out.nError = 1;
            return keepGiven();
        }
    }

    // 7. The PDUs of the SDU.
    if (out.pKeptBits) out.pKeptBits->clear();
    const int32_t startOffset = offsetArg ? std::max(*offsetArg, 0) : 0;
    const bool startedInside = startOffset != 0;
    int32_t offset = startOffset;
    // The PDUs' own positions are read only for an SDU entered inside or without a lower value
    // (step 16): otherwise they are not kept at all.
    const bool keepOwnPositions = wantPos && (startedInside || !in.pLower);
    // Kept in the thread's scratch room (taken only where they are kept): no list is allocated.
    std::optional<CZuScratchVector<CZuEncPosRec>> ownRoom;
    if (keepOwnPositions) ownRoom.emplace();
    std::vector<CZuEncPosRec>* ownPositions = keepOwnPositions ? &**ownRoom : nullptr;
    int32_t lastStart = 0;
    bool endedNothingFollows = false;
    // The text piece of the PDU decoded last (its index, -1 before it is made). Asked for one PDU
    // (an offset given), the piece is made only when something goes into it: a text without it
    // reads as the same empty text as one with an empty piece.
    int32_t pieceAt = -1;
    const auto lastPiece = [&]() -> CZuFormatted& {
        if (pieceAt < 0) {
            pieceAt = text->GetSubItemCount();
            text->SetSize(pieceAt + 1);
        }
        return text->GetSubItem(pieceAt);
    };
    // The views only read the string they look into. An SDU that is itself a view at a whole
    // octet of its root is looked into from that root, so that the PDU's field reads go through
    // one view.
    CZuBitString* part0Root = const_cast<CZuBitString*>(&part0);
    int32_t part0Start = 0;
    if (CZuBitString* root = part0.GetParent(); root && !root->GetParent() && part0.GetBitOffset() % 8 == 0 &&
                                                part0.GetBitOffset() <= static_cast<UINT>(INT32_MAX - part0Len)) {
        part0Root = root;
        part0Start = static_cast<int32_t>(part0.GetBitOffset());
    }
    for (;;) {
        // a. Visit number.
        int32_t visit = 0;
        if (in.pVisits) {
            auto it = in.pVisits->encoco.find(up);
            if (it == in.pVisits->encoco.end())
                visit = in.pVisits->encoco[up] = 0;
            else
                visit = ++it->second;
        }
        // b. Receive context. The group member of a live receive-side context is made on first
        // use whether or not a per-PCO map is given: a run's receive context holds the state of
        // every connection the run meets (without the map, a protocol whose state begins in its
        // group, such as the header tables of HTTP/2 and HTTP/3, would never get any).
        int32_t fromSplit = 0;
        const int32_t create = in.pSplit || in.pRxContext ? 1 : 0;
        CZuDV* ctx = ChooseEncocoGroup4RX(in.pRxContext, in.pTxContext, up, &fromSplit, create, in.pSplit, visit);
        CZuCurrentEncocoScope ctxScope(ctx, fromSplit);
        // c. Bits from the offset.
        CZuBitString view;
        if (offset > part0Len) {
            ZuTrace("WARNING: pos=%d > sdu[0].GetLengthInBits()=%d", offset, part0Len);
            view.SetView(part0Root, part0Start + part0Len);
        } else {
            view.SetView(part0Root, part0Start + offset);
            view.SetBitLength(static_cast<UINT>(part0Len - offset));
        }
        const int32_t viewLen = static_cast<int32_t>(view.GetLengthInBits());
        // d. Discrimination.
        int32_t w = 0;
        if (!tried.empty()) {
            w = -1;
            for (size_t k = 0; k < tried.size() && w < 0; ++k) {
                try {
                    // What the discriminator found instead is not part of the text: it is not asked for.
                    w = tried[k]->Get(view, nullptr);
                    if (w < 0 && text) {
                        if (text->IsLeaf()) text->Add(CZuFormatted("message type"));
                        if (k + 1 == tried.size()) {
                            CZuFormatted& last = text->GetSubItem(text->GetSubItemCount() - 1);
                            last.SetText(CString("unrecognized ") + up->GetIdText() + " " + last.GetText());
                        } else {
                            text->RemoveAt(text->GetSubItemCount() - 1);
                        }
                    }
                } catch (const CExceptionEx& e) {
                    if (text) {
                        const bool short_ = e.GetCode() == 61265 || e.GetCode() == 61266;
                        text->Add(CZuFormatted(CString(short_ ? "not enough data to decode " : "failed to decode ") +
                                               up->GetIdText() + " message type"));
                    }
                    w = -1;
                    break;
                }
            }
        }
        // A PCO without registered types (or a discriminator past them) has no type to decode.
        if (w >= up->GetRegisteredTypeCount()) w = -1;
        int32_t span = 0;
        bool follows = false;
        std::unique_ptr<CZuDV> val;
        const CZuDTD* wType = nullptr;
        if (w < 0) {
            // e. No type.
            out.nError = 1;
        } else {
            // 9. Decoding.
            wType = up->GetRegisteredType(w)->GetType();
            val = ZuNewDV(wType, 3 | ((in.dwFlags & ZU_DECODE_COMPRESSION) ? 0x8000 : 0));
            CZuExceptions errors;
            const DWORD opts = (m_dwTransformerFlags & 0xF) | (in.dwFlags & ZU_DECODE_COMPRESSION);
            bool hard = false;
            for (int32_t j = 0; j < m_sduMaps.GetSize(); ++j) {
                const CZuBitString& bits =
                    j == 0 ? view : (j < static_cast<int32_t>(parts.size()) ? parts[static_cast<size_t>(j)] : kEmpty);
                CZuDV* target = val.get();
                if (m_sduMaps[j].sourcePath.GetSize() > 0) {
                    target = CZuDVRef(val.get(), 0).FindByPath(m_sduMaps[j].sourcePath);
                    if (!target) continue;
                }
                int32_t pos = 0;
                target->GetDTD()->Decode(target, bits, pos, &errors, opts);
                const CZuEncPosRec partPos =
                    j < static_cast<int32_t>(in.positions.size()) ? in.positions[j] : ZU_NO_POS;
                if (ZuIsNoPos(partPos)) sduNumber = -1;
                span += pos;
                if (j > 0 && !ZuIsNoPos(partPos) && !ZuIsNoPos(firstPos)) span += partPos.nStart - firstPos.nStart;
            }
            pieceAt = -1;
            if (text && !offsetArg) lastPiece();
            for (int64_t e = 0; e < errors.GetSize(); ++e) {
                CExceptionEx* err = errors[e];
                out.nError = 1;
                if (text) {
                    CString desc = err->GetDescription();
                    if (auto* dv = dynamic_cast<CZuExceptionDV*>(err); dv && dv->GetOctetPos() >= 0) {
                        const int32_t n = dv->GetOctetPos();
                        if (StripOctetPrefix(desc)) {
                            dv->SetOctetPos(-1);
                            const int32_t at = ZuIsNoPos(firstPos) ? -1 : n + (firstPos.nStart - p) / 8;
                            if (at >= 0) {
                                dv->SetOctetPos(at);
                                desc = ZuFormat("octet %d: ", at) + desc;
                            }
                        }
                    }
                    lastPiece().Add(CZuFormatted(std::move(desc)));
                }
                if (ZuIsHardDecodeError(err->GetDescription())) hard = true;
            }
            // 10. Direction maps.
            if (in.pLower && m_dirMaps.GetSize() > 0 && !(m_dwTransformerFlags & flagNoDirMaps)) {
                const CZuDV* host =
                    m_hostPaths.GetSize() > 0 ? CZuDVRef(in.pLower, 1).FindByPathReadOnly(m_hostPaths[0]) : in.pLower;
                if (!host) ZuTrace("WARNING: !dvLowerSDU0");
                for (const CDirMap& d : m_dirMaps) {
                    CZuDV* t = CZuDVRef(val.get(), 0).FindByPath(d.targetPath);
                    if (!t) AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
                    if (d.sourcePath.GetSize() == 0) {
                        std::unique_ptr<CZuDV> fresh = ZuNewDV(t->GetDTD(), 16);
                        CZuDVRef(t, 0) = fresh.get();
                    } else if (host) {
                        const CZuDV* src = CZuDVRef(host, 1).FindByPathReadOnly(d.sourcePath);
                        if (!src) AfxThrowOleException(DISP_E_MEMBERNOTFOUND);
                        CZuDVRef(t, 0) = src;
                    }
                    CZuDV* x = t;
                    for (int64_t lv = 0; x && lv < d.targetPath.GetSize(); ++lv, x = x->GetParent())
                        x->SetEncPos(CZuDV::EncPos());
                }
                if (p > 0 && val->HasEncPos()) {
                    CZuDV::EncPos ep = val->GetEncPos();
                    if (ep.valuePos.last + 1 >= ep.valuePos.first + p) {
                        ep.valuePos.first += p;
                        val->SetEncPos(ep);
                    }
                }
            }
            // 11. Position.
            CZuEncPosRec pos = ZU_NO_POS;
            if (!ZuIsNoPos(firstPos))
                pos = CZuEncPosRec{3, firstPos.nStart + offset - p, firstPos.nStart + offset + span - p - 1};
            if (ownPositions) ownPositions->push_back(pos);
            lastStart = offset;
            offset += span;
            // 12. Another PDU?
            const int32_t patLen = static_cast<int32_t>(m_pattern.GetLengthInBits());
            if (!hard && (m_dwTransformerFlags & flagSharedHost) && !(in.dwFlags & ZU_DECODE_BOTTOM) && span > 0 &&
                offset + patLen < part0Len) {
                follows = true;
                if (patLen > 0) {
                    CZuBitString at;
                    part0.ExtractBits(static_cast<UINT>(offset), at, static_cast<UINT>(patLen));
                    follows = at.IsEqual(m_pattern);
                }
            }
            out.values.push_back(std::move(val));
        }
        // 13. Detailed text and kept bits.
        if ((in.dwFlags & ZU_DECODE_DETAILED) && ((text && wType) || out.pKeptBits)) {
            const int32_t end = follows && span <= viewLen ? span : viewLen;
            if (end < p) {
                ZuTrace("WARNING: sdu3len < offs");
            } else {
                // Made in place in the kept list when there is one (not copied into it).
                std::optional<CZuBitString> own;
                CZuBitString& pduBits = out.pKeptBits ? out.pKeptBits->emplace_back() : own.emplace();
                ExtractInto(view, static_cast<UINT>(p), static_cast<UINT>(end - p), pduBits);
                if (text && wType) {
                    if (const CZuDTD* repr = ZuGetReprType(wType)) {
                        CZuFormatted& piece = lastPiece();
                        piece.Add(CZuFormatted("*"));
                        piece.Add(CZuFormatted(FormatXRepr(repr, pduBits)));
                    }
                }
            }
        }
        // 14. Context update.
        if (in.pRxContext && ctx && in.pSplit) {
            const CZuPCO::CEncocoGroupDescr* g = up->GetEncocoGroupDescr();
            std::unique_ptr<CZuDV> next;
            if (g && g->GetUpdateFn() && in.pNode) {
                next = ZuNewDV(ctx->GetDTD(), 0);
                CArrayEx<CZuDV*> decoded;
                for (const auto& v : out.values)
                    decoded.Add(v.get());
                g->GetUpdateFn()(ctx, decoded, in.pNode, next.get());
            } else {
                next = ZuCloneDV(ctx, 0);
            }
            in.pSplit->Set(up, visit, std::move(next));
        }
        // h. Next PDU.
        if (offsetArg) {
            *offsetArg = follows ? offset : -1;
            endedNothingFollows = !follows && w >= 0;
            break;
        }
        if (!follows) {
            endedNothingFollows = w >= 0;
            break;
        }
    }

    // 15. Trailing stray data past the PDU end.
    if (endedNothingFollows && !out.values.empty() && offset < part0Len) {
        if (text && !out.nError && (ZuIsLowercaseTextStyle() || !(m_dwTransformerFlags & flagDiscrHint)))
            lastPiece().Add(CZuFormatted(ZuFormat("trailing stray data past PDU end: %d bits", part0Len - offset)));
        out.values.back()->SetStraylerBits(part0, offset, FALSE, 1, lastStart);
    }

    // 16. Positions and numbers.
    if (wantPos) {
        for (size_t k = 0; k < out.values.size(); ++k) {
            CZuEncPosRec pos = ZU_NO_POS;
            if (startedInside || !in.pLower)
                pos = (*ownPositions)[k];
            else if (!ZuIsNoPos(firstPos))
                pos = CZuEncPosRec{firstPos.dwFlags, firstPos.nStart - p, firstPos.nEnd - p};
            out.pPositions->push_back(pos);
            if (out.pNumbers) out.pNumbers->push_back(sduNumber);
        }
    }
}
