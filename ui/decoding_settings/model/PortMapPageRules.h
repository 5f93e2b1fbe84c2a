// The rules of the Port mapping page that need no window: the rows shown for a port-map set, the
// order of the rows by a column, and what an edited port list or a changed check box does to the
// set (with the message the user is shown when it is refused). Every row stands for one item of
// one transport map, named by its row data: the protocol in the low 16 bits, the transport in the
// high 16 bits.
#pragma once

#include "decoding_settings/portmap/PortMap.h"
#include "platform/String.h"

#include <cstdint>
#include <optional>
#include <vector>

// The page's columns.
constexpr int kZuPortMapColCheck = 0;
constexpr int kZuPortMapColProtocol = 1;
constexpr int kZuPortMapColTransport = 2;
constexpr int kZuPortMapColPorts = 3;
constexpr int kZuPortMapColumnCount = 4;

constexpr uint32_t ZuPortMapRowData(int32_t protocol, int transport)
{
    return (uint32_t(protocol) & 0xFFFFu) | (uint32_t(transport) << 16);
}
constexpr int32_t ZuPortMapRowProtocol(uint32_t data)
{
    return int32_t(data & 0xFFFFu);
}
constexpr int ZuPortMapRowTransport(uint32_t data)
{
    return int(data >> 16);
}

struct CPortMapRow
{
    uint32_t data = 0;
    CString protocol;  // the protocol's name
    CString transport; // the transport's name
    CString ports;     // the item's port list ("" for a disabled item)
    bool checked = false;
};

// The column headers: " ", "Protocol", "Transport", "Port(s)".
CString ZuPortMapColumnTitle(int column);

// The rows of a set in filling order: the maps of UDP, TCP, SCTP and TLS (never "Any", so never
// "All Packets") and in each the items of decodable protocols in ascending protocol order.
std::vector<CPortMapRow> ZuPortMapRows(const IPPortMapSet& set);

// The order of two rows by a column (negative: a before b). Column 0: checked (enabled) items
// first; 1: protocol names without regard to case, then transport names; 2: transport names, then
// protocol names without regard to case; 3: the first port of the first range, an empty port
// list counting as 0 and "Auto" as 2147483647. A row whose item is missing is smaller.
int ZuComparePortMapRows(const IPPortMapSet& set, uint32_t a, uint32_t b, int column);
// Sorts rows by a column, ascending; rows that compare equal keep their order.
void ZuSortPortMapRows(const IPPortMapSet& set, std::vector<CPortMapRow>& rows, int column);

// "DNS and NTP conflict in UDP ports".
CString ZuPortConflictText(int32_t protocol, int32_t otherProtocol, int transport);

// What an ended cell edit did.
struct CPortEditOutcome
{
    bool stored = false; // the set took the item
    CString message;     // shown with the error icon when not empty (nothing stored then)
    CString cellText;    // the cell's new text when stored
};

// A port list typed into a row's Port(s) cell (no text: the edit was cancelled). The text is
// parsed into a copy of the row's item; a refused list or an enabled item whose ports conflict
// with another item of the transport (and of TLS for TCP, TCP for TLS) gives the message and
// leaves the set as it was; otherwise the item is stored. An empty text disables the item.
CPortEditOutcome ZuApplyPortEdit(IPPortMapSet& set, uint32_t row, const std::optional<CString>& text);

// Whether the row may be checked: false with the conflict message when its item's ports conflict
// with another enabled item. A missing item may be checked (nothing is stored for it).
bool ZuMayCheckPortRow(const IPPortMapSet& set, uint32_t row, CString& message);
// Stores a row's new check state as its item's enabled flag; false when the item is missing.
// cellText, when given, receives the item's port list as the cell shows it now.
bool ZuStorePortRowCheck(IPPortMapSet& set, uint32_t row, bool checked, CString* cellText = nullptr);
