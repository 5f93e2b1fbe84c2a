// The foundation classes that the data-type system stands on, gathered in one
// place so that the model headers include a single file.
#pragma once

#include "foundation/bits/BitString.h"
#include "foundation/bits/OctetString.h"
#include "foundation/containers/ArrayCompact.h"
#include "foundation/containers/ArrayEx.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/script/DispatchImpl.h"
#include "foundation/script/Identified.h"
#include "foundation/script/ScriptIds.h"
#include "foundation/script/Sized.h"
#include "foundation/sync/AutoDelete.h"
#include "foundation/text/CharString.h"
#include "foundation/text/Formatted.h"
#include "foundation/trace/Trace.h"
#include "platform/Automation.h"
#include "platform/HResult.h"
#include "platform/Variant.h"
#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The list that descriptions are written into.
using CZuFormattedList = CArrayEx<CZuFormatted>;
