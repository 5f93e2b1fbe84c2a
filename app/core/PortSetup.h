// The port and timeslot set-up record that the decoding settings carry in a trace file's
// settings header, and its versioned field-by-field writer (format version 54).
#pragma once

#include "platform/File.h"
#include "platform/String.h"

#include <array>
#include <cstddef>
#include <cstdint>

// One contiguous image of the multi-port line set-up (no pointers inside; multi-byte values
// little-endian). Only the regions the writer reads have a meaning in this program.
struct port_setup
{
    static constexpr size_t kSize = 59036;
    static constexpr int kPorts = 32;
    static constexpr int kTimeslotsPerPort = 32;

    // Offsets of the regions inside the image.
    static constexpr size_t kModeByte = 0;
    static constexpr size_t kPortEntries = 1; // 32 x 40
    static constexpr size_t kPortEntrySize = 40;
    static constexpr size_t kByteA = 1281;
    static constexpr size_t kByteB = 1282;
    static constexpr size_t kByteC = 1283;
    static constexpr size_t kByteD = 1284;
    static constexpr size_t kType255Table = 1285; // 31
    static constexpr size_t kEntryK = 2821;
    static constexpr size_t kPortUseFlags = 2828; // 32
    static constexpr size_t kEntryT = 2860;
    static constexpr size_t kEntryW1 = 2934;
    static constexpr size_t kEntryW2 = 2942;
    static constexpr size_t kEntriesC = 2950;  // 256 x 12
    static constexpr size_t kTimeslots = 6024; // 1024 x 20
    static constexpr size_t kBlockM = 26504;
    static constexpr size_t kType255Block = 27540; // 258
    static constexpr size_t kEntriesO = 27798;     // 32 x 6
    static constexpr size_t kEntryQ = 27990;
    static constexpr size_t kEntryR = 27996;
    static constexpr size_t kEntriesF = 28004;    // 32 x 10
    static constexpr size_t kEntriesV = 28324;    // 6 x 6
    static constexpr size_t kPortNames = 28360;   // 32 x (8 receive + 8 transmit)
    static constexpr size_t kTableBlock1 = 28872; // 8320
    static constexpr size_t kVersionText = 37192; // 128
    static constexpr size_t kSwitch1 = 37320;
    static constexpr size_t kSwitch2 = 37321;
    static constexpr size_t kTextBlock = 37322;    // 8192
    static constexpr size_t kTableBlock2 = 45514;  // 192
    static constexpr size_t kTableBlock3 = 45706;  // 1632
    static constexpr size_t kTableBlock4 = 47338;  // 4320
    static constexpr size_t kValue1to8 = 51660;    // 32-bit
    static constexpr size_t kTableBlock5 = 51664;  // 256
    static constexpr size_t kPerPortBytes = 53976; // 32
    static constexpr size_t kEntriesA = 54008;     // 128 x 28
    static constexpr size_t kClearedAfterSwitches = 58776;
    static constexpr size_t kSwitch3 = 58777;

    // The initial values of a new record.
    port_setup();

    // Port n's type (byte 4 of its entry).
    BYTE& PortType(int port) { return image[kPortEntries + kPortEntrySize * size_t(port) + 4]; }
    // Port n's receive (transmit = false) or transmit name field, 8 bytes, zero-terminated.
    BYTE* PortName(int port, bool transmit) { return &image[kPortNames + 16 * size_t(port) + (transmit ? 8 : 0)]; }

    std::array<BYTE, kSize> image{};
};

// The format version that the writer writes.
constexpr BYTE kPortSetupFormatVersion = 54;

// Appends the record to the stream and answers true, or stops at the first failed check and
// answers false (what was written stays in the stream). Updates the record as it goes: port
// entries' byte +3 capped at 9, empty port names given their defaults, the use flags of ports 2 to
// 31 cleared unless the mode's selector is binary 10, the byte at 58776 cleared and the version
// text set to this program's version line. Stream failures raise the file exception.
bool WritePortSetup(port_setup& record, CFile& stream);

// The same with the version line given (WritePortSetup passes the program's).
bool ZuWritePortSetup(port_setup& record, CFile& stream, const CString& versionLine);

// The program's version line as the record stores it: the product name, a blank and the version
// text, built once.
const CString& ZuGetPortSetupVersionLine();
