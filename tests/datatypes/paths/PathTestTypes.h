// A small tree of types for the path, text and equality tests: a root structure with a nested
// structure, an array of structures, a union, optional and conditional members, a member whose
// name looks like a pattern, and an any member.
#pragma once

#include "datatypes/datatypes.h"
#include "datatypes/paths/ValRef.h"

struct PathTestTypes
{
    CZuDTDInteger i32;
    CZuDTDInteger small{FALSE, 8, TRUE, 0};
    CZuDTDBoolean boolean;
    CZuDTDReal real;
    CZuDTDStruct inner;
    CZuDTDArray arr{&inner};
    CZuDTDArray ints{&i32};
    CZuDTDUnion choice;
    CZuDTDAny any;
    CZuDTDStruct root;

    PathTestTypes()
    {
        inner.AddMbr(CZuIdentified("c"), &i32, FALSE, nullptr);
        inner.AddMbr(CZuIdentified("d"), &i32, TRUE, nullptr);
        choice.AddAlt(CZuIdentified("x"), &i32);
        choice.AddAlt(CZuIdentified("y"), &inner);
        root.AddMbr(CZuIdentified("a"), &inner, FALSE, nullptr);
        root.AddMbr(CZuIdentified("list"), &arr, FALSE, nullptr);
        root.AddMbr(CZuIdentified("u"), &choice, FALSE, nullptr);
        root.AddMbr(CZuIdentified("kind"), &small, FALSE, nullptr);
        root.AddCondMbrIfVal(CZuIdentified("cond"), &i32, "kind", 8, nullptr);
        root.AddMbr(CZuIdentified("opt"), &i32, TRUE, nullptr);
        root.AddMbr(CZuIdentified("INAP-CS1+"), &i32, TRUE, nullptr);
        root.AddMbr(CZuIdentified("nums"), &ints, TRUE, nullptr);
        root.AddMbr(CZuIdentified("anything"), &any, TRUE, nullptr);
    }

    // A new root value (no members yet).
    std::unique_ptr<CZuDV> NewRoot() const { return root.CreateDV(0, nullptr, -1); }
};
