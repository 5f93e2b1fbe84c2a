#include "stack/capture/StoredState.h"

#include "foundation/trace/Trace.h"
#include "stack/persist/ValueRecords.h"
#include "stack/registry/DataTypeRegistry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace {

void CheckVersion(CArchive& ar, BYTE version, BYTE highest)
{
    if (version > highest) throw CZuArchiveException(CZuArchiveException::newerVersion, ar.m_strFileName);
}

BYTE ReadVersion(CArchive& ar, BYTE highest)
{
    BYTE v = 0;
    ar >> v;
    CheckVersion(ar, v, highest);
    return v;
}

// The version octet of a record that has only version 1: written, or read and checked.
void SerializeFirstVersion(CArchive& ar)
{
    if (ar.IsStoring())
        ar << BYTE{1};
    else
        ReadVersion(ar, 1);
}

// A count of items that take at least minBytes each, checked against the bytes that remain.
uint64_t ReadItemCount(CArchive& ar, uint64_t minBytes)
{
    const uint64_t n = ar.ReadCount();
    if (minBytes && n > ar.GetRemaining() / minBytes) AfxThrowArchiveException(CArchiveException::endOfFile);
    return n;
}

// An owner PCO as its identifier text (an empty identifier: no PCO).
void SerializeOwner(CArchive& ar, const CZuPCO*& pco)
{
    ZuSerializePCORef(ar, pco, TRUE);
}

CString IdOf(const CZuPCO* pco)
{
    return pco ? CString(pco->GetIdText()) : CString();
}

// Key order of the stored maps: the owner PCO's identifier, then the rest of the key.
bool LessSDUPos(const CZuSDUPosInMsg& a, const CZuSDUPosInMsg& b)
{
    const int c = std::strcmp(IdOf(a.pOwner).GetString(), IdOf(b.pOwner).GetString());
    if (c != 0) return c < 0;
    if (a.pOwner != b.pOwner) return a.pOwner < b.pOwner; // equal ids: distinct PCOs stay apart
    return a.idx < b.idx;
}

bool LessPDUPos(const CZuPDUPosInMsg& a, const CZuPDUPosInMsg& b)
{
    const int c = std::strcmp(IdOf(a.pOwner).GetString(), IdOf(b.pOwner).GetString());
    if (c != 0) return c < 0;
    if (a.pOwner != b.pOwner) return a.pOwner < b.pOwner;
    return a.nVisit < b.nVisit;
}

template <class Map, class Less> std::vector<typename Map::const_iterator> Sorted(const Map& m, Less less)
{
    std::vector<typename Map::const_iterator> v;
    for (auto it = m.begin(); it != m.end(); ++it)
        v.push_back(it);
    std::sort(v.begin(), v.end(), [&](const auto& a, const auto& b) { return less(a->first, b->first); });
    return v;
}

// A position record of versions 0 to 6: the visit count and SDU index as two plain integers.
void ReadOldSegPos(CArchive& ar, CZuSegPos& p)
{
    ar >> p.nMsgNum >> p.nVisit >> p.nSDU >> p.nEndOffset >> p.nLength >> p.nOffsetInSDU;
}

void ReadSegPositions(CArchive& ar, std::vector<CZuSegPositions>& arrays, bool old)
{
    // Each position array takes at least its count; each position at least 24 bytes.
    const uint64_t n = ReadItemCount(ar, 2);
    arrays.clear();
    for (uint64_t i = 0; i < n; ++i) {
        CZuSegPositions positions;
        const uint64_t m = ReadItemCount(ar, 24);
        positions.resize(static_cast<size_t>(m));
        for (CZuSegPos& p : positions)
            if (old)
                ReadOldSegPos(ar, p);
            else
                ZuSerializeSegPos(ar, p);
        arrays.push_back(std::move(positions));
    }
}

} // namespace

void ZuSerializeSDUIdxInMsg(CArchive& ar, CZuSDUIdxInMsg& idx)
{
    if (ar.IsStoring()) {
        ar << BYTE{1} << idx.nVisit << idx.nSDU;
        return;
    }
    ReadVersion(ar, 1);
    ar >> idx.nVisit >> idx.nSDU;
}

void ZuSerializeSDUPosInMsg(CArchive& ar, CZuSDUPosInMsg& pos)
{
    SerializeFirstVersion(ar);
    SerializeOwner(ar, pos.pOwner);
    ZuSerializeSDUIdxInMsg(ar, pos.idx);
}

void ZuSerializePDUPosInMsg(CArchive& ar, CZuPDUPosInMsg& pos)
{
    SerializeFirstVersion(ar);
    SerializeOwner(ar, pos.pOwner);
    if (ar.IsStoring())
        ar << pos.nVisit;
    else
        ar >> pos.nVisit;
}

void ZuSerializeSDUPos(CArchive& ar, CZuSDUPos& pos)
{
    if (ar.IsStoring()) {
        ar << BYTE{1} << pos.nMsgNum;
    } else {
        ReadVersion(ar, 1);
        ar >> pos.nMsgNum;
    }
    CZuSDUPosInMsg in{pos.idx, pos.pOwner};
    ZuSerializeSDUPosInMsg(ar, in);
    pos.idx = in.idx;
    pos.pOwner = in.pOwner;
}

void ZuSerializeSegPos(CArchive& ar, CZuSegPos& p)
{
    CZuSDUIdxInMsg idx{p.nVisit, p.nSDU};
    if (ar.IsStoring()) {
        ar << p.nMsgNum;
        ZuSerializeSDUIdxInMsg(ar, idx);
        ar << p.nEndOffset << p.nLength << p.nOffsetInSDU;
        return;
    }
    ar >> p.nMsgNum;
    ZuSerializeSDUIdxInMsg(ar, idx);
    p.nVisit = idx.nVisit;
    p.nSDU = idx.nSDU;
    ar >> p.nEndOffset >> p.nLength >> p.nOffsetInSDU;
}

namespace {

// A counted list of SDU positions with their bits, as version 7 on stores prefixes and suffixes.
template <class Map> void ReadBitsBySDU(CArchive& ar, Map& out)
{
    const uint64_t n = ReadItemCount(ar, 12);
    for (uint64_t i = 0; i < n; ++i) {
        CZuSDUPosInMsg key;
        ZuSerializeSDUPosInMsg(ar, key);
        CZuBitString bits;
        bits.Serialize(ar);
        out[key] = bits;
    }
}

} // namespace

void ZuSerializeReassResult(CArchive& ar, CReassResult& r, BOOL legacy)
{
    if (ar.IsStoring()) {
        // The lowest version that holds the record: one without overlapping pieces and marks keeps
        // the form of version 7, byte for byte.
        const BYTE version = !r.m_callbackNotes.empty() ? BYTE{10}
                             : r.HasPartialMarks()      ? BYTE{9}
                             : r.HasOverlaps()          ? BYTE{8}
                                                        : BYTE{7};
        ar << version;
        ar.WriteCount(r.m_prefixes.size());
        for (auto it : Sorted(r.m_prefixes, LessSDUPos)) {
            CZuSDUPosInMsg key = it->first;
            ZuSerializeSDUPosInMsg(ar, key);
            const_cast<CZuBitString&>(it->second).Serialize(ar);
        }
        ar.WriteCount(r.m_segPositions.size());
        for (auto it : Sorted(r.m_segPositions, LessPDUPos)) {
            CZuPDUPosInMsg key = it->first;
            ZuSerializePDUPosInMsg(ar, key);
            ar.WriteCount(it->second.size());
            for (const CZuSegPositions& positions : it->second) {
                ar.WriteCount(positions.size());
                for (CZuSegPos p : positions)
                    ZuSerializeSegPos(ar, p);
            }
        }
        ar.WriteCount(r.m_retransSources.size());
        for (auto it : Sorted(r.m_retransSources, LessSDUPos)) {
            CZuSDUPosInMsg key = it->first;
            ZuSerializeSDUPosInMsg(ar, key);
            CZuSDUPos src = it->second;
            ZuSerializeSDUPos(ar, src);
        }
        // The data after pieces placed by their offset: a trailing section, written only when
        // there is such data or a section follows it, so that it is not lost (readers that stop
        // after the three maps ignore it).
        if (!r.m_suffixes.empty() || version >= 8) {
            ar.WriteCount(r.m_suffixes.size());
            for (auto it : Sorted(r.m_suffixes, LessSDUPos)) {
                CZuSDUPosInMsg key = it->first;
                ZuSerializeSDUPosInMsg(ar, key);
                const_cast<CZuBitString&>(it->second).Serialize(ar);
            }
        }
        // Version 8: the overlapping bits of pieces, a second trailing section.
        if (version >= 8) {
            const size_t n = r.m_overlaps ? r.m_overlaps->size() : 0;
            ar.WriteCount(n);
            if (n)
                for (auto it : Sorted(*r.m_overlaps, LessSDUPos)) {
                    CZuSDUPosInMsg key = it->first;
                    ZuSerializeSDUPosInMsg(ar, key);
                    ar << static_cast<uint32_t>(it->second);
                }
        }
        // Version 9: the pieces marked reassembled or partial, a third trailing section.
        if (version >= 9) {
            std::vector<CZuSDUPosInMsg> marks;
            if (r.m_partialMarks) marks.assign(r.m_partialMarks->begin(), r.m_partialMarks->end());
            std::sort(marks.begin(), marks.end(), LessSDUPos);
            ar.WriteCount(marks.size());
            for (CZuSDUPosInMsg key : marks)
                ZuSerializeSDUPosInMsg(ar, key);
        }
        // Version 10: the notes of the length callback, a fourth trailing section.
        if (version >= 10) {
            ar.WriteCount(r.m_callbackNotes.size());
            for (auto it : Sorted(r.m_callbackNotes, LessSDUPos)) {
                CZuSDUPosInMsg key = it->first;
                ZuSerializeSDUPosInMsg(ar, key);
                const std::string& notes = it->second;
                CZuBitString bits(reinterpret_cast<const BYTE*>(notes.data()), static_cast<int>(notes.size()));
                bits.Serialize(ar);
            }
        }
        return;
    }
    r.m_prefixes.clear();
    r.m_suffixes.clear();
    r.m_overlaps.reset();
    r.m_partialMarks.reset();
    r.m_callbackNotes.clear();
    r.m_segPositions.clear();
    r.m_retransSources.clear();
    if (legacy) {
        const uint64_t n = ReadItemCount(ar, 5);
        for (uint64_t i = 0; i < n; ++i) {
            CZuPCO* pco = ZuReadPCOAsType(ar);
            CZuBitString bits;
            bits.Serialize(ar);
            r.m_prefixes[CZuSDUPosInMsg{CZuSDUIdxInMsg{0, 0}, pco}] = bits;
        }
        return;
    }
    const BYTE version = ReadVersion(ar, kZuReassResultVersion);
    if (version >= 7) {
        ReadBitsBySDU(ar, r.m_prefixes);
        const uint64_t m = ReadItemCount(ar, 8);
        for (uint64_t i = 0; i < m; ++i) {
            CZuPDUPosInMsg key;
            ZuSerializePDUPosInMsg(ar, key);
            ReadSegPositions(ar, r.m_segPositions[key], false);
        }
    } else {
        const uint64_t sections = ReadItemCount(ar, 5);
        for (uint64_t s = 0; s < sections; ++s) {
            CZuPCO* pco = ZuReadPCOAsType(ar);
            const uint64_t n = ReadItemCount(ar, 6);
            for (uint64_t i = 0; i < n; ++i) {
                CZuSDUIdxInMsg idx{0, 0};
                ar >> idx.nVisit;
                if (version >= 2) ar >> idx.nSDU;
                CZuBitString bits;
                bits.Serialize(ar);
                if (version == 3) {
                    int32_t dropped = 0;
                    ar >> dropped;
                }
                if (version == 5) {
                    const uint64_t k = ReadItemCount(ar, 24);
                    for (uint64_t j = 0; j < k; ++j) {
                        int32_t dropped[6];
                        for (int32_t& d : dropped)
                            ar >> d;
                    }
                }
                r.m_prefixes[CZuSDUPosInMsg{idx, pco}] = bits;
            }
        }
        const uint64_t m = ReadItemCount(ar, 9);
        for (uint64_t i = 0; i < m; ++i) {
            CZuPDUPosInMsg key;
            key.pOwner = ZuReadPCOAsType(ar);
            ar >> key.nVisit;
            ReadSegPositions(ar, r.m_segPositions[key], true);
        }
    }
    const uint64_t k = ReadItemCount(ar, 12);
    for (uint64_t i = 0; i < k; ++i) {
        CZuSDUPosInMsg key;
        ZuSerializeSDUPosInMsg(ar, key);
        CZuSDUPos src;
        ZuSerializeSDUPos(ar, src);
        r.m_retransSources[key] = src;
    }
    if (version >= 7 && ar.GetRemaining() > 0) {
        ReadBitsBySDU(ar, r.m_suffixes);
    }
    if (version >= 8 && ar.GetRemaining() > 0) {
        const uint64_t n = ReadItemCount(ar, 15);
        for (uint64_t i = 0; i < n; ++i) {
            CZuSDUPosInMsg key;
            ZuSerializeSDUPosInMsg(ar, key);
            uint32_t bits = 0;
            ar >> bits;
            r.SetOverlap(key, bits);
        }
    }
    if (version >= 9 && ar.GetRemaining() > 0) {
        const uint64_t n = ReadItemCount(ar, 11);
        for (uint64_t i = 0; i < n; ++i) {
            CZuSDUPosInMsg key;
            ZuSerializeSDUPosInMsg(ar, key);
            r.MarkPartial(key);
        }
    }
    if (version >= 10 && ar.GetRemaining() > 0) {
        std::map<CZuSDUPosInMsg, CZuBitString> notes;
        ReadBitsBySDU(ar, notes);
        for (const auto& [key, bits] : notes) {
            const BYTE* data = bits.GetData();
            r.m_callbackNotes[key] =
                data ? std::string(reinterpret_cast<const char*>(data), bits.GetLengthInBytes()) : std::string();
        }
    }
}

namespace {

// Stores what serialize writes as the blob; its size.
template <class Serialize> size_t StoreBlob(std::vector<BYTE>& blob, Serialize&& serialize)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        serialize(ar);
        ar.Close();
    }
    blob = file.Detach();
    return blob.size();
}

// Reads the blob through serialize; false, traced under what, when it cannot be read. Without
// quoteErrors a decoding error's own text (which may quote a member value, a secret) is left out
// and only its kind is traced.
template <class Serialize>
bool LoadBlob(const BYTE* data, size_t length, const char* what, bool quoteErrors, Serialize&& serialize)
{
    try {
        CMemFile file(data, length);
        CArchive ar(&file, CArchive::load);
        serialize(ar);
        return true;
    } catch (const CArchiveException& e) {
        ZuTrace("WARNING: %s::Load(), exc=%s", what, ZuGetStackArchiveMessage(e).GetString());
    } catch (const CException& e) {
        ZuTrace("WARNING: %s::Load(), exc=%s", what, quoteErrors ? e.GetErrorMessage().GetString() : "decoding error");
    }
    return false;
}

} // namespace

size_t ZuSaveReassResult(const CReassResult& result, std::vector<BYTE>& blob)
{
    blob.clear();
    if (result.m_prefixes.empty() && result.m_suffixes.empty() && result.m_segPositions.empty() &&
        result.m_retransSources.empty() && !result.HasOverlaps() && !result.HasPartialMarks() &&
        result.m_callbackNotes.empty())
        return 0;
    return StoreBlob(blob, [&](CArchive& ar) { ZuSerializeReassResult(ar, const_cast<CReassResult&>(result), FALSE); });
}

bool ZuLoadReassResult(CReassResult& result, const BYTE* data, size_t length, BOOL legacy)
{
    result.m_prefixes.clear();
    result.m_suffixes.clear();
    result.m_overlaps.reset();
    result.m_partialMarks.reset();
    result.m_callbackNotes.clear();
    result.m_segPositions.clear();
    result.m_retransSources.clear();
    if (length == 0) return true;
    return LoadBlob(data, length, "CReassResult", true,
                    [&](CArchive& ar) { ZuSerializeReassResult(ar, result, legacy); });
}

bool ZuConvertLegacyReassBlob(const BYTE* data, size_t length, std::vector<BYTE>& blob)
{
    CReassResult r;
    const bool ok = ZuLoadReassResult(r, data, length, TRUE);
    ZuSaveReassResult(r, blob);
    return ok;
}

void ZuSerializeEncocoSplit(CArchive& ar, CZuPCO::CEncocoSplit& split, DWORD encFlags)
{
    // Split members can hold secrets (keys of a protocol's connections): no trace names a value.
    CZuWithholdValueTraces withhold;
    if (ar.IsStoring()) {
        ar << kZuEncocoSplitVersion;
        std::vector<const CZuPCO*> pcos;
        for (const auto& [pco, _] : split.GetMap())
            pcos.push_back(pco);
        std::sort(pcos.begin(), pcos.end(), [](const CZuPCO* a, const CZuPCO* b) {
            const int c = std::strcmp(a->GetIdText(), b->GetIdText());
            return c != 0 ? c < 0 : a < b;
        });
        ar.WriteCount(pcos.size());
        for (const CZuPCO* pco : pcos) {
            ZuWritePCOAsType(ar, pco);
            const CZuPCO::CEncocoSplit::CPerKey& perKey = *split.FindPCO(pco);
            ar.WriteCount(perKey.size());
            const CZuPCO::CEncocoGroupDescr* g = pco->GetEncocoGroupDescr();
            const CZuDTDStruct* gt = g ? g->GetGroupType() : nullptr;
            for (const auto& [key, val] : perKey) {
                ar << key;
                const int32_t k = gt ? gt->GetMbrCount() : 0;
                ar.WriteCount(static_cast<ULONGLONG>(k));
                for (int32_t i = 0; i < k; ++i) {
                    CZuDV* m = val ? val->GetSubValAt(i) : nullptr;
                    ar << BYTE{m ? BYTE{1} : BYTE{0}};
                    if (!m) continue;
                    std::unique_ptr<CZuDV> slot(m);
                    try {
                        SerializeDV(slot, ar, 0, encFlags, m->GetDTD(), 16);
                    } catch (...) {
                        (void)slot.release();
                        throw;
                    }
                    (void)slot.release();
                }
            }
        }
        return;
    }
    ReadVersion(ar, kZuEncocoSplitVersion);
    split.RemoveAll();
    const uint64_t sections = ReadItemCount(ar, 5);
    for (uint64_t s = 0; s < sections; ++s) {
        const CZuPCO* pco = ZuReadPCOAsType(ar);
        const CZuPCO::CEncocoGroupDescr* g = pco->GetEncocoGroupDescr();
        const CZuDTDStruct* gt = g ? g->GetGroupType() : nullptr;
        const uint64_t entries = ReadItemCount(ar, 5);
        for (uint64_t e = 0; e < entries; ++e) {
            int32_t key = 0;
            ar >> key;
            std::unique_ptr<CZuDV> group = gt ? gt->CreateDV(0, nullptr, -1) : nullptr;
            CZuDV* groupVal = group.get();
            if (group) split.Set(pco, key, std::move(group));
            const uint64_t k = ReadItemCount(ar, 1);
            const int32_t known = gt ? gt->GetMbrCount() : 0;
            for (uint64_t i = 0; i < k; ++i) {
                BYTE present = 0;
                ar >> present;
                if (!present) continue;
                const CZuDTD* mt =
                    i < static_cast<uint64_t>(known) ? gt->GetMbr(static_cast<int32_t>(i)).pDTD : nullptr;
                if (!mt || !groupVal) {
                    // A member the group type no longer has: its record is read and dropped, so
                    // the rest of the blob stays aligned.
                    ZuSkipValueRecord(ar, encFlags);
                    continue;
                }
                std::unique_ptr<CZuDV> read;
                SerializeDV(read, ar, 0, encFlags, mt, 16);
                if (!read) continue;
                const int32_t idx = static_cast<int32_t>(i);
                CZuDV* member = groupVal->GetSubValAt(idx);
                if (!member && groupVal->_21_SetSubValPresence(idx, TRUE)) member = groupVal->GetSubValAt(idx);
                // The exact copy: a member stored undefined (a connection record's address whose
                // scope was never set) stays so, where an assignment would refuse it.
                if (member) member->CopyFrom(read.get(), ZU_COPY_EXACT);
            }
        }
    }
}

namespace {

// The split record built straight as octets, as ZuSerializeEncocoSplit stores it; false when a
// member value needs the archive writer (out then holds a part of the record).
bool AppendEncocoSplit(const CZuPCO::CEncocoSplit& split, DWORD encFlags, std::vector<BYTE>& out)
{
    out.push_back(kZuEncocoSplitVersion);
    static thread_local std::vector<const CZuPCO*> pcos;
    pcos.clear();
    for (const auto& [pco, _] : split.GetMap())
        pcos.push_back(pco);
    std::sort(pcos.begin(), pcos.end(), [](const CZuPCO* a, const CZuPCO* b) {
        const int c = std::strcmp(a->GetIdText(), b->GetIdText());
        return c != 0 ? c < 0 : a < b;
    });
    ZuAppendArchiveCount(out, pcos.size());
    for (const CZuPCO* pco : pcos) {
        ZuAppendPCOAsType(out, pco);
        const CZuPCO::CEncocoSplit::CPerKey& perKey = *split.FindPCO(pco);
        ZuAppendArchiveCount(out, perKey.size());
        const CZuPCO::CEncocoGroupDescr* g = pco->GetEncocoGroupDescr();
        const CZuDTDStruct* gt = g ? g->GetGroupType() : nullptr;
        const int32_t k = gt ? gt->GetMbrCount() : 0;
        for (const auto& [key, val] : perKey) {
            const auto u = static_cast<uint32_t>(int32_t{key});
            const BYTE keyOctets[] = {static_cast<BYTE>(u), static_cast<BYTE>(u >> 8), static_cast<BYTE>(u >> 16),
                                      static_cast<BYTE>(u >> 24)};
            out.insert(out.end(), keyOctets, keyOctets + 4);
            ZuAppendArchiveCount(out, static_cast<ULONGLONG>(k));
            for (int32_t i = 0; i < k; ++i) {
                const CZuDV* m = val ? val->GetSubValAt(i) : nullptr;
                out.push_back(m ? 1 : 0);
                if (m && !ZuAppendGenericValueRecord(m, encFlags, out)) return false;
            }
        }
    }
    return true;
}

// Room of the direct split writer's octets that is kept between blobs.
constexpr size_t kKeptSplitOctets = 64 * 1024;

} // namespace

size_t ZuSaveEncocoSplit(const CZuPCO::CEncocoSplit& split, std::vector<BYTE>& blob, DWORD encFlags)
{
    blob.clear();
    if (split.IsEmpty()) return 0;
    // The record is built in this thread's kept octets and copied once, at its size, into the
    // blob; a member value that needs the archive writer sends the whole record there.
    static thread_local std::vector<BYTE> octets;
    octets.clear();
    bool direct = false;
    {
        CZuWithholdValueTraces withhold;
        direct = AppendEncocoSplit(split, encFlags, octets);
    }
    if (direct) blob.assign(octets.begin(), octets.end());
    if (octets.capacity() > kKeptSplitOctets) std::vector<BYTE>().swap(octets);
    if (direct) return blob.size();
    return StoreBlob(
        blob, [&](CArchive& ar) { ZuSerializeEncocoSplit(ar, const_cast<CZuPCO::CEncocoSplit&>(split), encFlags); });
}

bool ZuLoadEncocoSplit(CZuPCO::CEncocoSplit& split, const BYTE* data, size_t length, DWORD encFlags)
{
    split.RemoveAll();
    if (length == 0) return true;
    return LoadBlob(data, length, "CEncocoSplit", false,
                    [&](CArchive& ar) { ZuSerializeEncocoSplit(ar, split, encFlags); });
}
