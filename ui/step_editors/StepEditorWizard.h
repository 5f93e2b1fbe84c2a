// The step editors' way into the PDU wizard: the variable editor and the assignment editor run
// the wizard on a start value through here. The windows' checks put a stand-in in its place.
#pragma once

#include "datatypes/paths/ValPath.h"
#include "platform/String.h"

#include <memory>

class CZuDV;
class IWZControl;
class wxWindow;

// See ZuPDUWizardRun (pdu_wizard/DVEditor.h) for the arguments.
using ZuStepWizardFn = bool (*)(wxWindow* parent, const CString& title, DWORD flags, const CString& typeLabel,
                                CString* name, std::unique_ptr<CZuDV>& value, const CZuValPath* preselect,
                                CZuValPath* selected, IWZControl* control, const CString& extraText);
// Puts a stand-in in the wizard's place (null: the wizard again); answers the one before.
ZuStepWizardFn ZuSetStepWizard(ZuStepWizardFn fn);
bool ZuRunStepWizard(wxWindow* parent, const CString& title, DWORD flags, const CString& typeLabel, CString* name,
                     std::unique_ptr<CZuDV>& value, const CZuValPath* preselect, CZuValPath* selected,
                     IWZControl* control, const CString& extraText);
