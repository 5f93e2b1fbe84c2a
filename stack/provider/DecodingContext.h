// The per-thread current PDU node: the node of the PDU tree that is being decoded or encoded on
// this thread. Protocol types whose coding looks at the lower PDUs (checksums over pseudo
// headers, record protection) read it; every step sets it for its scope and puts it back.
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
