// What the send encoder needs of the text-protocol engine, which lies above the stack model: the
// engine installs these hooks at start-up (tests install fakes). A text SDU part (a character
// string) is filled with the text form of the upper PDU.
#pragma once

#include "datatypes/model/DV.h"

// The tree of send texts that runs beside a PDU tree: one node per PDU, its lines the encoding
// texts of the transfers into the PDU below.
using CZuSendTextNode = CZuTree<CZuFormatted>;

struct CZuSendTextHooks
{
    // Whether the value's type is a text type (its PDUs are text, not bits).
    bool (*isTextValue)(const CZuDV* val) = nullptr;
    // Writes the value as text; false when it cannot (the reason goes to the debug trace).
    bool (*encodeText)(const CZuDV* val, CString& text) = nullptr;
    // The characters that the text type of the value reads from bits (the stray data behind a
    // text PDU).
    CString (*charsFromBits)(const CZuDV* val, const CZuBitString& bits) = nullptr;
    // The representation type that the first encoding method of a type names (null: none); the
    // send texts show each transfer in it.
    const CZuDTD* (*reprTypeOf)(const CZuDTD* dtd) = nullptr;
};

// Installs the hooks (null: none). The previous hooks are answered.
const CZuSendTextHooks* ZuSetSendTextHooks(const CZuSendTextHooks* hooks);
const CZuSendTextHooks* ZuGetSendTextHooks();
// The representation type of a type's first encoding method, through the hooks; null when none.
const CZuDTD* ZuGetSendReprType(const CZuDTD* dtd);
