// The Receive and Send editors' clipboard payloads pasted from anywhere: the first byte chooses
// a "CZuObjectPCOs" list (read by PCO name) or a "CZuEngineCUDVarAsses" record list. Whatever the
// bytes, a paste adds only candidate PCOs, each once, and only records that read back whole; a
// record list that reads stores to bytes that read back the same.
#include "datatypes/model/DTDKinds.h"
#include "stack/provider/ProviderState.h"
#include "stack/stack.h"
#include "tests/stack/support/PcoBuilder.h"
#include "ui/step_editors/model/ReceiveEditModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Layer "IP" under layer "UDP", each with one type; a variable "v".
struct CSmallStack
{
    CSmallStack()
    {
        ZuSetCurrentRegistry(&reg);
        for (CZuDTDStruct* s : {&datagram, &segment}) {
            s->AddMbr(CZuIdentified("x"), &u8, FALSE, nullptr);
            s->AddMbr(CZuIdentified("data"), &octets, FALSE, nullptr);
        }
        ip = stacktest::AddTestPCO(reg, "IP");
        reg.RegisterType(CZuIdentified("Datagram"), &datagram, 0x30, ip);
        down = stacktest::NewTestTransformer(ip, CZuValPath("data"));
        stacktest::CPcoArgs a;
        a.down.Add(down.get());
        udp = stacktest::AddTestPCO(reg, "UDP", a);
        reg.RegisterType(CZuIdentified("Segment"), &segment, 0x30, udp);
        reg.Finish(0);
        CZuEngineRecords::CUDVar v;
        v.m_ident = CZuIdentified("v");
        v.m_pDTD = &u8;
        vars.Add(v);
    }
    CZuDataTypeRegistry reg{1, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDOctetStr octets;
    CZuDTDStruct datagram, segment;
    std::unique_ptr<CZuPCO::CTransformer> down;
    CZuPCO* ip = nullptr;
    CZuPCO* udp = nullptr;
    CZuEngineRecords::CUDVars vars;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static CSmallStack stack;
    const BYTE* body = data + 1;
    const size_t n = size - 1;
    CZuMSActionReceive receive(CZuGnrlzdPDUTypes(CZuGnrlzdPDUType(stack.udp)));
    CZuMSChanges changes;
    CZuReceiveEditModel model(receive, changes, &stack.vars, true);
    if (data[0] % 2 == 0) {
        const std::vector<int32_t> added = model.PastePCOs(body, n);
        if (added.size() != static_cast<size_t>(receive.m_AdditionalPCOs.GetSize())) std::abort();
        for (int64_t i = 0; i < receive.m_AdditionalPCOs.GetSize(); ++i)
            if (receive.m_AdditionalPCOs[i] != stack.ip) std::abort();
        return 0;
    }
    CZuEngineRecords::CUDVarAsses read;
    const bool whole = ZuLoadAssesPayload(body, n, read);
    const ZuRecordPaste pasted = model.PasteRecords(ZuReceiveList::assignments, body, n);
    if (!whole && !pasted.added.empty()) std::abort();
    if (static_cast<int64_t>(pasted.added.size()) > read.GetSize()) std::abort();
    if (whole) {
        std::vector<int32_t> all;
        for (int32_t i = 0; i < read.GetSize(); ++i)
            all.push_back(i);
        const std::vector<BYTE> again = CZuReceiveEditModel::CopyRecords(read, all);
        CZuEngineRecords::CUDVarAsses second;
        if (!again.empty() && !ZuLoadAssesPayload(again.data(), again.size(), second)) std::abort();
        if (!again.empty() && CZuReceiveEditModel::CopyRecords(second, all) != again) std::abort();
    }
    return 0;
}
