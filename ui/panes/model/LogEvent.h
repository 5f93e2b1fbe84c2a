// The Output pane's copy of an engine log event, the payload of a PDU row, and what each event
// kind means to the pane: its row icon, the icons a pending line blinks between and whether its
// detail rows wait for the first expansion.
#pragma once

#include "engine/records/CompiledRecords.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/pdutypes/GnrlzdPDUType.h"
#include "ui/widgets/trees/model/TreeViewCore.h"

using CZuLogEvent = CZuEngineRecords::CEvent;

// Event kinds the pane tells apart.
constexpr DWORD kZuEventSent = 0;
constexpr DWORD kZuEventReceiveStart = 1;
constexpr DWORD kZuEventReceived = 2;
constexpr DWORD kZuEventDelay = 3;
constexpr DWORD kZuEventWoke = 4;
constexpr DWORD kZuEventError = 15;
constexpr DWORD kZuEventMessage = 16;

// The pane's copy of one event: the record, its place in the pane's event array, deep copies of
// the PDU tree and the PDU type list the record referred to, the milliseconds of a receive or
// delay, and the breakpoint mark. The tree's rows point to it; the pane owns it.
class CZuLogItemDataEvent : public CTreeItemData, public CZuLogEvent
{
public:
    // Copies the record and what its value slots refer to (a null reference: an empty copy).
    explicit CZuLogItemDataEvent(const CZuLogEvent& event);

    int32_t m_Index = -1;
    CZuObjectPDUTree m_PDUTree;
    CZuGnrlzdPDUTypes m_PDUTypes;
    int32_t m_Number = 0;
    int32_t m_CurrentCell = 0;

    int32_t GetInstance() const { return m_pos.nIdx1; }
    bool InstanceStarted() const { return m_pos.nIdx2 != 0; }
    bool InstanceEnded() const { return m_pos.nIdx3 != 0; }
};

// The payload of a PDU row: a layer's heading row or its value row.
class CZuLogItemDataPDU : public CTreeItemData
{
public:
    CZuLogItemDataPDU(const CZuPDUNode* node, const CZuLogItemDataEvent* event, bool valueRow)
        : m_pNode(node), m_pEvent(event), m_bValueRow(valueRow)
    {
    }
    const CZuPDUNode* m_pNode;
    const CZuLogItemDataEvent* m_pEvent;
    bool m_bValueRow;
};

// The icon id of an event's row, 0 for none.
UINT ZuLogRowIcon(const CZuLogEvent& event);
// The two icons a line made by the event blinks between; false when the kind makes no pending line.
bool ZuLogPendingIcons(DWORD kind, UINT& first, UINT& second);

// The icons of the Output pane, in the order its row image list holds them: 148, the data-type
// icons, then the row icons.
const std::vector<UINT>& ZuLogImageIds();
// Icons the pane uses outside its row image list.
constexpr UINT kZuIconFirst = 148;
constexpr UINT kZuIconText = 141;
constexpr UINT kZuIconError = 140;
constexpr UINT kZuIconMessage = 159;
constexpr UINT kZuIconLayerSent = 145;
constexpr UINT kZuIconLayerReceived = 146;
constexpr UINT kZuIconInstanceStarted = 273;
constexpr UINT kZuIconInstanceEnded = 274;
constexpr UINT kZuIconCurrentCell = 305;
constexpr UINT kZuIconFilter = 299;
