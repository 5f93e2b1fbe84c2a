// The international country calling code (ITU-T E.164): an integer whose values carry the
// country, area or service name as a named value.
#pragma once

#include "fieldtypes/wrappers/StructKinds.h"

class C_CC : public CZuDTDInteger
{
public:
    C_CC();
    C_CC(const C_CC& src) = default;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

    // The program-wide instance, built at start-up.
    static C_CC* GetShared();
};
