// The platform layer: the small stand-in for the system and class-library services the program
// is written against.
#pragma once

#include "platform/Archive.h"
#include "platform/Automation.h"
#include "platform/Bstr.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/HResult.h"
#include "platform/Object.h"
#include "platform/Rand.h"
#include "platform/SafeArray.h"
#include "platform/String.h"
#include "platform/StringResources.h"
#include "platform/Types.h"
#include "platform/Variant.h"
