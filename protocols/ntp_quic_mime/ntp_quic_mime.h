// NTP, QUIC and MIME definitions: the NTP provider, the QUIC provider with its packet encoder, the
// MIME provider with its grammars and body type.
#pragma once

#include "protocols/ntp_quic_mime/Builders.h"
#include "protocols/ntp_quic_mime/MIMEProvider.h"
#include "protocols/ntp_quic_mime/NTPProvider.h"
#include "protocols/ntp_quic_mime/QUICEncoder.h"
#include "protocols/ntp_quic_mime/QUICProvider.h"
#include "protocols/ntp_quic_mime/TypeDiscrPair.h"
