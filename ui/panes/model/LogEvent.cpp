#include "ui/panes/model/LogEvent.h"

#include "ui/panes/model/ValueRows.h"

namespace {

// A value slot that refers to an object: 0 and -1 refer to none.
template <typename T> const T* Referred(int64_t slot)
{
    return slot == 0 || slot == -1 ? nullptr : reinterpret_cast<const T*>(slot);
}

} // namespace

CZuLogItemDataEvent::CZuLogItemDataEvent(const CZuLogEvent& event) : CZuLogEvent(event)
{
    switch (m_nKind) {
    case kZuEventSent:
        // The send passes its PDU node.
        if (const auto* node = Referred<CZuPDUNode>(m_nValue2)) m_PDUTree = *node;
        break;
    case kZuEventReceiveStart:
        if (const auto* types = Referred<CZuGnrlzdPDUTypes>(m_nValue1)) m_PDUTypes = *types;
        m_Number = static_cast<int32_t>(m_nValue2);
        break;
    case kZuEventReceived:
        // The receive passes its PDU tree object.
        if (const auto* tree = Referred<CZuObjectPDUTree>(m_nValue4)) m_PDUTree = *tree;
        if (const auto* types = Referred<CZuGnrlzdPDUTypes>(m_nValue5)) m_PDUTypes = *types;
        m_Number = static_cast<int32_t>(m_nValue3);
        break;
    case kZuEventDelay:
    case kZuEventWoke: m_Number = static_cast<int32_t>(m_nValue1); break;
    default: break;
    }
}

UINT ZuLogRowIcon(const CZuLogEvent& event)
{
    switch (event.m_nKind) {
    case 0: return 131;
    case 1: return 132;
    case 2:
        switch (event.m_nValue1) {
        case 0: return 133;
        case 1: return 277;
        case 2: return 132;
        case 3: return 173;
        case 4:
        case 5: return 172;
        default: return 0;
        }
    case 3: return 278;
    case 4: return 185;
    case 5: return 266;
    case 6: return 275;
    case 7: return 185;
    case 8: return 271;
    case 9: return 272;
    case 10: return 291;
    case 11: return 292;
    case 12: return 293;
    case 13: return 303;
    case 14: return 304;
    case 15: return 140;
    case 16: return 159;
    case 17: return 513;
    default: return 0;
    }
}

bool ZuLogPendingIcons(DWORD kind, UINT& first, UINT& second)
{
    if (kind == kZuEventReceiveStart) {
        first = 132;
        second = 277;
        return true;
    }
    if (kind == kZuEventDelay) {
        first = 278;
        second = 279;
        return true;
    }
    return false;
}

const std::vector<UINT>& ZuLogImageIds()
{
    static const std::vector<UINT> ids = [] {
        std::vector<UINT> v{kZuIconFirst};
        v.insert(v.end(), kZuDataTypeIconIds.begin(), kZuDataTypeIconIds.end());
        for (UINT id : {131, 132, 277, 133, 173, 172, 278, 279, 185, 140, 159, 141, 145, 146, 266,
                        275, 272, 513, 291, 292, 293, 303, 304, 271, 273, 274, 305, 348, 350})
            v.push_back(id);
        return v;
    }();
    return ids;
}
