// A process-wide provider for the engine tests (the Settings type takes the provider's
// encoding-context types once per process, so the provider lives as long as the process): the
// 'TCP/IP Control' layer with its real transceiver and a small "Demo" layer above it whose
// messages travel as the data of UDP datagrams, and a decoder that the tests install.
//
// Demo messages: octet 0 is the kind. 1 'Hello' (Kind, Value 0..100, Text: the rest), 2 'Bye'
// (Kind, Code), 3 a keep-alive that carries no Demo PDU; any other kind cannot be decoded. A
// 'Hello' of one octet is decoded as far as it goes, with a decoding error.
#pragma once

#include "engine/engine.h"
#include "engine/instances/Kernel.h"
#include "stack/provider/Provider.h"
#include "transport/transceivers/IPControlTransceiver.h"

#include "tests/transport/TransceiverWait.h"

#include <memory>
#include <string>

namespace enginetest {

// A transceiver whose readiness and wish to send are set by the test.
class CSettableTransceiver : public CZuPCO::CTransceiver
{
public:
    explicit CSettableTransceiver(const char* name) : CTransceiver(CZuIdentified(name)) {}
    BOOL IsReady(CStateMap&) override { return ready; }
    BOOL IsReady2(CStateMap&) override { return ready; }
    BOOL WantsTX(CStateMap&, const CZuDV*) override { return wants; }
    BOOL ready = TRUE;
    BOOL wants = FALSE;
};

struct CTestStack
{
    CZuProvider* provider;
    CIPControlTransceiver* ip;
    CZuPCO* control;
    CZuPCO* demo;
    CZuPCO* other; // a layer with its own fake transceivers (send choice)
    CZuDTDStruct* hello;
    CZuDTDStruct* bye;
    CZuDTDStruct* ping;
    CZuDTDStruct* otherMsg;
};
CTestStack& Stack();

// The decoder of the test stack (installs itself into the engine on first use of Stack()).
void DecodeDemo(const CZuEngine::CDecodeRequest& request, CZuEngine::CDecodeOutput& out);

// The bytes of a 'Data Indication' (or any value with "Data").
std::string DataOf(const CZuDV* datum);

// Sets a Settings member of the engine (path below Settings).
void SetSetting(CZuEngine& engine, std::initializer_list<const char*> path, int64_t number);

// Switches the 'TCP/IP Control' transceiver on and asks it for a UDP socket on 127.0.0.1 (any
// port); the result of switching on (1 when on; nothing is asked otherwise).
BOOL OpenLoopbackUDP(CIPControlTransceiver* ip, CZuPCO::CTransceiver::CStateMap& states);

// The local UDP port that an open confirm reports.
int ConfirmedUDPPort(const CZuDV* confirm);

// Gives the kernel the test stack's provider and the transceiver set (with its states), and opens
// a UDP socket on 127.0.0.1 in it: the socket's local port, or 0 when it could not be opened.
int OpenKernelUDP(CZuKernel& kernel, CZuRunTransceivers& set);

} // namespace enginetest
