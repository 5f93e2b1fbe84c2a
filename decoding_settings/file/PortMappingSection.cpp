#include "decoding_settings/file/PortMappingSection.h"

#include "decoding_settings/DecodingSettingsStrings.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kBlockName = "Port Mapping";
constexpr const char* kBlockDescription = "special table\n"
                                          "Set port for each protocol/transport.\n"
                                          "Use dash to set port range.\n"
                                          "Use comma to combine several ports or port ranges.\n"
                                          "Example: 1, 3, 5-7.";
constexpr const char* kPriorityWord = " Priority=";

struct Row
{
    CString name;
    CString value;
};

void StorePortMapping(CZuBlockTextFile& file, const IPPortMapSet& set)
{
    file.BeginBlock(kBlockName, kBlockDescription, 0, 0, false);
    std::vector<Row> rows;
    for (int t = 0; t < kIPPortMapCount; ++t) {
        const CArrayEx<int32_t> protocols = set[t].SortedProtocols();
        for (int64_t i = 0; i < protocols.GetSize(); ++i) {
            const int32_t p = protocols[i];
            if (!ZuIsDecodableIPProtocol(p) || p == IPP_ALL_PACKETS) continue;
            IPPortMapItem item;
            set[t].Lookup(p, item);
            Row row;
            row.name.Format("%s/%s", ZuGetIPProtocolName(p).GetString(), ZuGetTransportName(t));
            row.value = IPPortMapItem::FormatPorts(item);
            if (item.m_Priority != 0) row.value.AppendFormat("%s%d", kPriorityWord, item.m_Priority);
            rows.push_back(row);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.name.CompareNoCase(b.name) < 0; });
    for (Row& row : rows)
        file.Field(row.name, row.value, CZuBlockTextFile::kNoDescr);
    file.EndBlock(kBlockName);
}

// The protocol of a file name (after the aliases), or -1.
int32_t FindProtocol(const CString& text)
{
    static const char* const kAliases[][2] = {
        {"Q.931+H.225", "H.225(Q.931)"},
        {"H.248.1_(text)", "H.248.1(text)"},
        {"H.248.1_(ASN.1)", "H.248.1(ASN.1)"},
    };
    CString name = text;
    for (const auto& alias : kAliases)
        if (name == CZuBlockTextFile::NormalizeName(alias[0])) name = CZuBlockTextFile::NormalizeName(alias[1]);
    for (int32_t p = 0; p < kIPProtocolCount; ++p) {
        if (p == IPP_NONE || p == IPP_ALL_PACKETS) continue;
        CString display = ZuGetIPProtocolName(p);
        ZuRemoveSuffix(display, "(obsolete)", TRUE);
        display.TrimRight();
        if (CZuBlockTextFile::NormalizeName(display) == name) return p;
    }
    return -1;
}

int FindTransport(const CString& text)
{
    for (int t = IPT_UDP; t <= IPT_TLS; ++t)
        if (CZuBlockTextFile::NormalizeName(ZuGetTransportName(t)) == text) return t;
    return -1;
}

// A priority text read as a decimal number: its leading digits with an optional sign, 0 when
// there are none.
int32_t PriorityValue(const CString& text)
{
    const long long v = std::strtoll(ZuTrim(text), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

void LoadPortMapping(CZuBlockTextFile& file, IPPortMapSet& set)
{
    if (!file.BeginBlock(kBlockName, kBlockDescription, 0, 0, false)) return;
    const IPPortMapSet& defaults = ZuGetDefaultPortMaps();
    IPPortMapSet read;
    CString line;
    while (file.ReadLine(line, false, true)) {
        CArrayEx<CString> parts;
        ZuSplitStr(line, parts, ":", TRUE, FALSE);
        if (parts.GetSize() != 2 && parts.GetSize() != 3)
            file.Error("Expected line as: protocol/transport: port(s) [Priority=]");
        CString ports = parts[1];
        CString priority;
        int at = ports.Find(kPriorityWord);
        int skip = static_cast<int>(std::strlen(kPriorityWord));
        // A disabled item with a priority is written as the name, the colon and " Priority=n":
        // its value, trimmed, starts with the word.
        if (at < 0 && ports.Left(skip - 1) == kPriorityWord + 1) {
            at = 0;
            --skip;
        }
        if (at >= 0) {
            priority = ports.Mid(at + skip);
            ports = ports.Left(at);
        }
        CArrayEx<CString> name;
        ZuSplitStr(parts[0], name, "/", TRUE, FALSE);
        if (name.GetSize() != 2) file.Error("Expected line as: protocol/transport: port(s)");
        const int32_t protocol = FindProtocol(name[0]);
        if (protocol < 0) file.Error(ZuFormat("Invalid Protocol: %s", name[0].GetString()));
        const int transport = FindTransport(name[1]);
        if (transport < 0) file.Error(ZuFormat("Invalid Transport: %s", name[1].GetString()));
        IPPortMapItem item;
        if (!defaults[transport].Lookup(protocol, item)) continue;
        CString error;
        if (!IPPortMapItem::ParsePorts(item, ports, error))
            file.Error(ZuFormat("Can't set port(s) \"%s\" for %s/%s.\n", ports.GetString(), name[0].GetString(),
                                name[1].GetString()) +
                       error);
        item.m_Priority = priority.IsEmpty() ? 0 : PriorityValue(priority);
        read[transport].SetItem(protocol, item, true);
    }

    IPPortMapSet base = file.AllBlocksOptional() ? set : defaults;
    for (int t = 0; t < kIPPortMapCount; ++t) {
        POSITION pos = read[t].GetStartPosition();
        while (pos) {
            const IPPortMapItem& item = read[t].PGetNextAssoc(pos)->value;
            if (!item.m_Enabled) continue;
            int found = t;
            while (const IPPortMapItem* hit = ZuFindPortConflict(base, t, item, &found)) {
                IPPortMapItem disabled = *hit;
                disabled.m_Enabled = false;
                base[found].SetItem(disabled.proto, disabled, true);
            }
        }
    }
    ZuMergePortMaps(base, read);
    for (int t = 0; t < kIPPortMapCount; ++t) {
        const CArrayEx<int32_t> protocols = base[t].SortedProtocols();
        for (int64_t i = 0; i < protocols.GetSize(); ++i) {
            IPPortMapItem item;
            base[t].Lookup(protocols[i], item);
            if (!item.m_Enabled || !ZuIsDecodableIPProtocol(item.proto) || item.proto == IPP_ALL_PACKETS) continue;
            if (const IPPortMapItem* hit = ZuFindPortConflict(base, t, item)) {
                ZuRegisterDecodingSettingsStrings();
                file.Error(ZuFormatRes(kZuIdsPortConflict, ZuGetIPProtocolName(item.proto).GetString(),
                                       ZuGetIPProtocolName(hit->proto).GetString(), ZuGetTransportName(t)),
                           false);
            }
        }
    }
    set = base;
    for (int t = 0; t < kIPPortMapCount; ++t)
        set[t].RebuildAutoProtocols();
    file.EndBlock(kBlockName);
}

} // namespace

void ZuSerializePortMapping(CZuBlockTextFile& file, IPPortMapSet& set)
{
    if (file.IsStoring())
        StorePortMapping(file, set);
    else
        LoadPortMapping(file, set);
}
