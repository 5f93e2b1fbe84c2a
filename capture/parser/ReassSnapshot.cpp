#include "capture/parser/ReassSnapshot.h"

#include "stack/capture/StoredState.h"
#include "stack/model/RegistryGeneration.h"

#include <cstring>
#include <utility>

namespace {

// A root string and its stored form read alike: the bit count and every octet it holds. Views
// are stored through a copy of their bits, so they never count as equal here.
bool SameRootBits(const CZuBitString& a, const CZuBitString& b)
{
    if (a.GetParent() != nullptr || b.GetParent() != nullptr) return false;
    if (a.GetLengthInBits() != b.GetLengthInBits()) return false;
    const UINT bytes = a.GetLengthInBytes();
    if (bytes != b.GetLengthInBytes()) return false;
    return bytes == 0 || std::memcmp(a.GetData(), b.GetData(), bytes) == 0;
}

template <class Map> bool SameBitsByKey(const Map& a, const Map& b)
{
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (!(i->first == j->first) || !SameRootBits(i->second, j->second)) return false;
    return true;
}

} // namespace

bool CReassSnapshots::SameStoredForm(const CReassResult& a, const CReassResult& b)
{
    return SameBitsByKey(a.m_prefixes, b.m_prefixes) && SameBitsByKey(a.m_suffixes, b.m_suffixes) &&
           a.m_segPositions == b.m_segPositions && a.m_retransSources == b.m_retransSources &&
           a.HasOverlaps() == b.HasOverlaps() && (!a.HasOverlaps() || *a.m_overlaps == *b.m_overlaps) &&
           a.HasPartialMarks() == b.HasPartialMarks() &&
           (!a.HasPartialMarks() || *a.m_partialMarks == *b.m_partialMarks) && a.m_callbackNotes == b.m_callbackNotes;
}

void CReassSnapshots::Save(CReassResult& result, std::vector<BYTE>& blob)
{
    // The stored form names PCOs by their identifiers: a new registry generation starts over.
    const uint64_t generation = ZuGetRegistryGeneration();
    if (m_hasLast && generation == m_generation && SameStoredForm(result, m_last)) {
        blob = m_lastBlob;
        return;
    }
    ZuSaveReassResult(result, blob);
    if (blob.empty()) return;
    m_lastBlob = blob;
    std::swap(m_last, result);
    m_generation = generation;
    m_hasLast = true;
}

void CReassSnapshots::Clear()
{
    m_last = CReassResult();
    m_lastBlob.clear();
    m_hasLast = false;
}
