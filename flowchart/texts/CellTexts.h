// Cell texts, node checksums, the cell search and the report texts of values and PDU trees.
// What the sequence actions say of themselves (their descriptions, the variables they use, how
// they follow a change) belongs to the step editors, which install it here.
#pragma once

#include "flowchart/edit/BlockEdit.h"

class CZuDV;

// The services of the step editors on the actions that nodes embed. Null members take their
// defaults: no description; the variables of the action's operations and assignments; no
// change applied.
struct ZuMSActionServices
{
    // The description of an action (CZuMSAction::GetDescription), detailed or one-line.
    CString (*getDescription)(const CZuMSAction& action, BOOL detailed) = nullptr;
    // Adds the names of the variables that the action uses (CZuMSAction::CollectVarNames).
    void (*collectVarNames)(const CZuMSAction& action, const CZuEngineRecords::CUDVars& vars,
                            CArrayEx<CString>& names) = nullptr;
    // Offers one change to the action (CZuMSAction::ApplyChange); receive actions get the
    // receive flags, the others 0. Answers non-zero when the action changed.
    int32_t (*applyChange)(CZuMSAction& action, const CZuMSChange& change, DWORD flags) = nullptr;
};
// Installs the services; answers the previous set.
ZuMSActionServices ZuSetMSActionServices(const ZuMSActionServices& services);
const ZuMSActionServices& ZuGetMSActionServices();

// The description of an action through the installed service (empty without one).
CString ZuGetActionDescription(const CZuMSAction& action, BOOL detailed);

// Appends a line break, the label and the value's view text to out, then each present
// sub-value the same way one level deeper. With indent the label is indented by two spaces per
// depth and padded so that the value starts in column 46 (a label of 44 or more characters is
// cut to 82 and followed by three spaces).
void AppendValueText(const CString& label, const CZuDV* value, CString& out, int32_t depth, BOOL indent);
// Appends "- " and the PDU's type text with its same-type suffix as the label of the PDU's
// value at depth, then every upper PDU of the node one level deeper.
void AppendPDUTreeText(const CZuPDUNode& node, CString& out, int32_t depth);

// The text of a PDU's registered type, "PCO.Type", followed by its same-type suffix; empty when
// the node holds no value of a registered type.
CString ZuPDUTypeText(const CZuPDUNode& node);
