// Loading of the program's optional run-time libraries (GnuTLS, libgcrypt, libpcap). They are
// loaded by soname through the system loader ("libgnutls.so.30"), never from the program's own
// folder or any other path. Tests install a loader that fails.
#pragma once

#include "platform/String.h"

struct ZuLibraryLoader
{
    void* (*open)(const char* soname); // null on failure
    void* (*symbol)(void* module, const char* name);
    void (*close)(void* module);
    const char* (*error)(); // the text of the last failure
};

// Installs a loader; null restores the system loader.
void ZuSetLibraryLoader(const ZuLibraryLoader* loader);

// Loads a library by soname. A name holding a path separator is refused. On failure writes the
// trace line "WARNING: failed to load '<name>', <reason>" and answers null.
void* ZuLoadLibraryNextToExe(const char* soname);

// An entry point of a loaded library, or null.
void* ZuGetLibraryProc(void* module, const char* name);

void ZuFreeLibrary(void* module);
