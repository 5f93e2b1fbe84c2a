// What the capture-decoding benchmarks decode with: the IP family with DNS and NTP, built after
// the record protection is installed (as the program does), and the capture settings of the
// sequential pass (the default port map with TLS on 443, checksums not checked — generated
// frames carry none — and the key log).
#pragma once

#include "tests/capture/UpperProtocolSet.h"

#include "capture/parser/MsgParser.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "transport/tls/TLSRecordBodies.h"

#include <string>

struct CBenchTLSHooks
{
    bool tls = ZuInstallTLSHooks();
};
struct CBenchUpperSet : CBenchTLSHooks, CUpperProtocolSet
{
};

inline CBenchUpperSet& ZuBenchUpperSet()
{
    static CBenchUpperSet set;
    return set;
}

inline CTraceDescription ZuBenchTraceDescription(const std::string& keyLog)
{
    CTraceDescription d;
    d.m_Settings.m_IPPortMaps = ZuGetDefaultPortMaps();
    IPPortMapItem item;
    item.proto = IPP_SIP; // the TLS table wins whatever protocol its entry names
    item.m_Enabled = true;
    CString error;
    IPPortMapItem::ParsePorts(item, "443", error);
    d.m_Settings.m_IPPortMaps[IPT_TLS].SetItem(IPP_SIP, item);
    d.m_Settings.m_OtherFlags |= zu_capture::noChecksumIp | zu_capture::noChecksumTcp | zu_capture::noChecksumUdp;
    d.m_Settings.m_KeyLogFile = keyLog.c_str();
    return d;
}
