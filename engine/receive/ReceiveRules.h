// The transceiver choice and verbosity gates of reception. These repeat the run rules of the
// stack model's transceivers with the engine's own texts; they work on the transceiver interface
// alone.
#pragma once

#include "stack/model/Transceiver.h"

// A level logs receives when it is above 0 and not 7.
bool ZuVerbosityLogsReceives(int32_t verbosity);
// A level shows packet contents at 2 to 6 and above 8.
bool ZuVerbosityShowsContents(int32_t verbosity);
// The names of transceivers joined with ", " and " or " before the last one.
CString ZuJoinTransceiverNames(const CArrayEx<CZuPCO::CTransceiver*>& list);
// The transceiver through which a PDU of the PCO is sent: with the PCO's flag 0x200000 and more
// than one ready transceiver, the first ready one that wants the PDU; else the first ready one;
// null when none is ready.
CZuPCO::CTransceiver* ZuChooseSendTransceiverOf(CZuPCO* pco, const CZuDV* pdu, CZuPCO::CTransceiver::CStateMap& states);
