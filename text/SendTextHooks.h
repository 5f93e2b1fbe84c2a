// The text engine's part of sending: the send encoder of the stack model fills a character-string
// SDU part with the text of the upper PDU through hooks (stack/send/SendText.h), and shows each
// transfer in the representation type of the PDU's first encoding method. The text library
// installs its hooks at start-up (the program's start and the MIME builder call the installer);
// text types enter their representation type when their definition is finished.
#pragma once

// Installs the text engine's send-text hooks; answers true. Calling it again changes nothing.
bool ZuInstallTextSendHooks();
