// The steps of the network provider's construction that this library builds: the MIME grammars,
// the QUIC definitions and the NTP definitions.
#pragma once

// Installs the three builders into the network provider's construction hooks.
void ZuInstallNTPQUICMIMEBuilders();
