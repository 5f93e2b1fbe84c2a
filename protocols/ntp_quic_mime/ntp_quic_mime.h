// NTP, QUIC and MIME definitions: the NTP provider, the MIME provider with its grammars and body type.
#pragma once

#include "protocols/ntp_quic_mime/MIMEProvider.h"
#include "protocols/ntp_quic_mime/NTPProvider.h"
#include "protocols/ntp_quic_mime/TypeDiscrPair.h"
