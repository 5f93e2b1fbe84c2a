// The archive forms of message sequences and their steps, and the small objects that carry a
// value, a message type or a list of PCOs through the clipboard and drag and drop.
//
// Archives from outside the process are read by value only: a reader creates only the classes
// its format names, checks every count against the bytes that remain and never takes a pointer
// from the data.
#pragma once

#include "flowchart/file/ModelFile.h"
#include "flowchart/model/Actions.h"
#include "platform/Archive.h"

#include <memory>
#include <vector>

// The clipboard format names (also the class names in the archives).
constexpr const char* ZU_CF_MS = "CZuMS";
constexpr const char* ZU_CF_DV = "CZuObjectDV";
constexpr const char* ZU_CF_MSGTYPE = "CZuObjectMsgType";
constexpr const char* ZU_CF_PCOS = "CZuObjectPCOs";

// The low-memory test that a sequence reader makes every 100 objects. The default asks the
// system (MemAvailable below 32 MiB); tests install their own. Answers the previous probe.
using ZuLowMemoryProbe = bool (*)();
ZuLowMemoryProbe ZuSetLowMemoryProbe(ZuLowMemoryProbe probe);
bool ZuIsMemoryLow();

// Writes one step as an object reference (new-class tag with schema and name the first time a
// class is written, the class tag after that); reads one back, creating only step classes.
class CZuMSObjectArchive
{
public:
    CZuMSObjectArchive() = default;
    // For steps that follow other objects in the same archive: the next map index is firstIndex
    // (the objects before took the indices below it).
    explicit CZuMSObjectArchive(uint32_t firstIndex) : m_MapCount(firstIndex) {}
    void WriteAction(CArchive& ar, const CZuMSAction& action);
    std::unique_ptr<CZuMSAction> ReadAction(CArchive& ar);

private:
    std::vector<const CRuntimeClass*> m_Classes; // indexed by map index
    uint32_t m_MapCount = 1;                     // index 0 is the null object
    std::vector<std::pair<const CRuntimeClass*, uint32_t>> m_Written;
};

// A value on the clipboard. The object never owns m_DV; a value it read belongs to the reader,
// who takes it with TakeLoaded (what is not taken goes with the object).
class CZuObjectDV : public CObject
{
public:
    DECLARE_SERIAL(CZuObjectDV)
    CZuObjectDV() = default;
    explicit CZuObjectDV(const CZuDV* dv) : m_DV(dv) {}
    void Serialize(CArchive& ar) override;
    std::unique_ptr<CZuDV> TakeLoaded() { return std::move(m_Loaded); }

    const CZuDV* m_DV = nullptr;

private:
    std::unique_ptr<CZuDV> m_Loaded;
};

// A message type on the clipboard, with the view it came from.
class CZuObjectMsgType : public CObject
{
public:
    DECLARE_SERIAL(CZuObjectMsgType)
    CZuObjectMsgType() = default;
    CZuObjectMsgType(const CZuGnrlzdPDUType& type, uint64_t sourceWnd) : m_Type(type), m_SourceWnd(sourceWnd) {}
    void Serialize(CArchive& ar) override;

    CZuGnrlzdPDUType m_Type;
    uint64_t m_SourceWnd = 0;
};

// A list of PCOs on the clipboard (the provider's, not owned).
class CZuObjectPCOs : public CObject
{
public:
    DECLARE_SERIAL(CZuObjectPCOs)
    CZuObjectPCOs() = default;
    explicit CZuObjectPCOs(const CArrayEx<CZuPCO*>& pcos) : m_PCOs(pcos) {}
    void Serialize(CArchive& ar) override;

    CArrayEx<CZuPCO*> m_PCOs;
};

// The clipboard bytes of an object (its own archive) and the object read back from them. The
// readers raise the framework's archive and memory exceptions; a sequence that ran out of memory
// keeps the steps read so far (ZuLoadMSFromBytes then still raises).
std::vector<BYTE> ZuStoreToBytes(CObject& object);
void ZuLoadFromBytes(CObject& object, const BYTE* data, size_t size);

// The records of the actions that flowchart nodes embed, as files hold them: the version byte
// ZU_SDL_ACTION_STEP_FORM and the step's own archive form. Reading also takes the first record
// form (version 1) that older files hold.
void ZuSerializeStepRecord(CArchive& ar, CZuMSActionProcess& action);
void ZuSerializeStepRecord(CArchive& ar, CZuMSActionReceive& action);
void ZuSerializeStepRecord(CArchive& ar, CZuMSActionSend& action);
// The three records above as the flowchart file's action archive hooks.
ZuSDLActionArchiveHooks ZuStepRecordHooks();
