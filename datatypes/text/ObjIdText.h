// Object identifier text: the parser of the ASN.1-style notation ("{iso(1) member-body(2) 840}"),
// the rule by which a parsed component becomes an arc, the arcs' text with names, and the
// registered arc-name tree (CZuOIDArcTree) that supplies names for arcs without their own.
#pragma once

#include "datatypes/encoding/OIDArcTree.h"
#include "datatypes/model/DVKinds.h"

#include <memory>
#include <vector>

// Number of a component that is to be found by its name.
constexpr uint64_t ZU_OBJID_NO_NUMBER = ~0ull;

// Parses the text; answers 1 and appends the components (number ZU_OBJID_NO_NUMBER when only a
// name was given and it is no well-known arc name), or 0.
int32_t ZuParseObjIdText(const char* text, std::vector<CZuDVObjId::CComponent>& out);
// Appends a component to the value, resolving a missing number by name through the tree
// (61254 for a component with neither; 61253 for a name the tree does not know there).
void ZuObjIdAddComponent(CZuDVObjId* val, const CZuDVObjId::CComponent& comp);
// The first count arcs (-1 all), separated by one blank; named: name(number) where the arc has
// its own name or the tree knows one.
CString ZuObjIdToStr(const std::vector<CZuDVObjId::CComponent>& arcs, int32_t count, BOOL named);
// The registered names of the leading arcs first..end-1 that the tree knows.
void ZuObjIdArcNames(const CZuOIDArcTree* root, const std::vector<CZuDVObjId::CComponent>& arcs, int32_t first,
                     int32_t end, std::vector<CString>& out);
// FromStr of object identifiers: parse, then replace the arcs; 0 with the value unchanged.
BOOL ZuObjIdFromStr(CZuDVObjId* val, const char* text);
// Checks the arcs against the tree when the descriptor restricts them to the registered ones
// (flags bit 0x10): 61251 for an arc that is not permitted.
void ZuObjIdCheckArcs(const CZuDVObjId* val);
// Validation of object identifiers: base validation, at least 2 arcs, permitted arcs.
void ZuObjIdValidate(const CZuDVObjId* val, DWORD flags);
