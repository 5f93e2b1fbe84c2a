#include "decoding_settings/binary/FieldArchive.h"

#include "decoding_settings/portmap/DefaultPorts.h"

#include <cstring>

namespace {

CString (*g_versionHook)() = nullptr;

inline int32_t High(const IPPortRange& r)
{
    return r.m_max < 0 ? r.m_min : r.m_max;
}

} // namespace

CString ZuGetSoftwareVersionText()
{
    return g_versionHook ? g_versionHook() : CString("Marlowin 1.0.0");
}

void ZuSetSoftwareVersionTextHook(CString (*hook)())
{
    g_versionHook = hook;
}

bool IPSetup::operator==(const IPSetup& o) const
{
    return Flags == o.Flags && std::memcmp(softwareVersion, o.softwareVersion, kTextSize) == 0;
}

bool IPSetup::SerializeFields(CZuFieldArchive& ar)
{
    BYTE ver = 23;
    if (ar.m_bStoring) {
        CString text = ZuGetSoftwareVersionText();
        if (text.GetLength() >= kTextSize) text = text.Left(kTextSize - 4) + "...";
        std::memset(softwareVersion, 0, kTextSize);
        std::memcpy(softwareVersion, text.GetString(), static_cast<size_t>(text.GetLength()));
        return ar.Field("ver", ver) && ar.Field("Flags", Flags) &&
               ar.Bytes("softwareVersion", softwareVersion, kTextSize);
    }
    if (!ar.Field("ver", ver) || ver > 23) return false;
    *this = IPSetup();
    if (ver >= 1 && !ar.Field("Flags", Flags)) return false;
    if (ver >= 14 && !ar.Bytes(ver >= 22 ? "softwareVersion" : "m_softwareVersionString", softwareVersion, kTextSize))
        return false;
    softwareVersion[kTextSize - 1] = 0;
    return true;
}

bool ZuSerializeSockAddr(CZuFieldArchive& ar, CSockAddr& address)
{
    BYTE ver = 2;
    if (ar.m_bStoring) {
        BYTE buf[32] = {};
        uint32_t len = static_cast<uint32_t>(address.ToBytes(buf));
        return ar.Field("ver", ver) && ar.Field("len", len) && ar.Bytes("buf", buf, len);
    }
    if (!ar.Field("ver", ver) || ver > 2) return false;
    if (ver == 2) {
        uint32_t len = 0;
        if (!ar.Field("len", len) || len > 32) return false;
        BYTE buf[40] = {};
        if (!ar.Bytes("buf", buf, len)) return false;
        if (len < 2) {
            address.Empty();
            return len == 0 || buf[0] == 1;
        }
        CSockAddr a;
        const int used = a.FromBytes(buf);
        if (used < 0 || static_cast<uint32_t>(used) > len) return false;
        address = a;
        return true;
    }
    BYTE p[16] = {}, padding = 0, pb1 = 0, pb2 = 0;
    if (!ar.Bytes("p", p, 16) || !ar.Field("padding", padding) || !ar.Field("pb1", pb1) || !ar.Field("pb2", pb2))
        return false;
    CSockAddr a;
    a.SetAddress(p, ver == 0 ? ZU_AF_INET : ZU_AF_INET6);
    a.SetPort(pb1 + 256 * pb2);
    address = a;
    return true;
}

bool IPPortRange::SerializeFields(CZuFieldArchive& ar)
{
    return ar.Field("m_min", m_min) && ar.Field("m_max", m_max);
}

bool IPPortMapItem::SerializeFields(CZuFieldArchive& ar)
{
    BYTE ver = 2;
    int32_t cnt = kRangeCount;
    if (ar.m_bStoring) {
        if (proto < 0 || proto >= kIPProtocolCount) return false;
        if (!ar.Field("ver", ver) || !ar.Stream().Bool(m_Enabled) || !ar.Field("proto", proto) || !ar.Field("cnt", cnt))
            return false;
        for (IPPortRange& r : m_Ports)
            if (!r.SerializeFields(ar)) return false;
        return ar.Stream().Bool(m_Odd) && ar.Stream().Bool(m_Even) && ar.Field("m_Priority", m_Priority);
    }
    if (!ar.Field("ver", ver) || ver > 2) return false;
    if (!ar.Stream().Bool(m_Enabled) || !ar.Field("proto", proto) || proto < 0 || proto >= kIPProtocolCount)
        return false;
    if (!ar.Field("cnt", cnt) || cnt < 0 || cnt > kRangeCount) return false;
    for (int32_t i = 0; i < cnt; ++i)
        if (!m_Ports[i].SerializeFields(ar)) return false;
    if (ver >= 2) return ar.Stream().Bool(m_Odd) && ar.Stream().Bool(m_Even) && ar.Field("m_Priority", m_Priority);
    m_Odd = m_Even = false;
    m_Priority = 0;
    return true;
}

bool IPPortMap::SerializeFields(CZuFieldArchive& ar)
{
    BYTE ver = 1;
    if (ar.m_bStoring) {
        const CArrayEx<int32_t> protocols = SortedProtocols();
        int32_t cnt = static_cast<int32_t>(protocols.GetSize());
        if (!ar.Field("ver", ver) || !ar.Field("cnt", cnt)) return false;
        for (int64_t i = 0; i < protocols.GetSize(); ++i) {
            IPPortMapItem item;
            Lookup(protocols[i], item);
            if (!item.SerializeFields(ar)) return false;
        }
        return true;
    }
    int32_t cnt = 0;
    if (!ar.Field("ver", ver) || ver > 1) return false;
    Clear();
    if (!ar.Field("cnt", cnt) || cnt < 0) return false;
    for (int32_t i = 0; i < cnt; ++i) {
        IPPortMapItem item;
        if (!item.SerializeFields(ar)) return false;
        if (item.proto != IPP_GRE_OBSOLETE) SetItem(item.proto, item, false);
    }
    RebuildAutoProtocols();
    return true;
}

namespace {

// Items of protocols that the loaded set lacks come from the defaults: enabled only where the
// loaded "All Packets" item is enabled and covers every range, nothing is "Auto" and nothing
// conflicts.
void MergeNewDefaults(IPPortMapSet& set)
{
    IPPortMapItem all;
    if (!set[IPT_ANY].Lookup(IPP_ALL_PACKETS, all)) return;
    const IPPortMapSet& defaults = ZuGetDefaultPortMaps();
    for (int t = 0; t < kIPPortMapCount; ++t) {
        bool changed = false;
        const CArrayEx<int32_t> protocols = defaults[t].SortedProtocols();
        for (int64_t i = 0; i < protocols.GetSize(); ++i) {
            IPPortMapItem item, existing;
            if (set[t].Lookup(protocols[i], existing)) continue;
            defaults[t].Lookup(protocols[i], item);
            if (item.m_Enabled) {
                bool keep = all.m_Enabled && !ZuFindPortConflict(set, t, item);
                for (const IPPortRange& r : item.m_Ports) {
                    if (!keep) break;
                    if (r.m_min == 0) keep = false;
                    if (r.m_min <= 0) continue;
                    bool inside = false;
                    for (const IPPortRange& a : all.m_Ports)
                        if (a.m_min > 0 && a.m_min <= r.m_min && High(r) <= High(a)) inside = true;
                    keep = inside;
                }
                item.m_Enabled = keep;
            }
            set[t].SetItem(protocols[i], item, false);
            changed = true;
        }
        if (changed) set[t].RebuildAutoProtocols();
    }
}

} // namespace

bool ZuSerializePortMaps(CZuFieldArchive& ar, IPPortMapSet& set)
{
    BYTE ver = 2;
    int32_t cnt = kIPPortMapCount;
    if (ar.m_bStoring) {
        if (!ar.Field("ver", ver) || !ar.Field("cnt", cnt)) return false;
        for (int t = 0; t < kIPPortMapCount; ++t)
            if (!set[t].SerializeFields(ar)) return false;
        return true;
    }
    if (!ar.Field("ver", ver) || ver > 2 || !ar.Field("cnt", cnt) || cnt < 0) return false;
    if (ver == 2) {
        if (cnt > kIPPortMapCount) return false;
        for (int32_t t = 0; t < cnt; ++t)
            if (!set[t].SerializeFields(ar)) return false;
    } else {
        if (cnt > 6) return false;
        IPPortMap maps[6];
        for (int32_t t = 0; t < cnt; ++t)
            if (!maps[t].SerializeFields(ar)) return false;
        for (int t = 0; t < kIPPortMapCount; ++t)
            set[t] = maps[t];
    }
    MergeNewDefaults(set);
    return true;
}
