#include "stack/persist/ValueRecords.h"

#include "datatypes/datatypes.h"
#include "datatypes/encoding/DecodeDepth.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/trace/Trace.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

DWORD g_dwSerializeFlags = 0;
// Set while records that may hold secrets are read or written: traces then name no value.
thread_local bool t_withholdValues = false;

const char* Shown(const CString& text)
{
    return t_withholdValues ? "(withheld)" : text.GetString();
}

// The private copies of the by-handle form, by their opaque handles.
std::unordered_map<uint64_t, std::unique_ptr<CZuDV>>& HandedOut()
{
    static std::unordered_map<uint64_t, std::unique_ptr<CZuDV>> copies;
    return copies;
}

uint64_t NewHandle()
{
    for (;;) {
        uint64_t h = 0;
        if (getrandom(&h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) {
            static uint64_t counter = 0x9E3779B97F4A7C15ull;
            counter = counter * 6364136223846793005ull + 1442695040888963407ull;
            h = counter;
        }
        if (h != 0 && !HandedOut().count(h)) return h;
    }
}

[[noreturn]] void ThrowArchive(const CArchive& ar, int cause, const CString& pco = CString(),
                               const CString& type = CString())
{
    throw CZuArchiveException(cause, ar.m_strFileName, pco, type);
}

void CheckVersion(CArchive& ar, BYTE version, BYTE highest)
{
    if (version > highest) ThrowArchive(ar, CZuArchiveException::newerVersion);
}

CString PathText(const CZuValPath& p)
{
    return p.ToStr();
}

CZuValPath AbsPath(const CZuDV* v)
{
    CZuValPath p;
    CZuDVRef(v, 1).GetAbsPath(p);
    return p;
}

// The raw-data pseudo sub-values of a value tree: a value that holds raw data yields it and is
// not searched further.
void CollectRawData(const CZuDV* v, std::vector<CZuDV*>& out, int depth = 0)
{
    if (!v || depth > kZuMaxDecodeDepth) return;
    if (CZuDV* raw = v->GetRawData()) {
        out.push_back(raw);
        return;
    }
    const int32_t n = v->GetSubValCount();
    for (int32_t i = 0; i < n; ++i)
        CollectRawData(v->GetSubValAt(i), out, depth + 1);
}

// The marked sub-values (descriptor flag 0x8) in pre-order; a marked value's own sub-values are
// not searched.
void CollectMarked(const CZuDV* v, std::vector<CZuDV*>& out, int depth = 0)
{
    if (!v || depth > kZuMaxDecodeDepth) return;
    if (v->GetDTD()->GetFlags() & 0x8) {
        out.push_back(const_cast<CZuDV*>(v));
        return;
    }
    const int32_t n = v->GetSubValCount();
    for (int32_t i = 0; i < n; ++i)
        CollectMarked(v->GetSubValAt(i), out, depth + 1);
}

// A placeholder whose contained value is to be stored beside the encoding: a defined value of
// an Any type holding a value of one of its possible types.
CZuDV* PlaceholderContent(const CZuDV* raw)
{
    if (!(raw->GetFlags() & ZU_DV_DEFINED) || !raw->IsAnyKind()) return nullptr;
    const auto* any = static_cast<const CZuDVAny*>(raw);
    CZuDV* contained = any->GetContained();
    const CZuDTDAny* dtd = raw->GetDTD()->AsAny();
    if (!contained || !dtd || dtd->GetRegisteredIdx(contained->GetDTD()) < 0) return nullptr;
    return contained;
}

CString ErrorText(const CException& e)
{
    if (const auto* a = dynamic_cast<const CArchiveException*>(&e)) return ZuGetStackArchiveMessage(*a);
    return e.GetErrorMessage();
}

CString FirstErrorText(const CZuExceptions& errs)
{
    return errs.GetSize() ? errs[0]->GetErrorMessage() : CString();
}

void SortByPath(std::vector<std::pair<CString, CZuDV*>>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return std::strcmp(a.first.GetString(), b.first.GetString()) < 0;
    });
}

// Decodes bits into a value with a collector; the traces name the record's part.
void DecodeTraced(CZuDV* v, const CZuBitString& bits, DWORD encFlags, const char* what)
{
    CZuExceptions errs;
    int32_t pos = 0;
    try {
        v->Decode(bits, pos, &errs, encFlags);
    } catch (const CException& e) {
        ZuTrace("WARNING: SerializeDV(), %s, decoding failed: %s", what, Shown(ErrorText(e)));
        return;
    }
    if (errs.GetSize())
        ZuTrace("WARNING: SerializeDV(), %serrs.GetSize()=%d, err[0]=%s", what, static_cast<int>(errs.GetSize()),
                Shown(FirstErrorText(errs)));
    else if (pos != static_cast<int32_t>(bits.GetLengthInBits()))
        ZuTrace("WARNING: SerializeDV(), %spos(=%d) != bs.GetLengthInBits()(=%d)", what, pos,
                static_cast<int>(bits.GetLengthInBits()));
}

// Room of the direct writer's octets that is kept between records.
constexpr size_t kKeptGenericOctets = 64 * 1024;

void WriteValueRecord(const CZuDV* val, CArchive& ar, DWORD encFlags, const CZuDTD* type)
{
    if (!val) AfxThrowInvalidArgException();
    const DWORD opts = g_dwSerializeFlags;
    ar << kZuValueRecordVersion;
    if ((opts & ZU_SER_GENERIC_FORM) && (encFlags & ZU_ENC_METHOD_MASK) == 0) encFlags = (encFlags & ~7u) | 8u;
    const bool generic = (encFlags & ZU_ENC_METHOD_MASK) == ZU_ENC_GENERIC;

    uint64_t handle = 0;
    int32_t pid = 0;
    if (opts & ZU_SER_BY_HANDLE) {
        pid = static_cast<int32_t>(getpid());
        handle = NewHandle();
        HandedOut().emplace(handle, val->Clone(0, 1));
    }
    ar << pid << handle;

    if (!type) {
        if (generic) ar << int32_t{0};
        CZuGnrlzdPDUType ref(val->GetDTD());
        ZuSerializeGnrlzdPDUType(ar, ref, FALSE);
    }

    std::vector<std::pair<CString, CZuDV*>> placeholders;
    std::unique_ptr<CZuDV> copy;
    if (!generic) {
        std::vector<CZuDV*> raws;
        CollectRawData(val, raws);
        std::vector<std::pair<CString, CZuDV*>> sorted;
        for (CZuDV* r : raws)
            sorted.emplace_back(PathText(AbsPath(r)), r);
        SortByPath(sorted);
        for (auto& [text, raw] : sorted) {
            CZuDV* contained = PlaceholderContent(raw);
            if (!contained) continue;
            if (!copy) copy = val->Clone(0, 1);
            CZuValPath holderPath = AbsPath(raw);
            if (holderPath.GetSize()) holderPath.SetSize(holderPath.GetSize() - 1);
            CZuDV* holder = holderPath.GetSize() ? CZuDVRef(copy.get(), 1).FindByPathReadOnly(holderPath) : copy.get();
            if (holder && holder->GetRawData()) holder->SetPseudoSubVal(ZU_IDX_RAW_DATA, nullptr);
            placeholders.emplace_back(PathText(AbsPath(contained)), contained);
        }
    }

    if (generic) {
        // The kept octets of the direct writer: the bit count and the octets, as a root bit
        // string of them stores itself.
        static thread_local std::vector<BYTE> octets;
        octets.clear();
        bool direct = false;
        try {
            direct = ZuAppendGenericOctets(val, encFlags, octets);
        } catch (const CException& e) {
            ZuTrace("WARNING: SerializeDV, encoding failed: %s", Shown(ErrorText(e)));
            direct = true; // no bits, as after a failed Encode
        }
        if (direct) {
            ar.WriteCount(static_cast<ULONGLONG>(octets.size()) * 8);
            if (!octets.empty()) ar.Write(octets.data(), static_cast<UINT>(octets.size()));
            if (octets.capacity() > kKeptGenericOctets) std::vector<BYTE>().swap(octets);
            return;
        }
    }

    CZuBitString bits;
    try {
        (copy ? copy.get() : val)->Encode(bits, encFlags);
    } catch (const CException& e) {
        ZuTrace("WARNING: SerializeDV, encoding failed: %s", Shown(ErrorText(e)));
        bits = CZuBitString();
    }
    copy.reset();
    bits.Serialize(ar);
    if (generic) return;

    ar.WriteCount(placeholders.size());
    for (auto& [text, contained] : placeholders) {
        CZuValPath path = AbsPath(contained);
        ZuSerializeStringArray(ar, path);
        const bool primitive = contained->GetDTD()->IsPrimitive();
        ar << int32_t{primitive ? 1 : 0};
        if (primitive) {
            ar << contained->GetText();
        } else {
            CZuBitString cb;
            try {
                contained->Encode(cb, encFlags);
            } catch (const CException&) {
                cb = CZuBitString();
            }
            cb.Serialize(ar);
        }
    }

    std::vector<CZuDV*> marked;
    CollectMarked(val, marked);
    std::vector<std::pair<CString, CZuDV*>> parts;
    for (CZuDV* m : marked)
        parts.emplace_back(PathText(AbsPath(m)), m);
    SortByPath(parts);
    ar.WriteCount(parts.size());
    for (auto& [text, m] : parts) {
        CZuValPath path = AbsPath(m);
        ZuSerializeStringArray(ar, path);
        CZuBitString gb;
        try {
            m->Encode(gb, ZU_ENC_GENERIC);
        } catch (const CException&) {
            gb = CZuBitString();
        }
        gb.Serialize(ar);
    }
}

// Reads a count of list items and checks it against the bytes that remain (each item takes at
// least minBytes).
uint64_t ReadItemCount(CArchive& ar, uint64_t minBytes)
{
    const uint64_t n = ar.ReadCount();
    if (minBytes && n > ar.GetRemaining() / minBytes) AfxThrowArchiveException(CArchiveException::endOfFile);
    return n;
}

struct CPlaceholderItem
{
    CZuValPath path;
    bool text = false;
    CString str;
    CZuBitString bits;
};

void ReadValueRecord(std::unique_ptr<CZuDV>& slot, CArchive& ar, DWORD skipUnknown, DWORD encFlags,
                     const CZuDTD* givenType, DWORD creationFlags)
{
    slot.reset();
    BYTE version = 0;
    ar >> version;
    CheckVersion(ar, version, kZuValueRecordVersion);
    const DWORD opts = g_dwSerializeFlags;
    if ((opts & ZU_SER_GENERIC_FORM) && (encFlags & ZU_ENC_METHOD_MASK) == 0) encFlags = (encFlags & ~7u) | 8u;
    const bool generic = (encFlags & ZU_ENC_METHOD_MASK) == ZU_ENC_GENERIC;
    int32_t pid = 0;
    uint64_t handle = 0;
    ar >> pid;
    if (version >= 7) {
        ar >> handle;
    } else {
        uint32_t h32 = 0;
        ar >> h32;
        handle = h32;
    }
    const bool maySkip = (skipUnknown & 1) && version >= 6;

    const CZuDTD* type = givenType;
    bool skipped = false;
    if (!type) {
        int32_t number = 0;
        if (generic) ar >> number;
        if (number != 0) {
            if (!maySkip) ThrowArchive(ar, CZuArchiveException::obsoleteFormat);
            ZuTrace("WARNING: SerializeDV, skipped unknown type: %s", "type number");
            skipped = true;
        } else {
            try {
                CZuGnrlzdPDUType ref;
                ZuSerializeGnrlzdPDUType(ar, ref, FALSE);
                type = ref.GetDTD();
            } catch (const CZuArchiveException& e) {
                if (!maySkip || (e.m_cause != CZuArchiveException::obsoleteFormat && e.m_cause != ZU_ARCH_UNKNOWN_PCO))
                    throw;
                ZuTrace("WARNING: SerializeDV, skipped unknown type: %s", ZuGetStackArchiveMessage(e).GetString());
                skipped = true;
            }
            if (!type && !skipped) {
                if (!maySkip) ThrowArchive(ar, CZuArchiveException::obsoleteFormat);
                ZuTrace("WARNING: SerializeDV, skipped unknown type: %s", "whole PCO");
                skipped = true;
            }
        }
    }

    CZuBitString bits;
    bits.Serialize(ar);

    std::unique_ptr<CZuDV> fresh;
    bool byHandle = false;
    if (!skipped && (opts & ZU_SER_BY_HANDLE) && pid == static_cast<int32_t>(getpid()) && handle != 0) {
        auto it = HandedOut().find(handle);
        if (it != HandedOut().end()) {
            slot = it->second->Clone(0, 1);
            byHandle = true;
        }
    }
    if (!byHandle && type) {
        fresh = type->CreateDV(0, nullptr, -1);
        DecodeTraced(fresh.get(), bits, encFlags, "");
    }
    if (generic) {
        if (fresh) slot = fresh->Clone(creationFlags, 1);
        return;
    }

    // Placeholders.
    std::vector<CPlaceholderItem> items;
    if (version >= 2) {
        const uint64_t n = ReadItemCount(ar, 3);
        for (uint64_t i = 0; i < n; ++i) {
            CPlaceholderItem item;
            ZuSerializeStringArray(ar, item.path);
            if (version <= 2) {
                CString name;
                ar >> name;
                item.path.Add(CString("[raw data]"));
                item.path.Add(name);
            }
            int32_t kind = -1;
            if (version >= 6) ar >> kind;
            if (kind < 0) {
                CZuDV* at = fresh ? CZuDVRef(fresh.get(), 1).FindByPathReadOnly(item.path) : nullptr;
                kind = at && at->GetDTD()->IsPrimitive() ? 1 : 0;
            }
            item.text = kind != 0;
            if (item.text)
                ar >> item.str;
            else
                item.bits.Serialize(ar);
            items.push_back(std::move(item));
        }
    }
    for (const CPlaceholderItem& item : items) {
        if (!fresh) break;
        const CString pathText = PathText(item.path);
        CZuDV* found = nullptr;
        try {
            found = CZuDVRef(fresh.get(), 0).FindByPath(item.path);
        } catch (const CException&) {
            found = nullptr;
        }
        if (!found) {
            ZuTrace("WARNING: SerializeDV(), !phAnyVal, phPaths[i]=%s", pathText.GetString());
            continue;
        }
        CZuDV* owner = found->GetParent();
        const CZuDTDAny* any = owner ? owner->GetDTD()->AsAny() : nullptr;
        if (!any) {
            ZuTrace("WARNING: SerializeDV(), !phOw, phPaths[i]=%s", pathText.GetString());
            continue;
        }
        if (any->GetRegisteredIdx(found->GetDTD()) < 0) {
            ZuTrace("WARNING: SerializeDV(), !GetPossibleValueTypes().Find(), phPaths[i]=%s", pathText.GetString());
            continue;
        }
        if (item.text) {
            CString error;
            if (!found->SetValueFromText(item.str.GetString(), &error, TRUE))
                ZuTrace("WARNING: SerializeDV(), phBSs[i], !SafeFromStr(), %s", Shown(error));
        } else {
            DecodeTraced(found, item.bits, encFlags, "phBSs[i], ");
        }
    }

    // Custom serialized parts.
    if (version >= 5) {
        const uint64_t n = ReadItemCount(ar, 4);
        const DWORD partFlags = version >= 8 ? ZU_ENC_GENERIC : 2;
        for (uint64_t i = 0; i < n; ++i) {
            CZuValPath path;
            ZuSerializeStringArray(ar, path);
            CZuBitString pb;
            pb.Serialize(ar);
            if (!fresh) continue;
            CZuDV* found = nullptr;
            try {
                found = CZuDVRef(fresh.get(), 0).FindByPath(path);
            } catch (const CException&) {
                found = nullptr;
            }
            if (!found) {
                ZuTrace("WARNING: SerializeDV(), !extVal, path=%s, bs=%s", PathText(path).GetString(),
                        Shown(pb.Format(true, true)));
                continue;
            }
            DecodeTraced(found, pb, partFlags, "custom serialized parts, ");
        }
    }
    if (fresh && !byHandle) slot = fresh->Clone(creationFlags, 1);
}

} // namespace

CZuWithholdValueTraces::CZuWithholdValueTraces() : m_saved(t_withholdValues)
{
    t_withholdValues = true;
}

CZuWithholdValueTraces::~CZuWithholdValueTraces()
{
    t_withholdValues = m_saved;
}

void ZuSkipValueRecord(CArchive& ar, DWORD encFlags)
{
    BYTE version = 0;
    ar >> version;
    CheckVersion(ar, version, kZuValueRecordVersion);
    if ((g_dwSerializeFlags & ZU_SER_GENERIC_FORM) && (encFlags & ZU_ENC_METHOD_MASK) == 0)
        encFlags = (encFlags & ~7u) | 8u;
    const bool generic = (encFlags & ZU_ENC_METHOD_MASK) == ZU_ENC_GENERIC;
    int32_t pid = 0;
    ar >> pid;
    if (version >= 7) {
        uint64_t h = 0;
        ar >> h;
    } else {
        uint32_t h = 0;
        ar >> h;
    }
    CZuBitString bits;
    bits.Serialize(ar);
    if (generic) return;
    if (version >= 2) {
        // Older placeholder items tell their form only through the value's type.
        if (version < 6) ThrowArchive(ar, CZuArchiveException::obsoleteFormat);
        const uint64_t n = ReadItemCount(ar, 7);
        for (uint64_t i = 0; i < n; ++i) {
            CArrayEx<CString> path;
            ZuSerializeStringArray(ar, path);
            int32_t kind = 0;
            ar >> kind;
            if (kind) {
                CString text;
                ar >> text;
            } else {
                CZuBitString b;
                b.Serialize(ar);
            }
        }
    }
    if (version >= 5) {
        const uint64_t n = ReadItemCount(ar, 4);
        for (uint64_t i = 0; i < n; ++i) {
            CArrayEx<CString> path;
            ZuSerializeStringArray(ar, path);
            CZuBitString b;
            b.Serialize(ar);
        }
    }
}

DWORD ZuGetSerializeFlags()
{
    return g_dwSerializeFlags;
}

void ZuSetSerializeFlags(DWORD& saved, DWORD flags)
{
    saved = g_dwSerializeFlags;
    g_dwSerializeFlags = flags;
}

void ZuRestoreSerializeFlags(DWORD saved)
{
    g_dwSerializeFlags = saved;
}

size_t ZuGetHandedOutCopyCount()
{
    return HandedOut().size();
}

void ZuReleaseHandedOutCopies()
{
    HandedOut().clear();
}

CString ZuGetStackArchiveMessage(const CArchiveException& e)
{
    const auto* z = dynamic_cast<const CZuArchiveException*>(&e);
    CString text;
    if (z && e.m_cause == ZU_ARCH_UNKNOWN_PCO) {
        text.Format("\"%s\" file can't be opened due to lack of support for '%s' protocol (PCO) in this product.",
                    e.m_strFileName.GetString(), z->m_strPcoName.GetString());
        return text;
    }
    if (e.m_cause == ZU_ARCH_EMPTY_ARRAY_EXPECTED) return CString("empty array expected.");
    return e.GetErrorMessage();
}

void ZuAppendArchiveCount(std::vector<BYTE>& out, ULONGLONG count)
{
    BYTE b[14];
    size_t n = 0;
    const auto le = [&](uint64_t v, int octets) {
        for (int i = 0; i < octets; ++i)
            b[n++] = static_cast<BYTE>(v >> (8 * i));
    };
    if (count <= 65534) {
        le(count, 2);
    } else if (count <= 4294967294ull) {
        le(0xFFFF, 2);
        le(count, 4);
    } else {
        le(0xFFFF, 2);
        le(0xFFFFFFFF, 4);
        le(count, 8);
    }
    out.insert(out.end(), b, b + n);
}

void ZuAppendArchiveText(std::vector<BYTE>& out, const char* text)
{
    const size_t n = std::strlen(text);
    if (n <= 254) {
        out.push_back(static_cast<BYTE>(n));
    } else if (n == 0xFFFE) {
        // FF FE FF marks a wide string: this length takes the 32-bit form.
        const BYTE b[] = {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00};
        out.insert(out.end(), b, b + sizeof b);
    } else {
        out.push_back(0xFF);
        ZuAppendArchiveCount(out, n);
    }
    out.insert(out.end(), text, text + n);
}

bool ZuAppendGenericValueRecord(const CZuDV* val, DWORD encFlags, std::vector<BYTE>& out)
{
    const DWORD opts = g_dwSerializeFlags;
    if (!val || (opts & ZU_SER_BY_HANDLE)) return false;
    if ((opts & ZU_SER_GENERIC_FORM) && (encFlags & ZU_ENC_METHOD_MASK) == 0) encFlags = (encFlags & ~7u) | 8u;
    if ((encFlags & ZU_ENC_METHOD_MASK) != ZU_ENC_GENERIC) return false;
    // The version, a zero process id and handle, and a two-octet bit count filled in below.
    const size_t start = out.size();
    out.resize(start + 15);
    BYTE* head = out.data() + start;
    std::memset(head, 0, 15);
    head[0] = kZuValueRecordVersion;
    bool direct = false;
    try {
        direct = ZuAppendGenericOctets(val, encFlags, out);
    } catch (const CException&) {
        // The archive writer encodes the value again and traces the error.
        direct = false;
    }
    if (!direct) {
        out.resize(start);
        return false;
    }
    // At most UINT_MAX / 8 octets: the count takes its two- or six-octet form.
    const uint64_t bits = static_cast<uint64_t>(out.size() - start - 15) * 8;
    if (bits <= 65534) {
        out[start + 13] = static_cast<BYTE>(bits);
        out[start + 14] = static_cast<BYTE>(bits >> 8);
    } else {
        const BYTE n32[] = {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits >> 16),
                            static_cast<BYTE>(bits >> 24)};
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(start + 15), n32, n32 + 4);
        out[start + 13] = 0xFF;
        out[start + 14] = 0xFF;
    }
    return true;
}

void SerializeDV(std::unique_ptr<CZuDV>& slot, CArchive& ar, DWORD skipUnknown, DWORD encFlags, const CZuDTD* type,
                 DWORD creationFlags)
{
    if (ar.IsStoring())
        WriteValueRecord(slot.get(), ar, encFlags, type);
    else
        ReadValueRecord(slot, ar, skipUnknown, encFlags, type, creationFlags);
}

CString ZuApplyLegacyPCOName(const CString& stored)
{
    const bool naming = ZuIsLowercaseTextStyle() != FALSE;
    CString id = stored;
    if (id == "ISUP Germany") id = "T-ISUP";
    if (id == "CIFS") id = "SMB1";
    if (id == "Ethernet L1") id = "Ethernet Control";
    if (id == "NETBIOS") id = naming ? "NBSS" : "NetBIOS Session Service";
    if (naming && id == "NetBIOS Session Service") id = "NBSS";
    if (id == "MODBUS Reponse") id = "MODBUS Response";
    if (naming && id == "LTE S1AP Service") id = "S1AP Service";
    if (naming && (id == "TCAP/MAP R7" || id == "TCAP/MAP R9")) id = "TCAP/MAP R17";
    return id;
}

namespace {

// Looks a stored PCO identifier up after the legacy renames; cause 258 when the registry lacks it.
const CZuPCO* ResolvePCO(CArchive& ar, const CString& stored, BOOL allowEmpty)
{
    const CString id = ZuApplyLegacyPCOName(stored);
    if (id.IsEmpty() && allowEmpty) return nullptr;
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    const CZuPCO* pco = reg && !id.IsEmpty() ? reg->FindPCO(id.GetString()) : nullptr;
    if (!pco) ThrowArchive(ar, ZU_ARCH_UNKNOWN_PCO, id);
    return pco;
}

} // namespace

void ZuSerializePCORef(CArchive& ar, const CZuPCO*& pco, BOOL allowEmpty)
{
    if (ar.IsStoring()) {
        ar << (pco ? CString(pco->GetIdText()) : CString());
        return;
    }
    CString id;
    ar >> id;
    pco = nullptr;
    pco = ResolvePCO(ar, id, allowEmpty);
}

void ZuSerializeGnrlzdPDUType(CArchive& ar, CZuGnrlzdPDUType& type, BOOL allowEmpty)
{
    if (ar.IsStoring()) {
        ar << kZuPlainRecordVersion;
        const CZuPCO* pco = type.GetPCO();
        ZuSerializePCORef(ar, pco, TRUE);
        const CZuPCO::CRegisteredType* rt = type.GetRegisteredType();
        const CZuIdentified* held = rt ? rt->GetIdentified() : nullptr;
        ar << (rt ? CString(held ? held->GetIdText() : rt->GetIdText()) : CString());
        return;
    }
    BYTE version = 0;
    ar >> version;
    CheckVersion(ar, version, kZuPlainRecordVersion);
    // The whole record is read before it is resolved, so a failed lookup leaves the stream at
    // the record's end.
    CString pcoText, typeId;
    ar >> pcoText >> typeId;
    const CZuPCO* pco = ResolvePCO(ar, pcoText, allowEmpty);
    if (typeId.IsEmpty()) {
        type = pco ? CZuGnrlzdPDUType(pco) : CZuGnrlzdPDUType();
        return;
    }
    if (!pco) {
        type = CZuGnrlzdPDUType();
        return;
    }
    const CString pcoId = pco->GetIdText();
    if (pcoId.CompareNoCase("Ethernet Control") == 0 && typeId == "Frame")
        typeId = "Data Request";
    else if (pcoId.CompareNoCase("NetBIOS Session Service") == 0 && typeId == "NetBIOS Session Header")
        typeId = "SESSION MESSAGE";
    else if (pcoId.CompareNoCase("JSON") == 0 && typeId == "Message")
        typeId = "Value";
    const CZuPCO::CRegisteredType* rt = pco->FindRegisteredType(typeId.GetString());
    if (!rt) ThrowArchive(ar, CZuArchiveException::obsoleteFormat, pcoId, typeId);
    if (CZuDataTypeRegistry* reg = ZuGetCurrentRegistry())
        if (const CZuPCO::CRegisteredType* mapped = reg->FindRegisteredType(rt->GetType())) rt = mapped;
    type = CZuGnrlzdPDUType(rt);
}

void ZuAppendPCOAsType(std::vector<BYTE>& out, const CZuPCO* pco)
{
    // The version, the PCO's identifier and no registered type, as ZuSerializeGnrlzdPDUType
    // stores a reference naming a whole PCO.
    out.push_back(kZuPlainRecordVersion);
    ZuAppendArchiveText(out, pco ? pco->GetIdText() : "");
    out.push_back(0);
}

void ZuWritePCOAsType(CArchive& ar, const CZuPCO* pco)
{
    CZuGnrlzdPDUType t(pco);
    ZuSerializeGnrlzdPDUType(ar, t, FALSE);
}

CZuPCO* ZuReadPCOAsType(CArchive& ar)
{
    CZuGnrlzdPDUType t;
    ZuSerializeGnrlzdPDUType(ar, t, FALSE);
    if (t.IsEmpty()) ThrowArchive(ar, CZuArchiveException::obsoleteFormat);
    return t.GetPCO();
}

void ZuSerializeStringArray(CArchive& ar, CArrayEx<CString>& names)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(names.GetSize()));
        for (int64_t i = 0; i < names.GetSize(); ++i)
            ar << names[i];
        return;
    }
    // Every text takes at least its one length byte.
    const uint64_t n = ReadItemCount(ar, 1);
    if (n < 1000) {
        names.SetSize(static_cast<int64_t>(n));
        for (uint64_t i = 0; i < n; ++i)
            ar >> names[static_cast<int64_t>(i)];
    } else {
        names.RemoveAll();
        for (uint64_t i = 0; i < n; ++i) {
            CString s;
            ar >> s;
            names.Add(s);
        }
    }
}

namespace {

void SerializeNode(CZuObjectPDUTree& tree, CZuPDUNode& node, CArchive& ar, DWORD skipUnknown, BOOL dropUnknown,
                   DWORD encFlags, int depth)
{
    if (depth > kZuMaxDecodeDepth) AfxThrowArchiveException(CArchiveException::badIndex);
    if (ar.IsStoring()) {
        if (!node.GetValue()) {
            // No stored form: the writer keeps the stream readable with an empty value record of
            // an unknown type and no children, which a drop-unknown reader drops.
            ZuTrace("WARNING: CZuObjectPDUTree::Serialize(), !t.GetData()");
            ar << kZuValueRecordVersion << int32_t{0} << uint64_t{0};
            if ((encFlags & ZU_ENC_METHOD_MASK) == ZU_ENC_GENERIC ||
                ((g_dwSerializeFlags & ZU_SER_GENERIC_FORM) && (encFlags & ZU_ENC_METHOD_MASK) == 0)) {
                ar << int32_t{0};
                CZuGnrlzdPDUType none;
                ZuSerializeGnrlzdPDUType(ar, none, FALSE);
                CZuBitString().Serialize(ar);
            } else {
                CZuGnrlzdPDUType none;
                ZuSerializeGnrlzdPDUType(ar, none, FALSE);
                CZuBitString().Serialize(ar);
                ar.WriteCount(0);
                ar.WriteCount(0);
            }
            ar.WriteCount(0);
            return;
        }
        std::unique_ptr<CZuDV> slot(node.GetValue());
        try {
            SerializeDV(slot, ar, 0, encFlags, nullptr, tree.GetCreationFlags());
        } catch (...) {
            (void)slot.release();
            throw;
        }
        (void)slot.release();
        ar.WriteCount(static_cast<ULONGLONG>(node.GetChildCount()));
        for (int64_t i = 0; i < node.GetChildCount(); ++i)
            SerializeNode(tree, *node.GetChild(i), ar, 0, dropUnknown, encFlags, depth + 1);
        return;
    }
    std::unique_ptr<CZuDV> slot;
    SerializeDV(slot, ar, skipUnknown, encFlags, nullptr, tree.GetCreationFlags());
    node.SetValue(slot.release());
    // Every child node takes at least its value record's 13 bytes.
    const uint64_t n = ReadItemCount(ar, 13);
    for (uint64_t i = 0; i < n; ++i) {
        auto* child = new CZuPDUNode(nullptr);
        const int64_t at = node.InsertChild(child);
        SerializeNode(tree, *child, ar, dropUnknown ? 1 : 0, dropUnknown, encFlags, depth + 1);
        if (dropUnknown && !child->GetValue()) {
            // Values below a dropped node belong to the tree until it lets them go.
            std::vector<CZuDV*> vals;
            std::vector<CZuPDUNode*> stack{child};
            while (!stack.empty()) {
                CZuPDUNode* s = stack.back();
                stack.pop_back();
                if (s->GetValue()) vals.push_back(s->GetValue());
                for (int64_t k = 0; k < s->GetChildCount(); ++k)
                    stack.push_back(s->GetChild(k));
            }
            delete node.RemoveChildAt(at);
            for (CZuDV* v : vals)
                delete v;
        }
    }
}

} // namespace

void ZuSerializePDUTree(CZuObjectPDUTree& tree, CArchive& ar, BOOL dropUnknown, DWORD encFlags)
{
    if (ar.IsStoring()) {
        ar << kZuPDUTreeRecordVersion;
        const int32_t empty = tree.IsEmptyTree() ? 1 : 0;
        ar << empty;
        if (empty) return;
        SerializeNode(tree, tree, ar, 0, dropUnknown, encFlags, 0);
        return;
    }
    BYTE version = 0;
    ar >> version;
    CheckVersion(ar, version, kZuPDUTreeRecordVersion);
    tree.FreePDUTreeValues();
    if (version >= 2) {
        int32_t empty = 0;
        ar >> empty;
        if (empty != 0) return;
    }
    SerializeNode(tree, tree, ar, 0, dropUnknown, encFlags, 0);
}

void ZuSerializeDVs(CZuObjectDVs& dvs, CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kZuPlainRecordVersion;
        ar.WriteCount(static_cast<ULONGLONG>(dvs.GetSize()));
        for (int64_t i = 0; i < dvs.GetSize(); ++i) {
            std::unique_ptr<CZuDV> slot(dvs[i]);
            try {
                SerializeDV(slot, ar, 0, 0, nullptr, 16);
            } catch (...) {
                (void)slot.release();
                throw;
            }
            (void)slot.release();
        }
        return;
    }
    BYTE version = 0;
    ar >> version;
    CheckVersion(ar, version, kZuPlainRecordVersion);
    for (CZuDV* v : dvs)
        delete v;
    dvs.RemoveAll();
    // Every element takes at least 13 bytes; places are added as they are read.
    const uint64_t n = ReadItemCount(ar, 13);
    for (uint64_t i = 0; i < n; ++i) {
        std::unique_ptr<CZuDV> slot;
        SerializeDV(slot, ar, 0, 0, nullptr, 16);
        dvs.Add(slot.release());
    }
}

void ZuSerializeRegTypeConds(CZuDCRegTypeAndSubValConds& dc, CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kZuPlainRecordVersion;
        CZuGnrlzdPDUType t = dc.GetType();
        ZuSerializeGnrlzdPDUType(ar, t, FALSE);
        ar.WriteCount(static_cast<ULONGLONG>(dc.GetSize()));
        for (int64_t i = 0; i < dc.GetSize(); ++i) {
            ar << kZuPlainRecordVersion;
            ZuSerializeStringArray(ar, dc[i].path);
            ar << dc[i].text;
        }
        return;
    }
    BYTE version = 0;
    ar >> version;
    CheckVersion(ar, version, kZuPlainRecordVersion);
    CZuGnrlzdPDUType t;
    ZuSerializeGnrlzdPDUType(ar, t, FALSE);
    dc.SetType(t);
    // A condition takes at least its version byte, an empty path and an empty text.
    const uint64_t n = ReadItemCount(ar, 4);
    auto readCond = [&](CZuDCSubValCond& c) {
        BYTE cv = 0;
        ar >> cv;
        CheckVersion(ar, cv, kZuPlainRecordVersion);
        ZuSerializeStringArray(ar, c.path);
        ar >> c.text;
    };
    if (n < 1000) {
        dc.SetSize(static_cast<int64_t>(n));
        for (uint64_t i = 0; i < n; ++i)
            readCond(dc[static_cast<int64_t>(i)]);
    } else {
        dc.RemoveAll();
        for (uint64_t i = 0; i < n; ++i) {
            CZuDCSubValCond c;
            readCond(c);
            dc.Add(c);
        }
    }
}
