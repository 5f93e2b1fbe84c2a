// The current user's log-on name.
#pragma once

#include "platform/String.h"

// The log-on name of the effective user (at most 256 characters); the session's log-in name when
// the account database cannot tell; "SomeUser" when both fail or are empty.
CString ZuGetUserName();
