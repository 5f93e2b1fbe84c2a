#include "decoding_settings/trace/StockMsg.h"

#include "foundation/errors/ArchiveException.h"
#include "foundation/system/TickCount.h"
#include "platform/File.h"
#include "platform/ReadGuards.h"
#include "stack/capture/DecodedMessage.h"
#include "stack/capture/StoredState.h"

#include <algorithm>
#include <cassert>

namespace {

void Put(std::vector<BYTE>& out, const void* data, size_t n)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    out.insert(out.end(), p, p + n);
}

void Put32(std::vector<BYTE>& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i)));
}

// A bounded reader over the bytes of a flat record.
class CReader
{
public:
    CReader(const BYTE* data, size_t length) : m_Data(data), m_Length(length) {}
    bool Bytes(void* out, size_t n)
    {
        if (n > m_Length - m_Pos) return false;
        if (n) std::memcpy(out, m_Data + m_Pos, n);
        m_Pos += n;
        return true;
    }
    bool Vector(std::vector<BYTE>& out, size_t n)
    {
        if (n > m_Length - m_Pos) return false;
        out.assign(m_Data + m_Pos, m_Data + m_Pos + n);
        m_Pos += n;
        return true;
    }
    template <typename T> bool Int(T& v)
    {
        BYTE b[sizeof(T)];
        if (!Bytes(b, sizeof b)) return false;
        std::make_unsigned_t<T> u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(b[i]) << (8 * i));
        v = static_cast<T>(u);
        return true;
    }
    bool Address(CSockAddr& a)
    {
        if (m_Length - m_Pos < 2) return false;
        const BYTE flags = m_Data[m_Pos + 1];
        size_t need = 2;
        if (flags) need += ((flags & 0x40) ? 16 : 4) + ((flags & 0x20) ? 2 : 0);
        if (need > m_Length - m_Pos) return false;
        BYTE buf[24] = {};
        std::memcpy(buf, m_Data + m_Pos, need);
        a.FromBytes(buf);
        m_Pos += need;
        return true;
    }
    // A snapshot: its length (0 or -1 none, -2 left out) and bytes.
    bool Snapshot(std::vector<BYTE>& out, bool& present, bool& omitted)
    {
        int32_t n = 0;
        if (!Int(n)) return false;
        out.clear();
        present = n >= 0;
        omitted = n == -2;
        if (n < -2) return false;
        return n <= 0 || Vector(out, static_cast<size_t>(n));
    }
    size_t Pos() const { return m_Pos; }

private:
    const BYTE* m_Data;
    size_t m_Length;
    size_t m_Pos = 0;
};

template <class MAP, class VALUE_OUT, class VALUE_IN>
void SerializeMap(MAP& map, CArchive& ar, VALUE_OUT out, VALUE_IN in)
{
    if (ar.IsStoring()) {
        ar << static_cast<BYTE>(1);
        ar.WriteCount(static_cast<ULONGLONG>(map.GetCount()));
        POSITION pos = map.GetStartPosition();
        while (pos) {
            const auto* a = map.PGetNextAssoc(pos);
            ar << a->key.nIdx << a->key.nSubIdx;
            out(ar, a->value);
        }
        return;
    }
    BYTE version = 0;
    ar >> version;
    if (version > 1) throw CZuArchiveException(CZuArchiveException::newerVersion, ar.GetFile()->GetFilePath());
    map.RemoveAll();
    const ULONGLONG count = ar.ReadCount();
    ZuEnsureRemaining(ar, count, 9);
    for (ULONGLONG i = 0; i < count; ++i) {
        CZuSubPDUIdx key;
        ar >> key.nIdx >> key.nSubIdx;
        in(ar, map[key]);
    }
}

template <class MAP, class F> std::vector<BYTE> MapToBytes(MAP& map, F serialize)
{
    if (map.GetCount() == 0) return {};
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        serialize(map, ar);
        ar.Close();
    }
    return file.GetData();
}

template <class MAP, class F> void MapFromBytes(MAP& map, const BYTE* bytes, size_t length, F serialize)
{
    map.RemoveAll();
    if (length == 0) return;
    CMemFile file(bytes, length);
    CArchive ar(&file, CArchive::load);
    ZuReadOutsideBytes(nullptr, [&] { serialize(map, ar); });
}

} // namespace

void SerializeSubPduValues(CZuSubPduValues& map, CArchive& ar)
{
    SerializeMap(
        map, ar, [](CArchive& a, uint32_t v) { a << v; }, [](CArchive& a, uint32_t& v) { a >> v; });
}

void SerializeApSelectors(CZuApSelectors& map, CArchive& ar)
{
    SerializeMap(
        map, ar,
        [](CArchive& a, const ITUAPSelector_Data& v) {
            a << static_cast<BYTE>(1) << static_cast<BYTE>(v.m_Selector) << v.m_Byte;
        },
        [](CArchive& a, ITUAPSelector_Data& v) {
            BYTE version = 0, selector = 0;
            a >> version;
            if (version > 1) throw CZuArchiveException(CZuArchiveException::newerVersion, a.GetFile()->GetFilePath());
            a >> selector >> v.m_Byte;
            v.m_Selector = selector;
        });
}

std::vector<BYTE> SubPduValuesToBytes(CZuSubPduValues& map)
{
    return MapToBytes(map, SerializeSubPduValues);
}

std::vector<BYTE> ApSelectorsToBytes(CZuApSelectors& map)
{
    return MapToBytes(map, SerializeApSelectors);
}

void SubPduValuesFromBytes(CZuSubPduValues& map, const BYTE* bytes, size_t length)
{
    MapFromBytes(map, bytes, length, SerializeSubPduValues);
}

void ApSelectorsFromBytes(CZuApSelectors& map, const BYTE* bytes, size_t length)
{
    MapFromBytes(map, bytes, length, SerializeApSelectors);
}

namespace {

// The forms of empty maps, made once.
const std::vector<BYTE>& NoApSelectorsBytes()
{
    static const std::vector<BYTE> bytes = [] {
        CZuApSelectors none;
        return ApSelectorsToBytes(none);
    }();
    return bytes;
}

const std::vector<BYTE>& NoSubPduValuesBytes()
{
    static const std::vector<BYTE> bytes = [] {
        CZuSubPduValues none;
        return SubPduValuesToBytes(none);
    }();
    return bytes;
}

} // namespace

// ---- stock_msg ----

stock_msg::stock_msg() : m_CreationTicks(ZuGetTickCount())
{
    std::memset(m_Header, 0, sizeof m_Header);
    m_Header[0] = 255;
    m_Header[1] = 255;
    std::memset(m_Header + 2, 0xFF, 4);
    std::memset(m_Header + 14, 0xFF, 16);
    m_Header[31] = kFlatVersion;
    Set32(42, 0x7FFFFFFF);
    std::memset(m_Header + 48, 0xFF, 104);
    std::memset(m_Header + 153, 0xFF, 16);
}

stock_msg::CExtras& stock_msg::Extras()
{
    if (!m_Extras) m_Extras = std::make_unique<CExtras>();
    return *m_Extras;
}

const stock_msg::CExtras& stock_msg::GetExtras() const
{
    static const CExtras kNone;
    return m_Extras ? *m_Extras : kNone;
}

void stock_msg::ClearRows()
{
    m_Rows.reset();
}

stock_msg::~stock_msg()
{
    if (!m_HoldsCalls) return;
    for (int64_t i = 0; i < m_Calls.GetSize(); ++i)
        stock_call::Release(m_Calls[i]);
}

int32_t stock_msg::Release(stock_msg* msg)
{
    if (!msg) return 0;
    if (--msg->m_RefCount > 0) return msg->m_RefCount;
    delete msg;
    return 0;
}

stock_msg* stock_msg::MakeCallMarker(const stock_call& call, bool end)
{
    auto marker = std::make_unique<stock_msg>();
    BuildSummaryMessage(*marker, call, end ? 1 : 0);
    marker->m_Header[0] = 100;
    return marker.release();
}

void BuildSummaryMessage(stock_msg& target, const stock_call& source, int32_t code)
{
    std::memcpy(target.m_Header, source.m_Header, sizeof target.m_Header);
    std::vector<BYTE> data(source.m_CallData, source.m_CallData + stock_call::kCallDataSize);
    const std::vector<BYTE> info = source.InfoBytes(256);
    data.insert(data.end(), info.begin(), info.end());
    target.SetRaw(data.data(), static_cast<int>(data.size()), true);
    target.AddCode(code);
    target.m_Header[1] = 255;
}

void stock_msg::SetSummary(const CString& text)
{
    m_Summary = text;
    m_SummaryLength = text.GetLength();
}

CViewList& stock_msg::Rows()
{
    if (!m_Rows) m_Rows = std::make_unique<CViewList>(10);
    return *m_Rows;
}

int32_t stock_msg::Get32(int offset) const
{
    return static_cast<int32_t>(
        static_cast<uint32_t>(m_Header[offset]) | static_cast<uint32_t>(m_Header[offset + 1]) << 8 |
        static_cast<uint32_t>(m_Header[offset + 2]) << 16 | static_cast<uint32_t>(m_Header[offset + 3]) << 24);
}

void stock_msg::Set32(int offset, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_Header[offset + i] = static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i));
}

int32_t stock_msg::FindCodeByMask(const int32_t* values, int32_t mask) const
{
    if (!values) return -1;
    for (int i = 0; i < kCodeCount && m_Codes[i] != -1; ++i)
        for (const int32_t* v = values; *v != -1; ++v)
            if ((m_Codes[i] & mask) == *v) return m_Codes[i];
    return -1;
}

int32_t stock_msg::FindAnyCode(int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5) const
{
    const int32_t all[] = {v1, v2, v3, v4, v5};
    int n = 0;
    while (n < 5 && all[n] != -1)
        ++n;
    for (int i = 0; i < kCodeCount && m_Codes[i] != -1; ++i)
        for (int k = 0; k < n; ++k)
            if (m_Codes[i] == all[k]) return m_Codes[i];
    return -1;
}

int stock_msg::CodeCount() const
{
    int n = 0;
    while (n < kCodeCount && m_Codes[n] != -1)
        ++n;
    return n;
}

bool stock_msg::AddCode(int32_t code)
{
    if (code == -1 || FindCode(code)) return false;
    for (int i = 0; i < kCodeCount; ++i)
        if (m_Codes[i] == -1) {
            m_Codes.Set(i, code);
            return true;
        }
    return false;
}

bool stock_msg::AppendCodes(const int32_t* codes, int count)
{
    int slot = CodeCount();
    bool copied = false;
    for (int i = 0; i < count && slot < kCodeCount; ++i, ++slot) {
        if (codes[i] == -1) continue;
        m_Codes.Set(slot, codes[i]);
        copied = true;
    }
    return copied;
}

void stock_msg::ClearCodes()
{
    m_Codes.Clear();
}

void stock_msg::AddCall(stock_call* call)
{
    for (int64_t i = 0; i < m_Calls.GetSize(); ++i)
        if (m_Calls[i] == call) return;
    m_Calls.Add(call);
    if (m_HoldsCalls && call) call->AddRef();
}

void stock_msg::SetCall(stock_call* call)
{
    if (m_HoldsCalls && call) call->AddRef();
    if (m_Calls.GetSize() == 0) {
        m_Calls.Add(call);
    } else if (m_Calls.GetSize() == 1) {
        if (m_HoldsCalls) stock_call::Release(m_Calls[0]);
        m_Calls[0] = call;
    } else if (m_HoldsCalls && call) {
        stock_call::Release(call);
    }
}

bool stock_msg::SetRaw(const BYTE* bytes, int length, bool keepHeader)
{
    if (length < 0 || length > 0xFFFF) return false;
    const int old = static_cast<int>(m_Raw.size());
    if (m_HeaderLength >= 0 && m_HeaderLength < old && !m_Raw.empty() && !keepHeader) {
        const int64_t total = static_cast<int64_t>(length) + old - m_HeaderLength;
        if (total > 0xFFFF) return false;
        std::vector<BYTE> raw(bytes, bytes + length);
        raw.insert(raw.end(), m_Raw.begin() + m_HeaderLength, m_Raw.end());
        m_Raw.swap(raw);
        m_HeaderLength = length;
    } else {
        if (m_HeaderLength >= 0 && !keepHeader) m_HeaderLength += length - old;
        m_Raw.assign(bytes, bytes + length);
    }
    m_Header[32] = static_cast<BYTE>(m_Raw.size() & 0xFF);
    m_Header[33] = static_cast<BYTE>(m_Raw.size() >> 8);
    return true;
}

void stock_msg::RebuildCallIndex()
{
    if (GetMessageNumber() == -1) return;
    if (!m_Extras && m_Calls.GetSize() == 0) return;
    CExtras& extras = Extras();
    extras.m_CallIndexOfSubPdu.RemoveAll();
    for (int64_t i = 0; i < m_Calls.GetSize(); ++i) {
        if (!m_Calls[i]) continue;
        const uint32_t id = static_cast<uint32_t>(m_Calls[i]->GetId());
        POSITION pos = extras.m_CallOfSubPdu.GetStartPosition();
        while (pos) {
            const auto* a = extras.m_CallOfSubPdu.PGetNextAssoc(pos);
            if (a->value == id) extras.m_CallIndexOfSubPdu[a->key] = static_cast<uint32_t>(i);
        }
    }
    if (m_Calls.GetSize() > 0)
        extras.m_CallIndexOfSubPdu[CZuSubPDUIdx()] = static_cast<uint32_t>(m_Calls.GetSize() - 1);
}

std::vector<BYTE> stock_msg::ToFlat() const
{
    std::vector<BYTE> out;
    AppendFlat(out);
    return out;
}

size_t stock_msg::AppendFlat(std::vector<BYTE>& out) const
{
    CExtras* extras = m_Extras.get();
    const std::vector<BYTE> ap = extras ? ApSelectorsToBytes(extras->m_ApSelectors) : NoApSelectorsBytes();
    const std::vector<BYTE> calls = extras ? SubPduValuesToBytes(extras->m_CallOfSubPdu) : NoSubPduValuesBytes();
    const std::vector<BYTE> index = extras ? SubPduValuesToBytes(extras->m_CallIndexOfSubPdu) : NoSubPduValuesBytes();
    const CExtras& rare = GetExtras();
    const int codes = CodeCount();
    BYTE addr1[32] = {}, addr2[32] = {};
    const size_t addr1Length = static_cast<size_t>(m_Addr1.ToBytes(addr1));
    const size_t addr2Length = static_cast<size_t>(m_Addr2.ToBytes(addr2));
    const size_t fixed = kHeaderSize + m_Raw.size() + 1 + 4 * static_cast<size_t>(codes) + 4 * 4 + 2 * 2 + 2 +
                         addr1Length + addr2Length + 1 + 16 + 4 + ap.size() + 4 + calls.size() + 8 + 4 + index.size();
    // The snapshots in the order they give way: each is left out whole, never cut.
    const std::vector<BYTE>* snapshots[4] = {&m_Reass, &m_Block2, rare.m_HasBlock3 ? &rare.m_Block3 : nullptr,
                                             rare.m_HasBlock4 ? &rare.m_Block4 : nullptr};
    size_t total = fixed;
    for (const auto* s : snapshots)
        if (s) total += s->size();
    uint32_t omitted = 0;
    for (int i = 0; i < 4 && total > kMaxFlatSize; ++i) {
        if (!snapshots[i] || snapshots[i]->empty()) continue;
        total -= snapshots[i]->size();
        omitted |= 1u << i;
    }
    // Room for the record, growing the buffer by at least half so that records appended one after
    // another do not move it every time; the record is then written in place.
    const size_t start = out.size();
    if (out.capacity() - start < total) out.reserve(std::max(start + total, out.capacity() + out.capacity() / 2));
    out.resize(start + total);
    BYTE* p = out.data() + start;
    const auto put = [&p](const void* data, size_t n) {
        if (n) std::memcpy(p, data, n);
        p += n;
    };
    const auto put32 = [&p](int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            *p++ = static_cast<BYTE>(u >> (8 * i));
    };
    const auto put16 = [&p](int16_t v) {
        *p++ = static_cast<BYTE>(v & 0xFF);
        *p++ = static_cast<BYTE>((static_cast<uint16_t>(v) >> 8) & 0xFF);
    };
    BYTE header[kHeaderSize];
    std::memcpy(header, m_Header, sizeof header);
    header[31] = kFlatVersion;
    header[32] = static_cast<BYTE>(m_Raw.size() & 0xFF);
    header[33] = static_cast<BYTE>(m_Raw.size() >> 8);
    put(header, sizeof header);
    put(m_Raw.data(), m_Raw.size());
    *p++ = static_cast<BYTE>(codes);
    for (int i = 0; i < codes; ++i)
        put32(m_Codes[i]);
    auto snapshot = [&](const std::vector<BYTE>& data, bool present, uint32_t bit) {
        if (omitted & bit) {
            put32(-2);
        } else if (!present) {
            put32(-1);
        } else {
            put32(static_cast<int32_t>(data.size()));
            put(data.data(), data.size());
        }
    };
    snapshot(m_Reass, !(m_bReassUnset && m_Reass.empty()), omittedReass);
    snapshot(m_Block2, true, omittedBlock2);
    snapshot(rare.m_Block3, rare.m_HasBlock3, omittedBlock3);
    snapshot(rare.m_Block4, rare.m_HasBlock4, omittedBlock4);
    put16(m_Short1);
    put16(m_Short2);
    *p++ = m_AddrByte1;
    *p++ = m_AddrByte2;
    put(addr1, addr1Length);
    put(addr2, addr2Length);
    *p++ = m_ExtraFlag;
    put32(m_HeaderLength);
    put32(m_MsgValue1);
    put32(static_cast<int32_t>(m_MsgValue2));
    put32(static_cast<int32_t>(m_Count));
    put32(static_cast<int32_t>(ap.size()));
    put(ap.data(), ap.size());
    put32(static_cast<int32_t>(calls.size()));
    put(calls.data(), calls.size());
    put32(m_Pair[0]);
    put32(m_Pair[1]);
    put32(static_cast<int32_t>(index.size()));
    put(index.data(), index.size());
    assert(p == out.data() + start + total);
    return total;
}

int64_t stock_msg::FromFlat(const BYTE* data, size_t length)
{
    CReader r(data, length);
    BYTE header[kHeaderSize];
    if (!r.Bytes(header, sizeof header)) return -1;
    // Records of every version keep the header in one layout: its version and the length of the
    // raw bytes lie where this reader finds them. Older records lack the later fields, which keep
    // their defaults.
    const BYTE v = header[31];
    if (v > kFlatVersion) return -1;
    std::memcpy(m_Header, header, sizeof header);
    m_Omitted = 0;
    if (!r.Vector(m_Raw, GetRawLength())) return -1;
    ClearCodes();
    if (v >= 4) {
        BYTE n = 0;
        if (!r.Int(n) || n > kCodeCount) return -1;
        for (int i = 0; i < n; ++i) {
            int32_t code = -1;
            if (!r.Int(code)) return -1;
            m_Codes.Set(i, code);
        }
    }
    bool present = false, omitted = false;
    m_Reass.clear();
    if (v >= 6 && !r.Snapshot(m_Reass, present, omitted)) return -1;
    if (omitted) m_Omitted |= omittedReass;
    // Before version 10 the reassembly result had its older layout: it is converted to the
    // current one (a blob that does not convert leaves the message without a snapshot).
    if (v < 10 && !m_Reass.empty()) {
        std::vector<BYTE> converted;
        if (ZuReadOutsideBytes(nullptr,
                               [&] { return ZuConvertLegacyReassBlob(m_Reass.data(), m_Reass.size(), converted); })) {
            m_Reass = std::move(converted);
        } else {
            m_Reass.clear();
            present = false;
        }
    }
    // A length of -1 (and every record before snapshots) kept no snapshot, and one left out for
    // its size kept none either: a re-decode of the message goes through the reassembly cache.
    m_bReassUnset = !present || omitted;
    m_Block2.clear();
    if (v >= 11) {
        if (!r.Snapshot(m_Block2, present, omitted)) return -1;
        if (omitted) m_Omitted |= omittedBlock2;
    }
    // What the record holds of the rare members is read anew (the extension, not part of the
    // flat form, stays); a record that reads none of them makes none.
    if (m_Extras) {
        m_Extras->m_HasBlock3 = m_Extras->m_HasBlock4 = false;
        m_Extras->m_Block3.clear();
        m_Extras->m_Block4.clear();
        m_Extras->m_ApSelectors.RemoveAll();
        m_Extras->m_CallOfSubPdu.RemoveAll();
        m_Extras->m_CallIndexOfSubPdu.RemoveAll();
    }
    std::vector<BYTE> block;
    if (v >= 16) {
        if (!r.Snapshot(block, present, omitted)) return -1;
        if (omitted) m_Omitted |= omittedBlock3;
        if (present && !omitted) {
            Extras().m_HasBlock3 = true;
            m_Extras->m_Block3 = std::move(block);
        }
    }
    if (v >= 22) {
        block.clear();
        if (!r.Snapshot(block, present, omitted)) return -1;
        if (omitted) m_Omitted |= omittedBlock4;
        if (present && !omitted) {
            Extras().m_HasBlock4 = true;
            m_Extras->m_Block4 = std::move(block);
        }
    }
    m_Short1 = m_Short2 = -1;
    if (v >= 23 && (!r.Int(m_Short1) || !r.Int(m_Short2))) return -1;
    m_AddrByte1 = 0;
    m_AddrByte2 = 255;
    m_Addr1 = m_Addr2 = CSockAddr();
    if (v >= 9) {
        if (!r.Int(m_AddrByte1) || !r.Int(m_AddrByte2) || !r.Address(m_Addr1) || !r.Address(m_Addr2)) return -1;
        if (m_AddrByte1 == 2) m_AddrByte1 = 1;
    }
    if (v >= 13 && !r.Int(m_ExtraFlag)) return -1;
    m_HeaderLength = m_MsgValue1 = -1;
    m_MsgValue2 = m_Count = 0;
    if (v >= 14 && !r.Int(m_HeaderLength)) return -1;
    if (v >= 17 && !r.Int(m_MsgValue1)) return -1;
    if (v >= 15 && (!r.Int(m_MsgValue2) || !r.Int(m_Count))) return -1;
    auto mapBytes = [&](std::vector<BYTE>& bytes) {
        int32_t len = 0;
        return r.Int(len) && len >= 0 && r.Vector(bytes, static_cast<size_t>(len));
    };
    // A map's bytes are read into the record unless they hold nothing (no bytes, or an empty
    // map's form).
    std::vector<BYTE> bytes;
    const auto holdsEntries = [&bytes](const std::vector<BYTE>& none) { return !bytes.empty() && bytes != none; };
    if (v >= 18) {
        if (!mapBytes(bytes)) return -1;
        if (holdsEntries(NoApSelectorsBytes()))
            ApSelectorsFromBytes(Extras().m_ApSelectors, bytes.data(), bytes.size());
    }
    if (v >= 19) {
        if (!mapBytes(bytes)) return -1;
        if (holdsEntries(NoSubPduValuesBytes()))
            SubPduValuesFromBytes(Extras().m_CallOfSubPdu, bytes.data(), bytes.size());
    }
    if (v >= 20 && (!r.Int(m_Pair[0]) || !r.Int(m_Pair[1]))) return -1;
    if (v >= 21) {
        if (!mapBytes(bytes)) return -1;
        if (holdsEntries(NoSubPduValuesBytes()))
            SubPduValuesFromBytes(Extras().m_CallIndexOfSubPdu, bytes.data(), bytes.size());
    }
    m_Header[31] = kFlatVersion;
    return static_cast<int64_t>(r.Pos());
}

// ---- stock_call ----

stock_call::stock_call()
{
    stock_msg defaults;
    std::memcpy(m_Header, defaults.m_Header, sizeof m_Header);
    m_Header[0] = 100;
    m_Header[32] = kCallDataSize;
    m_Header[33] = 0;
}

int32_t stock_call::Release(stock_call* call)
{
    if (!call) return 0;
    if (--call->m_RefCount > 0) return call->m_RefCount;
    delete call;
    return 0;
}

std::vector<BYTE> stock_call::InfoBytes(size_t capacity) const
{
    // Per item a byte, a 32-bit value and a zero byte, then two 64-bit values.
    constexpr size_t fixed = 2 * (1 + 4 + 1) + 2 * 8;
    const size_t room = capacity > fixed ? capacity - fixed : 0;
    size_t len[2] = {static_cast<size_t>(m_Info[0].m_Text.GetLength()),
                     static_cast<size_t>(m_Info[1].m_Text.GetLength())};
    if (len[0] + len[1] > room) {
        // Each text keeps at least half the room; what one does not need goes to the other.
        const size_t half = room / 2;
        if (len[0] <= half)
            len[1] = room - len[0];
        else if (len[1] <= room - half)
            len[0] = room - len[1];
        else {
            len[0] = half;
            len[1] = room - half;
        }
    }
    std::vector<BYTE> out;
    out.reserve(fixed + len[0] + len[1]);
    for (int i = 0; i < 2; ++i) {
        out.push_back(m_Info[i].m_Byte);
        Put32(out, m_Info[i].m_Value);
        Put(out, m_Info[i].m_Text.GetString(), len[i]);
        out.push_back(0);
    }
    for (int64_t v : m_InfoValues)
        for (int k = 0; k < 8; ++k)
            out.push_back(static_cast<BYTE>(static_cast<uint64_t>(v) >> (8 * k)));
    return out;
}

bool stock_call::LoadFromMarker(const stock_msg& marker)
{
    const std::vector<BYTE>& raw = marker.GetRaw();
    if (raw.size() < kCallDataSize) return false;
    CMemFile file(raw.data() + kCallDataSize, raw.size() - kCallDataSize);
    CArchive ar(&file, CArchive::load);
    const CInfoItem info[2] = {m_Info[0], m_Info[1]};
    const int64_t values[2] = {m_InfoValues[0], m_InfoValues[1]};
    if (!SerializeInfo(ar)) {
        m_Info[0] = info[0];
        m_Info[1] = info[1];
        m_InfoValues[0] = values[0];
        m_InfoValues[1] = values[1];
        return false;
    }
    std::memcpy(m_Header, marker.m_Header, sizeof m_Header);
    m_Header[0] = 100;
    m_Header[32] = kCallDataSize;
    m_Header[33] = 0;
    std::memcpy(m_CallData, raw.data(), kCallDataSize);
    return true;
}

int32_t stock_call::GetId() const
{
    return static_cast<int32_t>(static_cast<uint32_t>(m_Header[48]) | static_cast<uint32_t>(m_Header[49]) << 8 |
                                static_cast<uint32_t>(m_Header[50]) << 16 | static_cast<uint32_t>(m_Header[51]) << 24);
}

bool stock_call::SerializeInfo(CArchive& ar)
{
    try {
        for (CInfoItem& item : m_Info) {
            if (ar.IsStoring()) {
                ar << item.m_Byte << item.m_Value;
                ar.Write(item.m_Text.GetString(), static_cast<UINT>(item.m_Text.GetLength()) + 1);
                continue;
            }
            ar >> item.m_Byte >> item.m_Value;
            item.m_Text.Empty();
            for (;;) {
                char c = 0;
                ar >> c;
                if (c == 0) break;
                if (item.m_Text.GetLength() >= 65536) return false;
                item.m_Text += c;
            }
        }
        if (ar.IsStoring()) {
            ar << m_InfoValues[0] << m_InfoValues[1];
        } else {
            ar >> m_InfoValues[0] >> m_InfoValues[1];
        }
    } catch (const CArchiveException&) {
        if (ar.IsStoring()) throw;
        return false;
    }
    return true;
}
