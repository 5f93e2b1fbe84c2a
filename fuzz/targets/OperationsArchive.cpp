// Archive records of the operations subsystem from flowchart files: variables, variable sets,
// assignments, assignment lists, text-include groups, operations and versioned operation lists. Octet 0 picks the
// record; the rest is the archive. A record that loads is written again, and what it writes must load and write the
// same bytes once more; whole PDU values go through the stack model's value records. A small registry with the layer
// "Demo" and its type "Msg" stands behind the type references.
#include "datatypes/model/DTDKinds.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "operations/records/AssignmentRecords.h"
#include "operations/records/OperationArchive.h"
#include "operations/records/VariableRecords.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "stack/model/EventCodeRange.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

void InstallRegistry()
{
    static bool done = false;
    if (done) return;
    done = true;
    auto* reg = new CZuDataTypeRegistry;
    CZuPCO* demo = reg->AddPCO(
        "IP", CZuIdentified("Demo"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, 950, 950), CArrayEx<CZuTypeDiscr*>(),
        CArrayEx<CZuPCO::CTransformer*>(), CArrayEx<CZuPCO::CTransceiver*>(), CArrayEx<CZuPCO::CEventSet*>(),
        CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr, CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
    auto* msg = new CZuDTDStruct;
    // Fixed-width members: their wire form reads back as written.
    msg->AddMbr(CZuIdentified("a"), new CZuDTDInteger(FALSE, 32, TRUE, 0), FALSE, nullptr);
    msg->AddMbr(CZuIdentified("arr"), new CSpreadArray(new CZuDTDInteger(FALSE, 32, TRUE, 0)), FALSE, nullptr);
    reg->RegisterType(CZuIdentified("Msg"), msg, 0x30, demo);
    CZuDataTypeRegistry::FinishType(msg);
    ZuSetCurrentRegistry(reg);
}

using Fn = std::function<void(CArchive&)>;

std::vector<BYTE> Store(const Fn& fn)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        fn(ar);
        ar.Close();
    }
    return file.Detach();
}

bool Load(const std::vector<BYTE>& bytes, const Fn& fn)
{
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    try {
        fn(ar);
        return true;
    } catch (const CException&) {
        return false;
    }
}

template <class T> void RoundTrip(const std::vector<BYTE>& input, void (*serialize)(CArchive&, T&))
{
    T first;
    if (!Load(input, [&](CArchive& ar) { serialize(ar, first); })) return;
    std::vector<BYTE> once;
    try {
        once = Store([&](CArchive& ar) { serialize(ar, first); });
    } catch (const CException&) {
        return; // a record that cannot be written (e.g. a value whose encoding fails)
    }
    T second;
    if (!Load(once, [&](CArchive& ar) { serialize(ar, second); })) std::abort();
    const std::vector<BYTE> twice = Store([&](CArchive& ar) { serialize(ar, second); });
    if (once != twice) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    InstallRegistry();
    const std::vector<BYTE> rest(data + 1, data + size);
    switch (data[0] % 7) {
    case 0: RoundTrip<CZuUDVar>(rest, &ZuSerializeUDVar); break;
    case 1: RoundTrip<CZuEngineRecords::CUDVars>(rest, &ZuSerializeUDVars); break;
    case 2: RoundTrip<CZuUDVarAss>(rest, &ZuSerializeUDVarAss); break;
    case 3: RoundTrip<CZuEngineRecords::CUDVarAsses>(rest, &ZuSerializeUDVarAsses); break;
    case 4: RoundTrip<CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>>(rest, &ZuSerializeTextIncludes); break;
    case 5: RoundTrip<CZuEngineRecords::CUDVarOp>(rest, &ZuSerializeUDVarOp); break;
    default: RoundTrip<CZuEngineRecords::CUDVarOps>(rest, &ZuSerializeUDVarOpsVersioned); break;
    }
    return 0;
}
