// The per-thread decoding context: the current PDU node (the node of the PDU tree that is being
// decoded or encoded on this thread; protocol types whose coding looks at the lower PDUs, such as
// checksums over pseudo headers and record protection, read it) and the current encoding context
// (the encoding-context group value that protocol code with per-connection state works on).
// Every step sets them for its scope and puts them back afterwards; the scope objects below do
// so also when an exception passes.
#pragma once

#include "stack/model/PCO.h"

CZuPDUNode* GetCurrentPDUNode();
// Makes a node current; answers the previous one.
CZuPDUNode* SetCurrentPDUNode(CZuPDUNode* node);
void RestoreCurrentPDUNode(CZuPDUNode* saved);

// Scope object: makes a node current and puts the previous one back when the scope ends, also
// when an exception passes.
class CZuCurrentPDUNodeScope
{
public:
    explicit CZuCurrentPDUNodeScope(CZuPDUNode* node) : m_pSaved(SetCurrentPDUNode(node)) {}
    ~CZuCurrentPDUNodeScope() { RestoreCurrentPDUNode(m_pSaved); }
    CZuCurrentPDUNodeScope(const CZuCurrentPDUNodeScope&) = delete;
    CZuCurrentPDUNodeScope& operator=(const CZuCurrentPDUNodeScope&) = delete;

private:
    CZuPDUNode* m_pSaved;
};

// The content of the current encoding-context slot: the group value (null: the slot is empty)
// and whether it came from the per-PCO context map (the split) of a capture decoding.
struct CZuCurrentEncoco
{
    CZuDV* pGroup = nullptr;
    int32_t nFromSplit = 0;
};

// Takes the current content out of the slot (answered) and stores the new pair; a null group
// empties the slot.
CZuCurrentEncoco SetCurrentEncoco(CZuDV* group, int32_t fromSplit);
// Puts a saved content back (a saved empty slot empties it).
void RestoreCurrentEncoco(const CZuCurrentEncoco& saved);
// The current group value, or null; the from-split flag goes to fromSplit when asked and a
// group is current.
CZuDV* GetCurrentEncoco(int32_t* fromSplit = nullptr);

// Scope object: makes an encoding context current and puts the previous one back when the scope
// ends, also when an exception passes.
class CZuCurrentEncocoScope
{
public:
    CZuCurrentEncocoScope(CZuDV* group, int32_t fromSplit) : m_saved(SetCurrentEncoco(group, fromSplit)) {}
    ~CZuCurrentEncocoScope() { RestoreCurrentEncoco(m_saved); }
    CZuCurrentEncocoScope(const CZuCurrentEncocoScope&) = delete;
    CZuCurrentEncocoScope& operator=(const CZuCurrentEncocoScope&) = delete;

private:
    CZuCurrentEncoco m_saved;
};
