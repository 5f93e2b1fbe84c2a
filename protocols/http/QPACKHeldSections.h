// The QPACK field sections that wait for inserts (RFC 9204 section 2.1.2): a section whose
// Required Insert Count is above the inserts its direction has received cannot be resolved until
// the encoder stream brings them. The direction's record holds it in "Blocked Sections" (stream
// id, Required Insert Count, the inserts received so far); when the encoder stream's instructions
// raise the insert count to its Required Insert Count it is resolved against the table as it then
// stands, and leaves the list.
//
// What becomes of a held section is shared: the record that holds it and every copy of that
// record (the context each message decoded while it waited keeps) refer to one state, so that a
// message decoded again from its own context shows the section resolved once it was, and blocked,
// with the inserts received so far, while it still is. Only the members travel with a copy's
// stored form: a copy read back from it shows the section blocked as it was.
#pragma once

#include "datatypes/datatypes.h"

#include <memory>
#include <mutex>
#include <vector>

namespace http3streams {

struct CQPACKHeldState
{
    std::mutex lock;
    int64_t streamId = -1;
    int64_t requiredInsertCount = 0;
    int64_t base = 0;
    int64_t insertsReceived = 0;
    DWORD opts = 0;
    bool resolved = false;
    // The section as decoded, kept until it is resolved.
    std::unique_ptr<CZuDV> section;
    // Once resolved: the resolved text of each field line (empty where a line has none).
    std::vector<CString> texts;
};

// An element of "Blocked Sections": its members, and the state it shares with its copies.
class CQPACKHeldSectionVal : public CZuDVStruct
{
public:
    CQPACKHeldSectionVal(CZuDTDStruct* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDVStruct(dtd, creationFlags, parent, idx)
    {
    }
    // An exact copy shares the source's state.
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    const std::shared_ptr<CQPACKHeldState>& GetState() const { return m_state; }
    void SetState(std::shared_ptr<CQPACKHeldState> state) { m_state = std::move(state); }

private:
    std::shared_ptr<CQPACKHeldState> m_state;
};

class CQPACKHeldSection : public CZuDTDStruct
{
public:
    CQPACKHeldSection() = default;
    CQPACKHeldSection(const CQPACKHeldSection& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// The sections a direction holds at most; past it the oldest is given up (traced) and stays
// blocked.
constexpr int32_t kMaxHeldSections = 1024;

// The text of a section still blocked.
CString BlockedSectionText(int64_t requiredInsertCount, int64_t insertsReceived);

} // namespace http3streams
