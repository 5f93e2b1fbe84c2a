// The application's own commands that need the windows: Options (32779) and Online
// Documentation (57666), bound on the application object.
#pragma once

#include "platform/String.h"

class CZuApp;
class CZuMainFrame;

// The web address of the documentation: the maker's documentation host and "/studio.html".
CString ZuOnlineDocumentationAddress();

void ZuInstallAppCommands(CZuApp& app, CZuMainFrame& frame);
