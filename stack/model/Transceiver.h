// CZuPCO::CTransceiver: the interface through which a PCO sends and receives. The transport
// subsystem implements it; the stack model keeps the transceivers of each PCO and their owner.
#pragma once

#include "stack/model/PCO.h"

class CZuPCO::CTransceiver : public CAutoDeletable
{
public:
    ~CTransceiver() override = default;
    CZuPCO* GetOwnerPCO() const { return m_pOwner; }
    void SetOwnerPCO(CZuPCO* pco) { m_pOwner = pco; }

private:
    CZuPCO* m_pOwner = nullptr;
};
