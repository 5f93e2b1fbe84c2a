// A small builder of compiled flowcharts for the kernel tests: states, cells with their
// successors, decisions, messages and Receive blocks, handed to the kernel as a model token that
// the installed compiled-part seam turns back into the definitions.
#pragma once

#include "engine/instances/Kernel.h"

#include <initializer_list>

namespace kerneltest {

class CCompiledBuilder
{
public:
    CCompiledBuilder() { defs.bCompiledPresent = 1; }

    uint16_t State(const char* name, bool any = false, std::initializer_list<uint16_t> excluded = {})
    {
        CZuSDLCompiledState s;
        s.strName = name;
        s.nValue = any ? 1 : 0;
        for (uint16_t e : excluded)
            s.cells1.Add(e);
        return static_cast<uint16_t>(defs.states.Add(s));
    }
    // A cell of a kind with its item index and text, drawn at column = its index, row 0.
    uint16_t Cell(uint16_t kind, uint16_t item, const char* text = "")
    {
        CZuSDLCompiledCell c;
        c.nKind = kind;
        c.nValue = item;
        c.strText = text;
        c.coords = CZuSDLCellCoords(0, static_cast<int32_t>(defs.cells.GetSize()), 0);
        return static_cast<uint16_t>(defs.cells.Add(c));
    }
    // A State cell of a state (listed among the state's cells).
    uint16_t StateCell(uint16_t state)
    {
        const uint16_t c = Cell(33, state, defs.states[state].strName);
        defs.states[state].cells2.Add(c);
        return c;
    }
    void Link(uint16_t from, std::initializer_list<uint16_t> to)
    {
        for (uint16_t t : to)
            defs.cells[from].indices.Add(t);
    }
    void Split(uint16_t decision, int64_t split) { defs.cells[decision].n1 = split; }
    // Bulk-mode data: timer flag 1, key-less flag 2; key sets.
    void Flags(uint16_t cell, int64_t flags, std::initializer_list<int> keySets = {})
    {
        defs.cells[cell].n2 = flags;
        for (int k : keySets)
            defs.cells[cell].ints.Add(k);
    }
    CZuSDL* Model() { return reinterpret_cast<CZuSDL*>(&defs); }
    static CZuSDLCompiledDefs* DefsOf(CZuSDL* model) { return reinterpret_cast<CZuSDLCompiledDefs*>(model); }

    CZuSDLCompiledDefs defs;
};

} // namespace kerneltest
