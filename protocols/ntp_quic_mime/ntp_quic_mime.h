// NTP, QUIC and MIME definitions: the MIME provider with its grammars and body type.
#pragma once

#include "protocols/ntp_quic_mime/MIMEProvider.h"
#include "protocols/ntp_quic_mime/TypeDiscrPair.h"
