// Port-map entries of the capture tests: a protocol enabled on the given ports of one transport.
#pragma once

#include "decoding_settings/portmap/PortMap.h"

#include <gtest/gtest.h>

#include <string>

inline void ZuTestMapPorts(IPPortMapSet& maps, int32_t protocol, int transport, const std::string& ports)
{
    IPPortMapItem item;
    item.proto = protocol;
    item.m_Enabled = true;
    item.m_Priority = 100;
    CString error;
    ASSERT_TRUE(IPPortMapItem::ParsePorts(item, ports.c_str(), error)) << error.GetString();
    maps[transport].SetItem(protocol, item);
}
