// The application's own protocol set for the capture tests that import as the program does (made
// once per process, in the program's text style, with its TLS record cipher and the step
// services that adjust the exported steps): a test takes the set's text style and services for
// itself and gives the former ones back.
#pragma once

#include "app/core/ProtocolSetUp.h"
#include "flowchart/sequence/SequenceChanges.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/text/HexText.h"

class CAppProtocolSetScope
{
public:
    CAppProtocolSetScope()
        : m_oldStyle(ZuIsLowercaseTextStyle() != 0), m_oldHexDigits(ZuLowercaseHexDigits),
          m_provider(&ZuProtocolSetUp())
    {
        ZuSetTextStyle(1);
        ZuLowercaseHexDigits = TRUE;
        m_oldServices = ZuInstallMSActionServices();
    }
    ~CAppProtocolSetScope()
    {
        ZuSetMSActionServices(m_oldServices);
        ZuSetTextStyle(m_oldStyle ? 1 : 0);
        ZuLowercaseHexDigits = m_oldHexDigits;
    }
    CAppProtocolSetScope(const CAppProtocolSetScope&) = delete;
    CAppProtocolSetScope& operator=(const CAppProtocolSetScope&) = delete;
    CPr_NWK& Provider() const { return *m_provider; }

private:
    bool m_oldStyle;
    BOOL m_oldHexDigits;
    CPr_NWK* m_provider;
    ZuMSActionServices m_oldServices;
};
