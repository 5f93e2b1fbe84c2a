#include "ui/decoding_settings/model/PortMapPageRules.h"

#include "decoding_settings/DecodingSettingsStrings.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kShownTransports[] = {IPT_UDP, IPT_TCP, IPT_SCTP, IPT_TLS};

// The first port that the sorting by ports goes by.
int32_t SortPort(const IPPortMapItem& item)
{
    if (!item.m_Enabled) return 0;
    for (const IPPortRange& r : item.m_Ports) {
        if (r.m_min < 0) continue;
        return r.m_min == 0 ? INT32_MAX : r.m_min;
    }
    return 0;
}

// The protocol (the map's key) of an item that the conflict search found in a map.
int32_t ProtocolOf(const IPPortMapSet& set, int transport, const IPPortMapItem* found)
{
    POSITION pos = set[transport].GetStartPosition();
    while (pos) {
        const auto* a = set[transport].PGetNextAssoc(pos);
        if (&a->value == found) return a->key;
    }
    return found->proto;
}

// The conflict message for an item about to be stored or enabled, empty when none.
CString ConflictMessage(const IPPortMapSet& set, int transport, const IPPortMapItem& item)
{
    int found = transport;
    const IPPortMapItem* other = ZuFindPortConflict(set, transport, item, &found);
    if (!other) return CString();
    return ZuPortConflictText(item.proto, ProtocolOf(set, found, other), transport);
}

int Sign(long long v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

int CompareText(const CString& a, const CString& b, bool noCase)
{
    return Sign(noCase ? a.CompareNoCase(b) : a.Compare(b));
}

} // namespace

CString ZuPortMapColumnTitle(int column)
{
    ZuRegisterDecodingSettingsStrings();
    switch (column) {
    case kZuPortMapColCheck: return " ";
    case kZuPortMapColProtocol: return ZuLoadString(kZuIdsColumnProtocol);
    case kZuPortMapColTransport: return ZuLoadString(kZuIdsColumnTransport);
    case kZuPortMapColPorts: return ZuLoadString(kZuIdsColumnPorts);
    default: return CString();
    }
}

std::vector<CPortMapRow> ZuPortMapRows(const IPPortMapSet& set)
{
    std::vector<CPortMapRow> rows;
    for (int t : kShownTransports) {
        const CArrayEx<int32_t> protocols = set[t].SortedProtocols();
        for (int32_t p : protocols) {
            if (!ZuIsDecodableIPProtocol(p)) continue;
            IPPortMapItem item;
            set[t].Lookup(p, item);
            CPortMapRow row;
            row.data = ZuPortMapRowData(p, t);
            row.protocol = ZuGetIPProtocolName(p);
            row.transport = ZuGetTransportName(t);
            row.ports = IPPortMapItem::FormatPorts(item);
            row.checked = item.m_Enabled;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

int ZuComparePortMapRows(const IPPortMapSet& set, uint32_t a, uint32_t b, int column)
{
    IPPortMapItem ia, ib;
    const bool hasA = ZuLookupPortItem(set, ZuPortMapRowTransport(a), ZuPortMapRowProtocol(a), ia);
    const bool hasB = ZuLookupPortItem(set, ZuPortMapRowTransport(b), ZuPortMapRowProtocol(b), ib);
    if (!hasA || !hasB) return hasA == hasB ? 0 : hasA ? 1 : -1;
    const CString protoA = ZuGetIPProtocolName(ZuPortMapRowProtocol(a));
    const CString protoB = ZuGetIPProtocolName(ZuPortMapRowProtocol(b));
    const CString transA = ZuGetTransportName(ZuPortMapRowTransport(a));
    const CString transB = ZuGetTransportName(ZuPortMapRowTransport(b));
    switch (column) {
    case kZuPortMapColCheck: return ia.m_Enabled == ib.m_Enabled ? 0 : ia.m_Enabled ? -1 : 1;
    case kZuPortMapColProtocol:
        if (int c = CompareText(protoA, protoB, true)) return c;
        return CompareText(transA, transB, false);
    case kZuPortMapColTransport:
        if (int c = CompareText(transA, transB, false)) return c;
        return CompareText(protoA, protoB, true);
    case kZuPortMapColPorts: return Sign((long long)SortPort(ia) - SortPort(ib));
    default: return 0;
    }
}

void ZuSortPortMapRows(const IPPortMapSet& set, std::vector<CPortMapRow>& rows, int column)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const CPortMapRow& a, const CPortMapRow& b) {
        return ZuComparePortMapRows(set, a.data, b.data, column) < 0;
    });
}

CString ZuPortConflictText(int32_t protocol, int32_t otherProtocol, int transport)
{
    ZuRegisterDecodingSettingsStrings();
    const CString format = ZuLoadString(kZuIdsPortConflict);
    const CString a = ZuGetIPProtocolName(protocol), b = ZuGetIPProtocolName(otherProtocol);
    return ZuFormat(format.GetString(), a.GetString(), b.GetString(), ZuGetTransportName(transport));
}

CPortEditOutcome ZuApplyPortEdit(IPPortMapSet& set, uint32_t row, const std::optional<CString>& text)
{
    CPortEditOutcome out;
    if (!text) return out;
    const int transport = ZuPortMapRowTransport(row);
    const int32_t protocol = ZuPortMapRowProtocol(row);
    IPPortMapItem item;
    if (!ZuLookupPortItem(set, transport, protocol, item)) return out;
    item.proto = protocol;
    CString error;
    if (!IPPortMapItem::ParsePorts(item, text->GetString(), error)) {
        out.message = error;
        return out;
    }
    if (item.m_Enabled) {
        out.message = ConflictMessage(set, transport, item);
        if (!out.message.IsEmpty()) return out;
    }
    ZuSetPortItem(set, transport, protocol, item);
    out.stored = true;
    out.cellText = IPPortMapItem::FormatPorts(item);
    return out;
}

bool ZuMayCheckPortRow(const IPPortMapSet& set, uint32_t row, CString& message)
{
    message.Empty();
    const int transport = ZuPortMapRowTransport(row);
    const int32_t protocol = ZuPortMapRowProtocol(row);
    IPPortMapItem item;
    if (!ZuLookupPortItem(set, transport, protocol, item)) return true;
    item.proto = protocol;
    message = ConflictMessage(set, transport, item);
    return message.IsEmpty();
}

bool ZuStorePortRowCheck(IPPortMapSet& set, uint32_t row, bool checked, CString* cellText)
{
    const int transport = ZuPortMapRowTransport(row);
    const int32_t protocol = ZuPortMapRowProtocol(row);
    IPPortMapItem item;
    if (!ZuLookupPortItem(set, transport, protocol, item)) return false;
    item.m_Enabled = checked;
    ZuSetPortItem(set, transport, protocol, item);
    if (cellText) *cellText = IPPortMapItem::FormatPorts(item);
    return true;
}
