// HPACK resolution of one header block's header field IEs (RFC 7541) against the static table
// and the dynamic table of a connection direction: the walk that the HTTP/2 headers PDU runs
// after its IEs were decoded. Each IE reads "Presentation", "Index", "Indexing", "Name" and
// "Value"; the direction's state holds "Dynamic Table", an array, oldest entry first, of
// {"Name": union of "Static Index" and "Literal", "Value"}.
#pragma once

#include "datatypes/datatypes.h"

#include <functional>
#include <string_view>
#include <vector>

namespace fieldtypes {

class CHPACKResolution
{
public:
    // The name of static entry 1 to 61 (empty for another index).
    using StaticNameFn = std::function<CString(int64_t)>;
    // What a caller adds to the walk: the text of an IE's "Value" (default: the value's own
    // text), and a step run after each IE with the field's name and value text, each given with
    // its context.
    //
    // The walk reads texts where they stand (a character string's octets, a kept static name,
    // what valueText points to) instead of copying them; such a text lasts while its IE is
    // walked. valueText answers the text, either text that stays as it is until the walk goes on
    // to the next IE or the walk's buffer text, which serves every IE, set by it. The texts given
    // to afterField last until it returns.
    struct CHooks
    {
        std::string_view (*valueText)(const void* context, const CZuDV* value, CString& text) = nullptr;
        const void* valueTextContext = nullptr;
        void (*afterField)(void* context, CZuDVStructured* ie, std::string_view name, std::string_view value) = nullptr;
        void* afterFieldContext = nullptr;
        // The text that staticName answers for a static index (1 to 61), kept by its owner for the
        // whole walk, given with staticNameContext; null (or a null answer): staticName is asked.
        const char* (*staticNameText)(const void* context, int64_t index) = nullptr;
        const void* staticNameContext = nullptr;
    };

    // The members of an IE that the walk reads ("Table Update Prefix", "Index", "Name", "Value",
    // "Indexing"), -1 for those it has not. Every IE of one type has them at the same places.
    struct CIEMembers
    {
        int32_t update = -1, index = -1, name = -1, value = -1, indexing = -1;
    };
    static CIEMembers MembersOf(const CZuDVStructured* ie);

    // Walks the IEs in wire order. A dynamic table size update (an IE with "Table Update Prefix")
    // sets the direction's maximum size and evicts. conn: the direction's state that incremental indexing
    // appends to (null: nothing changes); table: the state whose dynamic table resolves
    // references (conn when null). resolved[i] receives "name = value" for a dynamic reference
    // the table holds, else stays empty. Answers false when a negative index ended the walk
    // (traced "WARNING: index < 0"); the caller's end-of-stream update and held error still follow.
    // members: each IE's members as MembersOf gives them (null: found by name).
    static bool Walk(const std::vector<CZuDVStructured*>& ies, CZuDVStructured* conn, const CZuDVStructured* table,
                     const StaticNameFn& staticName, std::vector<CString>& resolved, const CHooks* hooks = nullptr,
                     const std::vector<CIEMembers>* members = nullptr);

    // Appends an entry to the direction's "Dynamic Table" (under a change guard on its parent):
    // "Static Index" = index for a static reference, else "Literal" = name; "Value" = value. The
    // entry's size counts name as given (a static reference's static name; it is not kept).
    static void Append(CZuDVStructured* conn, bool isStatic, int64_t index, const CString& name, const CString& value);
    // The name of a dynamic table entry ("Literal" text, or the static entry of "Static Index").
    static CString EntryName(const CZuDV* entry, const StaticNameFn& staticName);
    // text = chars.GetStr(), the buffer of text used again.
    static void AssignStr(CString& text, const CZuCharString& chars)
    {
        if (const char* p = chars.GetNarrowData())
            text.str().assign(p, static_cast<size_t>(chars.GetLength()));
        else
            text.Empty();
    }
    // The text that AssignStr sets, read where the characters stand.
    static std::string_view StrView(const CZuCharString& chars)
    {
        const char* p = chars.GetNarrowData();
        return p ? std::string_view(p, static_cast<size_t>(chars.GetLength())) : std::string_view();
    }

    // The size of the table that RFC 7541 section 4.4 counts: 32 octets per entry beside its name
    // and value. Entries go, oldest first, until the table fits the maximum size in force (the
    // direction's "Dynamic Table Size" when its state has one and it is set, else 4096).
    static constexpr int64_t kDefaultTableSize = 4096;
    static int64_t MaxTableSize(const CZuDVStructured* conn);
    static void Evict(CZuDVStructured* conn, const StaticNameFn& staticName);
};

} // namespace fieldtypes
