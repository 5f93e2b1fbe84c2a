#include "fieldtypes/http2/HPACKResolution.h"

#include "fieldtypes/http2/HPACKDynamicTable.h"
#include "fieldtypes/http2/HPACKIndexedField.h"

#include "datatypes/model/MbrSite.h"
#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "foundation/trace/Trace.h"

#include <cstring>

using namespace fieldtypes;

namespace {

// The octets of a character string (embedded zero octets included), read where they stand, else
// the value's text, set into text (its buffer used again).
std::string_view CharsView(CString& text, const CZuDV* v)
{
    if (const auto* cs = ZuAsCharStrDV(const_cast<CZuDV*>(v))) return CHPACKResolution::StrView(cs->GetChars());
    text = v->GetText();
    return text.view();
}

// Member places kept per call site (datatypes/model/MbrSite.h).
using CPlace = CZuMbrSite;

// FindSubVal's member, its index kept at the site.
CZuDV* PlacedSubVal(CPlace& site, const CZuDVStructured* v, const char* name)
{
    if (v == nullptr) return nullptr;
    const int32_t idx = ZuMbrSiteIdx(site, v->GetMemberedDTD(), name, [v, name] { return FindMbrIdxCached(v, name); });
    return idx >= 0 ? v->GetSubVal(idx) : nullptr;
}
// CreateSubValByName's member, its index kept at the site.
CZuDV* PlacedNewSubVal(CPlace& site, CZuDVStructured* v, const char* name, DWORD creationFlags)
{
    const CZuDTDMembered* t = v->GetMemberedDTD();
    const int32_t idx = ZuMbrSiteIdx(site, t, name, [t, name] { return t ? t->GetMbrIdxByName(name) : -1; });
    return idx >= 0 ? v->GetOrCreateSubVal(idx, creationFlags) : v->CreateSubValByName(name, creationFlags);
}

} // namespace

namespace {

// The room that a walk's name and value buffers keep for the next walk.
constexpr size_t kKeptTextRoom = 4096;

enum class CNameAlt
{
    other,
    literal,
    staticIndex
};

// Which alternative of the entry's "Name" is chosen, by its name; the answer for the last union
// type and choice asked is kept (a table holds entries of one type).
CNameAlt ChosenNameAlt(const CZuDVUnion* name)
{
    struct CLast
    {
        const CZuDTD* type = nullptr;
        int32_t count = -1, chosen = -2;
        CNameAlt alt = CNameAlt::other;
    };
    thread_local CLast last[2];
    const CZuDTD* type = name->GetDTD();
    const int32_t count = name->GetSubValCount();
    const int32_t chosen = name->GetChosen();
    for (const CLast& l : last)
        if (l.type == type && l.count == count && l.chosen == chosen) return l.alt;
    const CString text = name->GetSubValName(chosen, FALSE);
    const CNameAlt alt = text == "Literal"        ? CNameAlt::literal
                         : text == "Static Index" ? CNameAlt::staticIndex
                                                  : CNameAlt::other;
    last[1] = last[0];
    last[0] = {type, count, chosen, alt};
    return alt;
}

// The index of a table entry's member by name (the entry has a type): the entries of a table
// share their type, so the thread keeps the place found last for each name (checked against the
// member's name at each use).
int32_t EntryMbrIdx(const CZuDVStructured* entry, const CZuDTDMembered* type, const char* name)
{
    struct CLast
    {
        const CZuDTDMembered* type = nullptr;
        const char* name = nullptr;
        int32_t idx = -1;
    };
    thread_local CLast last[2];
    for (const CLast& l : last)
        if (l.type == type && l.name == name && l.idx < type->GetMbrCount() &&
            std::strcmp(type->GetMbr(l.idx).ident.GetIdText(), name) == 0)
            return l.idx;
    const int32_t idx = FindMbrIdxCached(entry, name);
    if (idx < 0) return -1;
    if (idx < type->GetMbrCount() && std::strcmp(type->GetMbr(idx).ident.GetIdText(), name) == 0)
        last[std::strcmp(name, "Name") == 0 ? 0 : 1] = {type, name, idx};
    return idx;
}

// The member of a table entry by name.
CZuDV* EntryMbr(const CZuDVStructured* entry, const char* name)
{
    const CZuDTDMembered* type = entry ? entry->GetMemberedDTD() : nullptr;
    if (type == nullptr) return FindSubVal(entry, name);
    const int32_t idx = EntryMbrIdx(entry, type, name);
    return idx >= 0 ? entry->GetSubVal(idx) : nullptr;
}

// The places of "Name" and "Value" in the entries of one type, as EntryMbr finds them, found once
// per walk for the type met last: a finished type keeps its members while a walk runs.
class CEntryPlaces
{
public:
    CZuDV* Name(const CZuDVStructured* entry) { return Mbr(entry, m_name, "Name"); }
    CZuDV* Value(const CZuDVStructured* entry) { return Mbr(entry, m_value, "Value"); }

private:
    struct CPlace
    {
        const CZuDTDMembered* type = nullptr;
        int32_t idx = -1;
    };
    static CZuDV* Mbr(const CZuDVStructured* entry, CPlace& place, const char* name)
    {
        const CZuDTDMembered* type = entry ? entry->GetMemberedDTD() : nullptr;
        if (type == nullptr) return FindSubVal(entry, name);
        if (type != place.type) place = {type, EntryMbrIdx(entry, type, name)};
        return place.idx >= 0 ? entry->GetSubVal(place.idx) : nullptr;
    }
    CPlace m_name, m_value;
};

// The name of static entry index: the kept text when the hooks give one, else what staticName
// answers, set into text (its buffer used again).
std::string_view StaticNameView(CString& text, int64_t index, const CHPACKResolution::StaticNameFn& staticName,
                                const CHPACKResolution::CHooks* hooks)
{
    if (hooks && hooks->staticNameText)
        if (const char* kept = hooks->staticNameText(hooks->staticNameContext, index)) return std::string_view(kept);
    text = staticName(index);
    return text.view();
}

// The name of a dynamic table entry from its "Name" member (null: none), read in place where it
// can be, else set into text.
std::string_view NameOfEntryView(CString& text, const CZuDV* nameMbr, const CHPACKResolution::StaticNameFn& staticName,
                                 const CHPACKResolution::CHooks* hooks = nullptr)
{
    const auto* name = ZuAsUnionDV(const_cast<CZuDV*>(nameMbr));
    const CZuDV* chosen = name ? name->GetChosenVal() : nullptr;
    if (chosen) {
        const CNameAlt alt = ChosenNameAlt(name);
        if (alt == CNameAlt::literal) return CharsView(text, chosen);
        if (alt == CNameAlt::staticIndex) {
            const int64_t idx = static_cast<const CZuDVInteger*>(chosen)->GetVal();
            if (idx >= 1 && idx <= 61) return StaticNameView(text, idx, staticName, hooks);
            ZuTrace("WARNING: invalid static index in dyn table");
            return {};
        }
    }
    ZuTrace("WARNING: invalid name in dyn table");
    return {};
}

// text holds view's characters (view may already be text's own).
void Keep(CString& text, std::string_view view)
{
    if (view.data() != text.str().data() || view.size() != text.str().size()) text.str().assign(view);
}

} // namespace

CString CHPACKResolution::EntryName(const CZuDV* entry, const StaticNameFn& staticName)
{
    CString text;
    const std::string_view name = NameOfEntryView(text, EntryMbr(ZuAsStructuredDV(entry), "Name"), staticName);
    return CString(name);
}

CHPACKResolution::CIEMembers CHPACKResolution::MembersOf(const CZuDVStructured* ie)
{
    CIEMembers m;
    m.update = FindMbrIdxCached(ie, "Table Update Prefix");
    m.index = FindMbrIdxCached(ie, "Index");
    m.name = FindMbrIdxCached(ie, "Name");
    m.value = FindMbrIdxCached(ie, "Value");
    m.indexing = FindMbrIdxCached(ie, "Indexing");
    return m;
}

namespace {

// A static-table name's length as the resolution's names give it.
int64_t StaticNameLength(const CHPACKResolution::StaticNameFn& staticName, int64_t index)
{
    return staticName ? staticName(index).GetLength() : 0;
}

// The "Dynamic Table" of a direction's state (made when asked).
CZuDVArray* TableOf(const CZuDVStructured* conn, bool make)
{
    if (conn == nullptr) return nullptr;
    thread_local CPlace tableSite, newSite;
    if (auto* dyn = ZuAsArrayDV(PlacedSubVal(tableSite, conn, "Dynamic Table"))) return dyn;
    if (!make) return nullptr;
    auto* c = const_cast<CZuDVStructured*>(conn);
    CZuChangeGuard guard(c->GetParent() ? c->GetParent() : c, FALSE);
    return ZuAsArrayDV(PlacedNewSubVal(newSite, c, "Dynamic Table", MbrCreationFlags(c)));
}

// The direction's table as a ring (null for a table of another class, whose entries are
// values).
CHPACKDynamicTableVal* RingOf(const CZuDVStructured* conn, const CHPACKResolution::StaticNameFn& staticName, bool make)
{
    return CHPACKDynamicTableVal::Ring(TableOf(conn, make),
                                       [&staticName](int64_t index) { return StaticNameLength(staticName, index); });
}

// The name of a ring entry, read in place where it can be, else set into text.
std::string_view NameOfRingEntry(CString& text, const CHPACKTableEntry& entry,
                                 const CHPACKResolution::StaticNameFn& staticName,
                                 const CHPACKResolution::CHooks* hooks)
{
    if (entry.kind == CHPACKTableEntry::NameKind::literal) return entry.name;
    if (entry.kind == CHPACKTableEntry::NameKind::staticIndex) {
        if (!entry.indexUndefined && entry.staticIndex >= 1 && entry.staticIndex <= 61)
            return StaticNameView(text, entry.staticIndex, staticName, hooks);
        ZuTrace("WARNING: invalid static index in dyn table");
        return {};
    }
    ZuTrace("WARNING: invalid name in dyn table");
    return {};
}

// The entries of a table of another class, oldest first (values of "Name" and "Value").
void AppendValue(CZuDVStructured* conn, bool isStatic, int64_t index, const CString& name, const CString& value)
{
    CZuChangeGuard guard(conn->GetParent() ? conn->GetParent() : conn, FALSE);
    auto* dyn = TableOf(conn, true);
    if (dyn == nullptr) return;
    dyn->SetSize(dyn->GetSize() + 1);
    CHPACKTableEntry e;
    e.kind = isStatic ? CHPACKTableEntry::NameKind::staticIndex : CHPACKTableEntry::NameKind::literal;
    e.staticIndex = index;
    if (!isStatic) e.name.assign(name.GetString(), static_cast<size_t>(name.GetLength()));
    e.value.assign(value.GetString(), static_cast<size_t>(value.GetLength()));
    CHPACKDynamicTableVal::FillEntry(ZuAsStructuredDV(dyn->GetElement(dyn->GetSize() - 1)), e);
}

void EvictValues(CZuDVStructured* conn, const CHPACKResolution::StaticNameFn& staticName)
{
    auto* dyn = TableOf(conn, false);
    if (dyn == nullptr || dyn->GetSize() == 0) return;
    const int64_t max = CHPACKResolution::MaxTableSize(conn);
    // Newest first: the entries that still fit stay. The walk ends at the first that does not, so
    // it reads at most max / 32 + 1 entries.
    int64_t size = 0;
    int32_t keep = 0;
    const CHPACKDynamicTableVal::StaticNameLenFn nameLen = [&staticName](int64_t index) {
        return StaticNameLength(staticName, index);
    };
    for (int32_t i = dyn->GetSize() - 1; i >= 0; --i) {
        size += CHPACKDynamicTableVal::ReadEntry(dyn->GetElement(i), nameLen).size;
        if (size > max) break;
        ++keep;
    }
    if (keep == dyn->GetSize()) return;
    CZuChangeGuard guard(conn->GetParent() ? conn->GetParent() : conn, FALSE);
    dyn->RemoveAt(0, dyn->GetSize() - keep);
}

} // namespace

bool CHPACKResolution::Walk(const std::vector<CZuDVStructured*>& ies, CZuDVStructured* conn,
                            const CZuDVStructured* table, const StaticNameFn& staticName,
                            std::vector<CString>& resolved, const CHooks* hooks, const std::vector<CIEMembers>* members)
{
    resolved.assign(ies.size(), CString());
    if (table == nullptr) table = conn;
    // The direction's table as a ring, made one before anything reads it; a table of another
    // class is read and changed through its entry values.
    CHPACKDynamicTableVal* ring = conn ? RingOf(conn, staticName, false) : nullptr;
    // The table that resolves references, looked for at the first one (the state may have none
    // until the first insertion).
    const CZuDVArray* dyn = nullptr;
    bool dynLooked = false;
    CEntryPlaces places;
    // The maximum size in force, read again after a size update.
    int64_t maxSize = conn ? MaxTableSize(conn) : kDefaultTableSize;
    // The field's name and value text, their buffers used again by every IE and by the thread's
    // later walks (a walk that runs while another one does has buffers of its own; a buffer that
    // grew past kKeptTextRoom goes when the walk ends). Each IE assigns both before it reads them.
    struct CTexts
    {
        CString name, value;
        bool busy = false;
    };
    struct CInUse
    {
        CTexts& texts;
        explicit CInUse(CTexts& t) : texts(t) { texts.busy = true; }
        ~CInUse()
        {
            texts.busy = false;
            for (CString* s : {&texts.name, &texts.value})
                if (s->str().capacity() > kKeptTextRoom) std::string().swap(s->str());
        }
    };
    thread_local CTexts t_texts;
    CTexts own;
    const CInUse inUse(t_texts.busy ? own : t_texts);
    CString& name = inUse.texts.name;
    CString& value = inUse.texts.value;
    for (size_t i = 0; i < ies.size(); ++i) {
        CZuDVStructured* ie = ies[i];
        // An indexed field held compactly has its index and no other member the walk reads: its
        // members are not made for it.
        const CHPACKIndexedField* compact = CHPACKIndexedField::Of(ie);
        const CIEMembers m = compact ? CIEMembers{} : members ? (*members)[i] : MembersOf(ie);
        auto sub = [ie](int32_t idx) { return idx >= 0 ? ie->GetSubVal(idx) : nullptr; };
        auto intOf = [&sub](int32_t idx, int64_t def) {
            // A member that a failed decoding left without a number counts as absent.
            if (auto* v = ZuAsIntegerDV(sub(idx)))
                if (!v->IsUndefined()) return v->GetVal();
            return def;
        };
        if (sub(m.update) != nullptr) {
            if (conn == nullptr) continue;
            const int32_t k = conn->FindMbrIdx("Dynamic Table Size");
            if (k >= 0) {
                CZuChangeGuard guard(conn->GetParent() ? conn->GetParent() : conn, FALSE);
                if (auto* size = ZuAsIntegerDV(conn->GetOrCreateSubVal(k, MbrCreationFlags(conn))))
                    size->SetVal(intOf(m.value, kDefaultTableSize));
            }
            maxSize = MaxTableSize(conn);
            if (ring)
                ring->EvictTo(maxSize);
            else
                EvictValues(conn, staticName);
            continue;
        }
        const int64_t index = compact ? compact->GetIndex() : intOf(m.index, 0);
        if (index < 0) {
            ZuTrace("WARNING: index < 0");
            return false;
        }
        const bool isStatic = index >= 1 && index <= 61;
        const bool isDynamic = index > 61;
        // The field's name and value as they stand (in the IE, a table entry, the static table)
        // or in the buffers.
        std::string_view nameText, valueText;
        if (CZuDV* n = sub(m.name))
            nameText = CharsView(name, n);
        else if (isStatic)
            nameText = StaticNameView(name, index, staticName, hooks);
        CZuDV* valueVal = sub(m.value);
        if (valueVal == nullptr)
            valueText = {};
        else if (hooks && hooks->valueText)
            valueText = hooks->valueText(hooks->valueTextContext, valueVal, value);
        else
            valueText = CharsView(value, valueVal);

        if (isDynamic && table) {
            if (!dynLooked) {
                // The direction's own table is the ring; a message's copy of its record is read
                // without giving it entries of its own.
                dyn = table == conn && ring ? ring : TableOf(table, false);
                dynLooked = true;
            }
            const int64_t n = CHPACKDynamicTableVal::EntryCount(dyn);
            if (index < n + 62) {
                const auto at = static_cast<int32_t>(n - index + 61);
                if (CHPACKDynamicTableVal::ReadsEntries(dyn)) {
                    const CHPACKTableEntry* entry = CHPACKDynamicTableVal::EntryAt(dyn, at);
                    nameText = NameOfRingEntry(name, *entry, staticName, hooks);
                    if (valueVal == nullptr && entry->hasValue) valueText = entry->value;
                } else {
                    const auto* entry = ZuAsStructuredDV(dyn->GetElement(at));
                    nameText = NameOfEntryView(name, places.Name(entry), staticName, hooks);
                    if (valueVal == nullptr)
                        if (CZuDV* ev = places.Value(entry)) valueText = CharsView(value, ev);
                }
                // "name = value", made in one piece.
                std::string& text = resolved[i].str();
                text.reserve(nameText.size() + 3 + valueText.size());
                text.append(nameText).append(" = ").append(valueText);
            }
        }
        // Incremental indexing appends the field to the direction's table.
        if (conn && valueVal && intOf(m.indexing, 0) == 1) {
            if (ring == nullptr) {
                // A state that had no table gets one; a table of another class takes entry values.
                ring = RingOf(conn, staticName, true);
                if (dynLooked && table == conn) dynLooked = false;
            }
            if (ring) {
                CHPACKTableEntry e;
                e.kind = isStatic ? CHPACKTableEntry::NameKind::staticIndex : CHPACKTableEntry::NameKind::literal;
                e.staticIndex = index;
                if (!isStatic) e.name.assign(nameText);
                e.value.assign(valueText);
                e.size = 32 + static_cast<int64_t>(nameText.size() + valueText.size());
                // An entry larger than the whole table empties it: the texts are taken into the
                // buffers first, as the entry they stand in goes.
                const bool kept = e.size <= maxSize;
                if (!kept) {
                    Keep(name, nameText);
                    Keep(value, valueText);
                }
                ring->Push(std::move(e));
                ring->EvictTo(maxSize);
                if (kept) {
                    const CHPACKTableEntry& newest = ring->At(ring->Count() - 1);
                    if (!isStatic) nameText = newest.name;
                    valueText = newest.value;
                } else {
                    nameText = name.view();
                    valueText = value.view();
                }
            } else {
                // The texts are taken into the buffers first: eviction may drop the entry they
                // stand in.
                Keep(name, nameText);
                Keep(value, valueText);
                nameText = name.view();
                valueText = value.view();
                AppendValue(conn, isStatic, index, name, value);
                EvictValues(conn, staticName);
            }
        }
        if (hooks && hooks->afterField) hooks->afterField(hooks->afterFieldContext, ie, nameText, valueText);
    }
    return true;
}

int64_t CHPACKResolution::MaxTableSize(const CZuDVStructured* conn)
{
    thread_local CPlace sizeSite;
    if (const auto* size = ZuAsIntegerDV(PlacedSubVal(sizeSite, conn, "Dynamic Table Size")))
        if (!size->IsUndefined()) return size->GetVal();
    return kDefaultTableSize;
}

void CHPACKResolution::Evict(CZuDVStructured* conn, const StaticNameFn& staticName)
{
    if (CHPACKDynamicTableVal* ring = RingOf(conn, staticName, false)) {
        ring->EvictTo(MaxTableSize(conn));
        return;
    }
    EvictValues(conn, staticName);
}

void CHPACKResolution::Append(CZuDVStructured* conn, bool isStatic, int64_t index, const CString& name,
                              const CString& value)
{
    // The entry's size counts a static name as the HPACK static table has it; a caller whose
    // table counts another way appends through the ring itself.
    if (CHPACKDynamicTableVal* ring = RingOf(conn, nullptr, true)) {
        CHPACKTableEntry e;
        e.kind = isStatic ? CHPACKTableEntry::NameKind::staticIndex : CHPACKTableEntry::NameKind::literal;
        e.staticIndex = index;
        e.name.assign(name.GetString(), static_cast<size_t>(name.GetLength()));
        e.value.assign(value.GetString(), static_cast<size_t>(value.GetLength()));
        e.size = 32 + static_cast<int64_t>(e.name.size() + e.value.size());
        if (isStatic) e.name.clear();
        ring->Push(std::move(e));
        return;
    }
    AppendValue(conn, isStatic, index, name, value);
}
