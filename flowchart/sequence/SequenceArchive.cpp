#include "flowchart/sequence/SequenceArchive.h"

#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/file/ActionRecords.h"
#include "flowchart/model/ModelArchive.h"
#include "operations/records/AssignmentRecords.h"
#include "operations/records/OperationArchive.h"
#include "operations/records/VariableRecords.h"
#include "platform/Exceptions.h"
#include "platform/ReadGuards.h"
#include "stack/persist/ValueRecords.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_SERIAL(CZuObjectDV, CObject, 1)
IMPLEMENT_SERIAL(CZuObjectMsgType, CObject, 1)
IMPLEMENT_SERIAL(CZuObjectPCOs, CObject, 1)

namespace {

constexpr BYTE kStreakVersion = 1;
constexpr BYTE kActionVersion = 3;
constexpr BYTE kSendVersion = 1;
constexpr BYTE kReceiveVersion = 2;
constexpr BYTE kSleepVersion = 1;
constexpr BYTE kOperationsVersion = 2;
constexpr BYTE kProcessVersion = 3;
constexpr BYTE kSpecCaseVersion = 1;
constexpr BYTE kSequenceVersion = 1;
constexpr BYTE kClipObjectVersion = 1;

// The framework's object-reference tags.
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint32_t kMaxMapCount = 0x3FFFFFFEu;

// Writes the version byte, or reads it and rejects a newer one.
BYTE Version(CArchive& ar, BYTE current)
{
    if (ar.IsStoring()) {
        ar << current;
        return current;
    }
    BYTE v;
    ar >> v;
    if (v > current) ZuThrowNewerVersion(ar);
    return v;
}

template <class T> void Scalar(CArchive& ar, T& v)
{
    if (ar.IsStoring())
        ar << v;
    else
        ar >> v;
}

void Strings(CArchive& ar, CArrayEx<CString>& strings)
{
    ZuSerializeCountedBounded(ar, strings, 1, [](CArchive& a, CString& s) { Scalar(a, s); });
}

void PCOList(CArchive& ar, CArrayEx<CZuPCO*>& pcos)
{
    ZuSerializeCountedBounded(ar, pcos, 1, [](CArchive& a, CZuPCO*& pco) {
        if (a.IsStoring())
            ZuWritePCOAsType(a, pco);
        else
            pco = ZuReadPCOAsType(a);
    });
}

void SerializeSpecCases(CArchive& ar, CArrayEx<CZuMSActionReceive::CSpecCase>& cases)
{
    ZuSerializeCountedBounded(ar, cases, 5, [](CArchive& a, CZuMSActionReceive::CSpecCase& c) {
        Version(a, kSpecCaseVersion);
        Scalar(a, c.m_Code);
        ZuSerializeRegTypeConds(c, a);
    });
}

// The step classes that a sequence archive may name, and what the class factory makes.
struct StepClass
{
    const CRuntimeClass* cls;
    std::unique_ptr<CZuMSAction> (*make)();
};
const StepClass kStepClasses[] = {
    {RUNTIME_CLASS(CZuMSActionSend), [] { return std::unique_ptr<CZuMSAction>(new CZuMSActionSend); }},
    {RUNTIME_CLASS(CZuMSActionReceive), [] { return std::unique_ptr<CZuMSAction>(new CZuMSActionReceive); }},
    {RUNTIME_CLASS(CZuMSActionSleep), [] { return std::unique_ptr<CZuMSAction>(new CZuMSActionSleep); }},
    {RUNTIME_CLASS(CZuMSActionOperations), [] { return std::unique_ptr<CZuMSAction>(new CZuMSActionOperations); }},
    {RUNTIME_CLASS(CZuMSActionProcess), [] { return std::unique_ptr<CZuMSAction>(new CZuMSActionProcess); }},
};

const StepClass* FindStepClass(const CRuntimeClass* cls)
{
    for (const StepClass& s : kStepClasses)
        if (s.cls == cls) return &s;
    return nullptr;
}

const StepClass* FindStepClass(const char* name)
{
    for (const StepClass& s : kStepClasses)
        if (std::strcmp(s.cls->m_lpszClassName, name) == 0) return &s;
    return nullptr;
}

bool DefaultLowMemoryProbe()
{
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    char line[256];
    long long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) break;
    std::fclose(f);
    return kb >= 0 && kb < 32 * 1024;
}

ZuLowMemoryProbe g_lowMemory = DefaultLowMemoryProbe;

// Clipboard data never carries values by handle: the flag is off while it is written or read.
class CByValueScope
{
public:
    CByValueScope() { ZuSetSerializeFlags(m_saved, ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE); }
    ~CByValueScope() { ZuRestoreSerializeFlags(m_saved); }
    CByValueScope(const CByValueScope&) = delete;
    CByValueScope& operator=(const CByValueScope&) = delete;

private:
    DWORD m_saved = 0;
};

// A node's action record: the step form, or the first form that older files hold.
template <class A> void StepRecord(CArchive& ar, A& action, void (*firstForm)(CArchive&, A&))
{
    CByValueScope byValue; // files come from outside too
    if (ar.IsStoring()) {
        ar << ZU_SDL_ACTION_STEP_FORM;
        action.Serialize(ar);
        return;
    }
    BYTE v;
    ar >> v;
    if (v > ZU_SDL_ACTION_STEP_FORM) ZuThrowNewerVersion(ar);
    if (v == ZU_SDL_ACTION_STEP_FORM) {
        action.Serialize(ar);
        return;
    }
    firstForm(ar, action); // version 1 (and 0, which its reader took as well)
}

} // namespace

ZuLowMemoryProbe ZuSetLowMemoryProbe(ZuLowMemoryProbe probe)
{
    ZuLowMemoryProbe old = g_lowMemory;
    g_lowMemory = probe ? probe : DefaultLowMemoryProbe;
    return old;
}

bool ZuIsMemoryLow()
{
    return g_lowMemory();
}

// ---- the object references ----

void CZuMSObjectArchive::WriteAction(CArchive& ar, const CZuMSAction& action)
{
    const CRuntimeClass* cls = action.GetRuntimeClass();
    if (!FindStepClass(cls)) AfxThrowNotSupportedException();
    uint32_t index = 0;
    for (const auto& [c, i] : m_Written)
        if (c == cls) index = i;
    if (index == 0) {
        ar << kNewClassTag << static_cast<WORD>(cls->m_wSchema);
        const WORD len = static_cast<WORD>(std::strlen(cls->m_lpszClassName));
        ar << len;
        ar.Write(cls->m_lpszClassName, len);
        m_Written.emplace_back(cls, m_MapCount++);
    } else if (index < kBigObjectTag) {
        ar << static_cast<WORD>(kClassTag | index);
    } else {
        ar << kBigObjectTag << (kBigClassTag | index);
    }
    ++m_MapCount; // the object's own index
    const_cast<CZuMSAction&>(action).Serialize(ar);
}

std::unique_ptr<CZuMSAction> CZuMSObjectArchive::ReadAction(CArchive& ar)
{
    WORD tag;
    ar >> tag;
    uint32_t obTag;
    if (tag == kBigObjectTag) {
        ar >> obTag;
    } else {
        obTag = (static_cast<uint32_t>(tag & kClassTag) << 16) | (tag & ~kClassTag);
    }
    if (tag == kNullTag) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    const StepClass* step = nullptr;
    if (tag == kNewClassTag) {
        WORD schema, len;
        ar >> schema >> len;
        if (len == 0 || len >= 64) AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        char name[64];
        ar.ReadExact(name, len);
        name[len] = '\0';
        step = FindStepClass(name);
        if (!step) AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
        if (schema != step->cls->m_wSchema) AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
        if (m_MapCount >= kMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        if (m_Classes.size() <= m_MapCount) m_Classes.resize(m_MapCount + 1, nullptr);
        m_Classes[m_MapCount++] = step->cls;
    } else if (!(obTag & kBigClassTag)) {
        // A reference to an object read before: steps are owned once, so this is damaged data.
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    } else {
        const uint32_t index = obTag & ~kBigClassTag;
        if (index == 0 || index >= m_Classes.size() || !m_Classes[index])
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
        step = FindStepClass(m_Classes[index]);
    }
    if (m_MapCount >= kMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    ++m_MapCount;
    std::unique_ptr<CZuMSAction> action = step->make();
    // Steps come from the clipboard, drops and files: whatever their bytes make go wrong in the
    // step's reader is a bad archive.
    ZuReadOutsideBytes(ar.m_strFileName.GetString(), [&] { action->Serialize(ar); });
    return action;
}

// ---- the steps ----

void CZuMSAction::Serialize(CArchive& ar)
{
    Version(ar, kStreakVersion);
    Scalar(ar, m_Value);
    Strings(ar, m_Texts);
    const BYTE v = Version(ar, kActionVersion);
    if (v >= 3)
        Scalar(ar, m_Number);
    else
        m_Number = -1;
    Scalar(ar, m_State);
    Scalar(ar, m_Aux1);
    Scalar(ar, m_Aux2);
    if (v >= 2) ZuSerializeUDVars(ar, m_Vars);
}

void CZuMSActionSend::Serialize(CArchive& ar)
{
    CZuMSAction::Serialize(ar);
    Version(ar, kSendVersion);
    if (ar.IsLoading()) m_ValueMap.clear();
    ZuSerializePDUTree(m_PDUTree, ar, TRUE, 8192);
    CArrayEx<CString> unused; // always written empty; read and dropped
    Strings(ar, unused);
    ZuSerializeUDVarAsses(ar, m_Assignments);
}

void CZuMSActionReceive::Serialize(CArchive& ar)
{
    CZuMSAction::Serialize(ar);
    const BYTE v = Version(ar, kReceiveVersion);
    Scalar(ar, m_Timeout);
    Scalar(ar, m_AuxText);
    ZuSerializeCountedBounded(ar, m_ExpectedTypes, 1,
                              [](CArchive& a, CZuGnrlzdPDUType& t) { ZuSerializeGnrlzdPDUType(a, t); });
    PCOList(ar, m_AdditionalPCOs);
    Strings(ar, m_AuxTexts);
    SerializeSpecCases(ar, m_SpecialCases);
    ZuSerializeUDVarAsses(ar, m_Assignments);
    ZuSerializeUDVarAsses(ar, m_InstanceKey);
    if (v >= 2)
        ZuSerializePDUTree(m_ReceivedTree, ar, FALSE, 0);
    else
        m_ReceivedTree.FreePDUTreeValues();
}

void CZuMSActionSleep::Serialize(CArchive& ar)
{
    CZuMSAction::Serialize(ar);
    Version(ar, kSleepVersion);
    Scalar(ar, m_Time);
}

void CZuMSActionOperations::Serialize(CArchive& ar)
{
    CZuMSAction::Serialize(ar);
    Version(ar, kOperationsVersion);
    ZuSerializeUDVarOps(ar, m_Ops);
}

void CZuMSActionProcess::Serialize(CArchive& ar)
{
    CZuMSAction::Serialize(ar);
    const BYTE v = Version(ar, kProcessVersion);
    if (v >= 2 || ar.IsStoring()) {
        Scalar(ar, m_Delay);
        Scalar(ar, m_Period);
        Scalar(ar, m_Count);
    } else {
        int32_t delay, period, count;
        ar >> delay >> period >> count;
        m_Delay = ZuFormat("%d", delay);
        m_Period = ZuFormat("%d", period);
        m_Count = ZuFormat("%d", count);
    }
    ZuSerializeUDVarOps(ar, m_Ops);
}

// ---- the sequence ----

void CZuMS::Serialize(CArchive& ar)
{
    CZuMSObjectArchive objects;
    if (ar.IsStoring()) {
        if (m_Actions.size() > static_cast<size_t>(INT32_MAX)) AfxThrowNotSupportedException();
        ar << static_cast<int32_t>(m_Actions.size());
        Version(ar, kSequenceVersion);
        ZuSerializeUDVars(ar, m_Vars);
        for (const auto& action : m_Actions)
            objects.WriteAction(ar, *action);
        return;
    }
    m_Actions.clear();
    int32_t count;
    ar >> count;
    Version(ar, kSequenceVersion);
    ZuSerializeUDVars(ar, m_Vars);
    // Every step takes at least its tag and the two version bytes of its base.
    if (count < 0 || static_cast<ULONGLONG>(count) > ar.GetRemaining() / 4)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    // Memory is tested each time the number of steps still to read is a multiple of 100.
    for (int32_t left = count; left > 0;) {
        m_Actions.push_back(objects.ReadAction(ar));
        --left;
        if (left % 100 == 0 && ZuIsMemoryLow()) AfxThrowMemoryException();
    }
}

// ---- the clipboard objects ----

void CZuObjectDV::Serialize(CArchive& ar)
{
    Version(ar, kClipObjectVersion);
    if (ar.IsStoring()) {
        if (!m_DV) AfxThrowNotSupportedException();
        std::unique_ptr<CZuDV> slot(m_DV->Clone(0, 0).release());
        SerializeDV(slot, ar, 0, 0, nullptr, 16);
        return;
    }
    std::unique_ptr<CZuDV> slot;
    SerializeDV(slot, ar, 0, 0, nullptr, 16);
    m_Loaded = std::move(slot);
    m_DV = m_Loaded.get();
}

void CZuObjectMsgType::Serialize(CArchive& ar)
{
    Version(ar, kClipObjectVersion);
    ZuSerializeGnrlzdPDUType(ar, m_Type, TRUE);
    Scalar(ar, m_SourceWnd);
}

void CZuObjectPCOs::Serialize(CArchive& ar)
{
    Version(ar, kClipObjectVersion);
    PCOList(ar, m_PCOs);
}

std::vector<BYTE> ZuStoreToBytes(CObject& object)
{
    CByValueScope byValue;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        ar.Close();
    }
    return file.Detach();
}

void ZuLoadFromBytes(CObject& object, const BYTE* data, size_t size)
{
    CByValueScope byValue;
    CMemFile file(data, size);
    CArchive ar(&file, CArchive::load);
    ZuReadOutsideBytes(nullptr, [&] { object.Serialize(ar); });
}

// ---- the records of flowchart nodes ----

void ZuSerializeStepRecord(CArchive& ar, CZuMSActionProcess& action)
{
    StepRecord(ar, action, &ZuSerializeMSActionProcessBody);
}

void ZuSerializeStepRecord(CArchive& ar, CZuMSActionReceive& action)
{
    StepRecord(ar, action, &ZuSerializeMSActionReceiveBody);
}

void ZuSerializeStepRecord(CArchive& ar, CZuMSActionSend& action)
{
    StepRecord(ar, action, &ZuSerializeMSActionSendBody);
}

ZuSDLActionArchiveHooks ZuStepRecordHooks()
{
    ZuSDLActionArchiveHooks h;
    h.process = [](CArchive& ar, CZuMSActionProcess& a) { ZuSerializeStepRecord(ar, a); };
    h.receive = [](CArchive& ar, CZuMSActionReceive& a) { ZuSerializeStepRecord(ar, a); };
    h.send = [](CArchive& ar, CZuMSActionSend& a) { ZuSerializeStepRecord(ar, a); };
    return h;
}
