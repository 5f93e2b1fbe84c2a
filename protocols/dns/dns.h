// The DNS definitions.
#pragma once

#include "protocols/dns/DNSFraming.h"
#include "protocols/dns/DNSProvider.h"
#include "protocols/dns/StatefulDNSTypeDiscr.h"
