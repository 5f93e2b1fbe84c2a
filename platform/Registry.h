// The per-user registry store: typed values (REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_BINARY) under
// key paths, kept in $XDG_CONFIG_HOME/Tessvar/Marlowin/registry.ini (default ~/.config/...).
//
// File form, one key per section, key levels joined by "/" and compared without regard to case:
//   [Software/Tessvar/Marlowin/General]
//   Path=REG_SZ:/opt/marlowin
//   Count=REG_DWORD:12
//   Blob=REG_BINARY:00ff10
// Texts escape "\\", "\n", "\r", "\t" and any other byte below 0x20 as "\xHH". A value name is
// everything before the first "=". Lines starting with ";" or "#" are comments; they and lines
// of other types are kept as they are when the store is rewritten.
#pragma once

#include "platform/String.h"

#include <string>
#include <vector>

constexpr DWORD ZU_REG_SZ = 1;
constexpr DWORD ZU_REG_EXPAND_SZ = 2;
constexpr DWORD ZU_REG_BINARY = 3;
constexpr DWORD ZU_REG_DWORD = 4;

// The root keys; only the current user's store exists.
enum class ZuRegRoot
{
    CurrentUser,
    LocalMachine
};

// The store's file path.
CString ZuRegistryFilePath();

// Reads one value: false when the key or the value is absent (or the root has no store). type
// and data receive the stored type and bytes (texts without a terminating zero).
bool ZuRegQueryValue(ZuRegRoot root, const char* keyPath, const char* valueName, DWORD& type,
                     std::vector<unsigned char>& data);
// Whether the key exists.
bool ZuRegKeyExists(ZuRegRoot root, const char* keyPath);
// Writes one value (the store is rewritten atomically: a fresh owner-only temporary file, flushed
// to disk, then renamed over it). False when the type is none of the four (a REG_DWORD takes
// exactly 4 bytes), a name cannot be stored (a line end; in a value name "=", or a leading "[",
// ";" or "#"), or the store cannot be written.
bool ZuRegSetValue(ZuRegRoot root, const char* keyPath, const char* valueName, DWORD type,
                   const std::vector<unsigned char>& data);

// The store's file is read only when it is a regular file, and reading never blocks: a FIFO, a
// device or a socket in its place, or a file that cannot be read, reads as an empty store and is
// never replaced by a write (ZuRegSetValue answers false); the user is told once, through the
// message hook, with the file's name.

// The file form of a store text as this store writes it back after reading it (values parsed
// and written again, lines it does not read kept): the store's own reader and writer, for
// checks of the file form. Reading what it answers answers the same.
CString ZuRegNormalizeStoreText(const std::string& text);
