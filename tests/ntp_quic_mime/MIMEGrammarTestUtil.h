// Helpers of the MIME grammar tests: one built provider for all tests, decoding a text with a
// rule directly and through the decoding frame, and reading members of decoded values.
#pragma once

#include "protocols/ntp_quic_mime/ntp_quic_mime.h"
#include "tests/text/TextValueTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mimetest {

// A provider built once; tests must not free its tables.
inline CPr_MIME& Built()
{
    static CPr_MIME* p = [] {
        auto* m = new CPr_MIME;
        m->BuildDefinitions();
        return m;
    }();
    return *p;
}

// The full table of 92 rules as the builder had it, rebuilt from the two exported tables.
inline CZuTextType* MsgRule(const char* name)
{
    return Built().m_MessageRules->FindRule(name);
}

// Decoding, writing back and reading values, as the text tests share them.
using namespace textvaluetest;

} // namespace mimetest

namespace mimetest {

// A table of all 92 rules: a copy of the message rules with the MIME rules built on top.
inline CZuTextRuleTable& FullTable()
{
    static CZuTextRuleTable* t = [] {
        auto* table = new CZuTextRuleTable(*Built().m_MessageRules);
        Built().AddHeaderRules(*table, 0, 0);
        return table;
    }();
    return *t;
}

inline CZuTextType* Rule(const char* name)
{
    return FullTable().FindRule(name);
}

} // namespace mimetest
