// The controls of the widget library: image and split buttons, the report list, the extended
// combo box and edit, the rich text control and its functions, data exchange, the message box,
// the small dialogs, the progress window and the property sheet.
#pragma once

#include "ui/widgets/controls/ComboBoxExEx.h"
#include "ui/widgets/controls/ControlFunctions.h"
#include "ui/widgets/controls/ListCtrlEx.h"
#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/ProgressDlg.h"
#include "ui/widgets/controls/PropertySheetEx2.h"
#include "ui/widgets/controls/RichEditCtrlEx.h"
#include "ui/widgets/controls/SmallDialogs.h"
#include "ui/widgets/controls/TAIButton.h"
