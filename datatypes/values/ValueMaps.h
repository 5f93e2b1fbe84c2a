// Maps from member names to values, kept up to date from structure values.
#pragma once

#include "datatypes/model/DV.h"
#include "foundation/containers/Map2012.h"

// A map of owned values by member name.
using CZuDVByNameMap = CMapEx<CString, const char*, CZuDV*, CZuDV*>;

// CMapEx::UpdateFromStruct for value maps: for each present member of a structure value, in
// member order, the entry under the member's name becomes a new value of the member's descriptor
// holding a full copy of the member (encoding data included); the value the entry held before is
// deleted. A value whose descriptor is not a structure changes nothing.
void ZuUpdateMapFromStruct(CZuDVByNameMap& map, const CZuDV* structValue);
