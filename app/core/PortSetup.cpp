#include "app/core/PortSetup.h"

#include "app/core/ProductInfo.h"

#include <cstring>
#include <initializer_list>
#include <vector>

port_setup::port_setup()
{
    image[kModeByte] = 0x80;
    for (int n = 0; n < kPorts; ++n) {
        BYTE* entry = &image[kPortEntries + kPortEntrySize * size_t(n)];
        entry[1] = 3;
        entry[2] = 1;
        entry[8] = 80;
        entry[39] = 7;
        image[kPortUseFlags + size_t(n)] = n < 4 ? 1 : 0;
        image[kPerPortBytes + size_t(n)] = 1;
    }
    const uint32_t one = 1;
    std::memcpy(&image[kValue1to8], &one, 4);
    for (int n = 0; n < kPorts; ++n) {
        std::snprintf(reinterpret_cast<char*>(PortName(n, false)), 8, "%s%d", "Rx", n + 1);
        std::snprintf(reinterpret_cast<char*>(PortName(n, true)), 8, "%s%d", "Tx", n + 1);
    }
    image[kSwitch1] = 1;
    image[kSwitch2] = 1;
    image[kSwitch3] = 1;
    image[kClearedAfterSwitches] = 0;
}

namespace {

// A field of an entry as written: its offset inside the entry, its size and the limit its first
// byte must stay below (0: not tested).
struct Field
{
    size_t offset;
    size_t size;
    unsigned below = 0;
};

// Collects the stream's bytes and hands them to the stream in one write at the end or at a failed
// check, so a failure keeps everything written before the failing value.
class StreamWriter
{
public:
    StreamWriter(const port_setup& record, CFile& stream) : m_record(record), m_stream(stream)
    {
        m_bytes.reserve(53000);
    }

    void Byte(BYTE b) { m_bytes.push_back(b); }
    void Region(size_t offset, size_t size)
    {
        const BYTE* p = &m_record.image[offset];
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    // Writes one byte of the image and tests it against the limit.
    bool TestedByte(size_t offset, unsigned below)
    {
        Region(offset, 1);
        return m_record.image[offset] < below;
    }
    // Writes one entry (its version byte, then its fields); false at the first field beyond its limit.
    bool Entry(size_t base, BYTE version, std::initializer_list<Field> fields)
    {
        Byte(version);
        for (const Field& f : fields) {
            Region(base + f.offset, f.size);
            if (f.below != 0 && m_record.image[base + f.offset] >= f.below) return false;
        }
        return true;
    }
    // Ends the writing with the given answer.
    bool Finish(bool ok)
    {
        m_stream.Write(m_bytes.data(), UINT(m_bytes.size()));
        m_bytes.clear();
        return ok;
    }

private:
    const port_setup& m_record;
    CFile& m_stream;
    std::vector<BYTE> m_bytes;
};

bool WritePortEntries(port_setup& r, StreamWriter& w)
{
    for (int n = 0; n < port_setup::kPorts; ++n) {
        const size_t base = port_setup::kPortEntries + port_setup::kPortEntrySize * size_t(n);
        w.Entry(base, 3, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 30}, {39, 1}});
        if (r.image[base + 3] > 9) r.image[base + 3] = 9;
    }
    return true;
}

void SetDefaultPortNames(port_setup& r)
{
    for (int n = 0; n < port_setup::kPorts; ++n) {
        for (bool transmit : {false, true}) {
            char* name = reinterpret_cast<char*>(r.PortName(n, transmit));
            if (name[0] == 0) std::snprintf(name, 8, "%s%d", transmit ? "Tx" : "Rx", n + 1);
        }
    }
}

void StoreVersionLine(port_setup& r, const CString& line)
{
    BYTE* field = &r.image[port_setup::kVersionText];
    std::memset(field, 0, 128);
    const size_t n = size_t(line.GetLength());
    std::memcpy(field, line.GetString(), n < 128 ? n : 128);
    if (n >= 128) {
        std::memcpy(field + 124, "...", 3);
        field[127] = 0;
    }
}

} // namespace

bool ZuWritePortSetup(port_setup& r, CFile& stream, const CString& versionLine)
{
    using P = port_setup;
    StreamWriter w(r, stream);
    w.Byte(kPortSetupFormatVersion);
    w.Region(P::kModeByte, 1);
    if ((r.image[P::kModeByte] & 0x3F) > 5) return w.Finish(false);
    for (int n = 0; n < P::kPorts; ++n)
        if (!w.TestedByte(P::kPortUseFlags + size_t(n), 2)) return w.Finish(false);
    w.Region(P::kValue1to8, 4);
    uint32_t value = 0;
    std::memcpy(&value, &r.image[P::kValue1to8], 4);
    if (value < 1 || value > 8) return w.Finish(false);

    WritePortEntries(r, w);
    const bool type255 = r.PortType(0) == 255;
    if (type255) w.Region(P::kType255Table, 31);
    for (size_t i = 0; i < 256; ++i)
        if (!w.Entry(P::kEntriesC + 12 * i, 0, {{0, 1, 2}, {1, 3}, {4, 3}, {7, 4}, {11, 1}})) return w.Finish(false);
    if (!w.Entry(P::kEntryK, 0, {{0, 1, 2}, {1, 1, 3}, {2, 1}})) return w.Finish(false);
    const BYTE k2 = r.image[P::kEntryK + 2];
    if (k2 != 0 && k2 != 1 && k2 != 2 && k2 != 255) return w.Finish(false);
    w.Region(P::kEntryK + 3, 4);
    if (!w.Entry(P::kBlockM, 8, {{0, 1, 2}, {2, 2}, {4, 2}, {6, 6}, {12, 1024}})) return w.Finish(false);
    w.Region(P::kByteA, 1);
    w.Region(P::kByteC, 1);
    w.Region(P::kByteB, 1);
    w.Region(P::kByteD, 1);
    if (type255) w.Region(P::kType255Block, 258);
    for (size_t n = 0; n < 32; ++n)
        w.Entry(P::kEntriesO + 6 * n, 5, {{1, 1}, {0, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    w.Entry(P::kEntryQ, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
    if (!w.Entry(P::kEntryR, 1, {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {6, 1, 2}})) return w.Finish(false);
    for (size_t n = 0; n < 32; ++n)
        if (!w.Entry(P::kEntriesF + 10 * n, 0, {{5, 1, 3}, {6, 1, 3}, {7, 1, 3}, {8, 1, 3}, {9, 1, 3}}))
            return w.Finish(false);
    if (!w.Entry(P::kEntryT, 3,
                 {{0, 2},
                  {2, 2},
                  {4, 2},
                  {6, 2},
                  {8, 2},
                  {10, 2},
                  {12, 2},
                  {14, 2},
                  {16, 1},
                  {17, 1},
                  {18, 1},
                  {19, 1},
                  {20, 2},
                  {22, 2},
                  {24, 1},
                  {25, 1, 2},
                  {26, 1, 2}}))
        return w.Finish(false);
    w.Entry(P::kEntryW1, 1, {{0, 1}, {1, 1}});
    w.Entry(P::kEntryW2, 1, {{0, 1}, {1, 1}});
    if (!type255) w.Region(P::kPortNames, 32 * 16);
    SetDefaultPortNames(r);
    for (size_t t = 0; t < 1024; ++t)
        if (!w.Entry(P::kTimeslots + 20 * t, 1,
                     {{0, 1, 3}, {1, 1, 32}, {3, 1}, {4, 1}, {2, 1}, {5, 1}, {8, 4}, {12, 4}, {16, 2}, {18, 2}}))
            return w.Finish(false);
    for (size_t i = 0; i < 6; ++i)
        w.Entry(P::kEntriesV + 6 * i, 1, {{0, 2}, {2, 2}, {4, 1}, {5, 1}});
    w.Region(P::kPerPortBytes, 32);
    for (size_t i = 0; i < 128; ++i)
        w.Entry(P::kEntriesA + 28 * i, 3,
                {{0, 1}, {2, 1}, {4, 2}, {6, 2}, {1, 1}, {10, 1}, {9, 1}, {8, 1}, {12, 4}, {16, 4}, {20, 1}, {24, 4}});
    w.Region(P::kTableBlock1, 8320);
    if (!w.TestedByte(P::kSwitch1, 2)) return w.Finish(false);
    if (!w.TestedByte(P::kSwitch2, 2)) return w.Finish(false);
    r.image[P::kClearedAfterSwitches] = 0;
    if ((r.image[P::kModeByte] >> 6) != 2)
        for (size_t n = 2; n < 32; ++n)
            r.image[P::kPortUseFlags + n] = 0;
    w.Region(P::kTextBlock, 8192);
    if (std::memchr(&r.image[P::kTextBlock], 0, 8192) == nullptr) return w.Finish(false);
    w.Region(P::kTableBlock2, 192);
    w.Region(P::kTableBlock3, 1632);
    w.Region(P::kTableBlock4, 4320);
    w.Region(P::kTableBlock5, 256);
    w.Region(P::kSwitch3, 1);
    StoreVersionLine(r, versionLine);
    w.Region(P::kVersionText, 128);
    return w.Finish(true);
}

const CString& ZuGetPortSetupVersionLine()
{
    static const CString line = ZuGetProductInfo().productName + " " + ZuGetVersionInfo().GetText();
    return line;
}

bool WritePortSetup(port_setup& record, CFile& stream)
{
    return ZuWritePortSetup(record, stream, ZuGetPortSetupVersionLine());
}
