// The foundation library: containers, strings, errors, locks, bit strings, the late-binding
// base, socket addresses, clock, trace, command line and files.
#pragma once

#include "platform/platform.h"
#include "foundation/trace/Trace.h"
#include "foundation/containers/ArrayCompact.h"
#include "foundation/containers/ArrayEx.h"
#include "foundation/containers/ByteArrayEx.h"
#include "foundation/errors/ErrorContext.h"
#include "foundation/errors/ErrorMessages.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/errors/SeverityText.h"
#include "foundation/sync/AutoDelete.h"
#include "foundation/sync/CriticalSection.h"
#include "foundation/sync/OnceGuard.h"
#include "foundation/sync/SRWLock.h"
#include "foundation/system/StartupExit.h"
#include "foundation/containers/Map2012.h"
#include "foundation/containers/MapHash.h"
