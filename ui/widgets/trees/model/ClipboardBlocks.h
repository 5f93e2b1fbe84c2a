// The byte forms of the tree views' clipboard data apart from any toolkit: raw bytes under
// "BinaryData-358349" (a 32-bit little-endian count, then the bytes), text (the bytes and a 0),
// and object blocks (the object's class record, then its own archive). Readers take blocks from
// other processes: every length is checked against the bytes present.
#pragma once

#include "platform/Object.h"
#include "platform/String.h"

#include <cstddef>
#include <vector>

constexpr const char* ZU_BINARY_DATA_FORMAT = "BinaryData-358349";
// The largest object block read by default, and the one the sheet view reads while dragging.
constexpr size_t kZuObjectBlockCap = 1024 * 1024;
constexpr size_t kZuDragObjectBlockCap = 8192;

std::vector<BYTE> ZuMakeBinaryBlock(const BYTE* bytes, UINT count);
// False for a block under 4 bytes (count untouched); else the stored count clamped to the bytes
// present, and those bytes.
bool ZuReadBinaryBlock(const BYTE* block, size_t size, std::vector<BYTE>& bytes);

std::vector<BYTE> ZuMakeTextBlock(const CString& text);
// The bytes up to the first 0 (the whole block without one).
CString ZuReadTextBlock(const BYTE* block, size_t size);

// The object with its class record (tag 0xFFFF, schema, the class name's length and the name),
// then the object's archive. False (out empty) when writing failed.
bool ZuWriteObjectBlock(CObject& object, std::vector<BYTE>& out);
// Reads an object of exactly the class expected (the class name and schema are checked before
// anything is created): into object when given (it must be of that class), else into a new one.
// Raises the archive error for another class, a block over maxBytes, a short block or bytes left
// over; a memory error passes through.
CObject* ZuReadObjectBlock(const BYTE* block, size_t size, const CRuntimeClass* expected, CObject* object,
                           size_t maxBytes = kZuObjectBlockCap);
