// Bodies of the descriptor, value and constraint operations that later layers of the data-type
// system supply (wire and generic encodings, text, equality, validation, constraint checking and
// description, script access). The model declares the virtual operations; each layer installs
// its functions here at start-up. An operation without an installed body raises
// CZuNotImplemented with the operation's name.
#pragma once

#include "datatypes/model/FoundationLink.h"

class CZuDTD;
class CZuDV;
class CZuDC;
class CZuDCMultiple;
class CZuBitString;
class CZuExceptions;

struct CZuDataTypeHooks
{
    // Descriptors.
    void (*encodeValSpecific)(const CZuDTD* dtd, const CZuDV* val, CZuBitString& bits, DWORD opts) = nullptr;
    void (*decodeValSpecific)(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos,
                              DWORD opts) = nullptr;
    void (*encodeValGeneric)(const CZuDTD* dtd, const CZuDV* val, CZuBitString& bits, DWORD opts) = nullptr;
    void (*decodeValGeneric)(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                             int32_t version) = nullptr;
    void (*encode)(const CZuDTD* dtd, const CZuDV* val, CZuBitString& bits, DWORD opts) = nullptr;
    void (*decode)(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors,
                   DWORD opts) = nullptr;
    void (*formatValDecorations)(const CZuDTD* dtd, const CZuDV* val, CString& text, DWORD dispFlags) = nullptr;
    BOOL (*checkTableColumn)(const CZuDTD* dtd, const CZuDV* table, int32_t column, CString* error) = nullptr;
    CString (*charToText)(const CZuDTD* dtd, DWORD code, DWORD dispFlags) = nullptr;
    int32_t (*nextCharFromText)(const CZuDTD* dtd, const CString& text, int32_t& pos, DWORD& code) = nullptr;
    CZuDTD* (*dtdForVariant)(const CZuDTD* dtd, const VARIANT& var) = nullptr;
    DISPID (*dtdGetDispID)(CZuDTD* dtd, const char* name) = nullptr;
    // Version 14 of the formatter moves the space before "(*" back and forth on this line.
    // clang-format off
    HRESULT (*dtdInvoke)(CZuDTD* dtd, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) = nullptr;
    // clang-format on

    // Values.
    BOOL (*isEqualTo)(const CZuDV* val, const CZuDV* other, DWORD eqFlags) = nullptr;
    void (*formatVal)(const CZuDV* val, CString& text, DWORD dispFlags) = nullptr;
    void (*fromVariant)(CZuDV* val, const VARIANT& var) = nullptr;
    void (*toVariant)(const CZuDV* val, VARIANT& var) = nullptr;
    void (*validate)(const CZuDV* val, DWORD flags, void* reserved) = nullptr;
    BOOL (*fromStr)(CZuDV* val, const char* text, CString* error) = nullptr;
    CString (*getTextEx)(const CZuDV* val, BOOL detailed) = nullptr;
    BOOL (*tryFromStr)(CZuDV* val, const char* text, CString* error, BOOL validate) = nullptr;
    uint64_t (*getHash)(const CZuDV* val) = nullptr;
    void (*getItem)(CZuDV* val, VARIANT& result, int32_t index) = nullptr;
    // Sample content of a new value made with sample flags (0x10 without 0x4); replaces the
    // value kinds' own first-or-smallest defaults when installed.
    void (*fillSample)(CZuDV* val, DWORD creationFlags) = nullptr;
    // A new open-type value: creates the alternative its table constraint fixes, or registers
    // the value with the component relation that chooses its alternative later.
    void (*openValueCreated)(CZuDV* openVal, DWORD creationFlags) = nullptr;
    // Integer and boolean fields: the number in the container's bits.
    void (*fieldSetVal)(CZuDV* field, int64_t number) = nullptr;
    int64_t (*fieldGetVal)(const CZuDV* field) = nullptr;
    // Field variants of composed kinds: writes the field back into its container.
    void (*complexFieldMarkChanged)(CZuDV* field, BOOL deep) = nullptr;
    // Fielded strings: re-reads the fields over a range of changed bits.
    void (*syncFields)(CZuDV* fielded, UINT first, UINT end, DWORD flags) = nullptr;
    DISPID (*dvGetDispID)(CZuDV* val, const char* name) = nullptr;
    HRESULT (*dvInvoke)(CZuDV* val, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) = nullptr;

    // Constraints (dispatching on the constraint's class).
    BOOL (*check)(const CZuDC* dc, const CZuDV* val, DWORD flags) = nullptr;
    BOOL (*conform)(CZuDC* dc, CZuDV* val) = nullptr;
    // The values inside val that the constraint designates.
    void (*enumVals)(const CZuDC* dc, std::vector<CZuDV*>& vals, CZuDV* val) = nullptr;
    void (*describe)(const CZuDC* dc, CZuFormattedList& out) = nullptr;
    BOOL (*checkParts)(const CZuDC* set, const CZuDV* val, DWORD flags) = nullptr;
    BOOL (*checkElements)(const CZuDC* inner, const CZuDV* val, DWORD flags) = nullptr;
    BOOL (*checkComponents)(const CZuDC* inner, const CZuDV* val, DWORD flags) = nullptr;
    BOOL (*checkMultiple)(const CZuDCMultiple* list, const CZuDV* val, DWORD flags, int32_t* failIdx) = nullptr;
};

// The installed bodies (one process-wide table).
CZuDataTypeHooks& ZuDataTypeHooks();

// Calls the installed body of an operation, or raises CZuNotImplemented.
#define ZU_LAYER_CALL(hook, what, ...)                                                                                 \
    do {                                                                                                               \
        if (auto zuFn = ZuDataTypeHooks().hook) return zuFn(__VA_ARGS__);                                              \
        ZuDTNotImplemented(what);                                                                                      \
    } while (0)
