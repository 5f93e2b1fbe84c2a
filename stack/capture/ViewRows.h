// Hex-view data of a decoded message: the value rows of a PDU (one row per value and sub-value
// with its name, value text and bit range in the frame), the mapping of an encoding position to
// a row's bit range and bit pattern, and the comma-separated field listing of a PDU's values.
#pragma once

#include "stack/capture/DecodedMessage.h"

// The eight-character pattern of the bits first..last of one octet (bit numbers counted from the
// octet's most significant bit, 0 to 7): the field's bits as "0"/"1", other places ".".
CString ZuBitPatternText(BYTE octet, int32_t first, int32_t last);

// Sets the row's bits from a position relative to the PDU, and its bit pattern when the message
// bits are given and the field lies inside one octet.
void DVEncPos2ViewData(view_data& row, const CZuEncPosRec& pos, int32_t octetIndex, int32_t bitBase, uint32_t sduNumber,
                       const CZuBitString* message, DWORD flags);

// The arguments of DV2ViewList that stay the same down a value tree.
struct CZuViewListArgs
{
    DWORD dwFlags = 0;
    const CZuDumpOptions* pOptions = nullptr;
    char cFill = '.';
    const CZuBitString* pMessage = nullptr;
    int32_t nOctetIndex = 0;
    int32_t nBitBase = 0;
    bool bWithPositions = true;
    uint32_t nSDUNumber = 0;
};

// Appends the rows of a value and its sub-values.
void DV2ViewList(CViewList& rows, const CString& name, const CZuDV* val, const CZuViewListArgs& args, int32_t level,
                 bool noOwnRow, const CZuPCO::CTransformer* transformer);

// Appends the field listing of a value and its sub-values under the path.
void DV2FieldList(CString& listing, const CZuDV* val, const CZuValPath& path, const CZuDumpOptions* options);
