// A flowchart's variable set for the step editors' benchmarks: n variables named out of order,
// so the sorting editors have work to do; with mixed types every third one is a string.
#pragma once

#include "datatypes/model/DTDKinds.h"
#include "operations/records/VariableRecords.h"

#include <deque>
#include <string>

struct CBenchVariables
{
    std::deque<std::string> texts; // the identifiers keep pointers to their texts
    CZuEngineRecords::CUDVars vars;
    CBenchVariables(int n, bool mixedTypes)
    {
        for (int i = 0; i < n; ++i) {
            CZuUDVar v;
            const std::string& name = texts.emplace_back("var" + std::to_string((i * 7919) % n));
            v.m_ident = CZuIdentified(name.c_str());
            v.m_pDTD = !mixedTypes || i % 3 ? static_cast<CZuDTD*>(CZuDTDInteger::Default()) : CZuDTDCharStr::Default();
            vars.Add(v);
        }
    }
};
