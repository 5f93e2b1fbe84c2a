// Rules of the message box and the small dialogs that need no window: the caption, icon and
// buttons of a message-box type, the don't-show-again list of message ids, and the check of an
// integer typed into the input box.
#pragma once

#include "platform/MessageBoxStyles.h"
#include "platform/String.h"

#include <vector>

// One button of a message box: its answer and its label (with "&" before the access key).
struct CMessageButton
{
    int answer;
    const char* label;
};

// How a message box of a type looks and answers.
struct CMessageBoxPlan
{
    UINT type = 0;                       // with the default icon added
    CString caption;                     // the severity word of the icon
    UINT icon = 0;                       // type & MB_ICONMASK
    std::vector<CMessageButton> buttons; // left to right; the first is the default
    int escapeAnswer = 0;                // the answer of Esc and of closing the window; 0 when neither may end it
};

// The plan of a type: the default icon added (OK and OK/Cancel the exclamation, Yes/No/Cancel
// and Yes/No the question), the caption from the icon, the buttons of the button set (an unknown
// set shows OK). Esc answers Cancel where a Cancel button exists, OK for a lone OK, else nothing.
CMessageBoxPlan ZuPlanMessageBox(UINT type);

// ---- The don't-show-again list: decimal message ids separated by "," ----

// The longest list text that is read; a longer profile text is read up to there (the ids behind
// are not seen) and stays in the profile as it is.
constexpr int kZuMaxDontShowAgainText = 64 * 1024;

// Whether the list holds id. Empty pieces are skipped, pieces that are not decimal numbers in the
// 32-bit range are ignored.
bool ZuDontShowAgainContains(const char* list, int id);
// The list with id appended ("," in front unless the list is empty).
CString ZuDontShowAgainAppend(const char* list, int id);

// Buttons of the don't-show-again dialog by message type (type & 0x0F): MB_OK shows OK at
// Cancel's place, MB_YESNO Yes and No, any other OK and Cancel.
enum class CDontShowAgainButtons
{
    OkOnly,
    YesNo,
    OkCancel
};
CDontShowAgainButtons ZuDontShowAgainButtons(UINT type);

// ---- The input box in integer mode ----

// Checks a typed integer: the text is trimmed (written back), read as a decimal number up to the
// first character that is not a digit, and printed again; a printed form that differs from the
// trimmed text gives "Enter a valid integer". When min < max a value outside [min, max] gives
// "Enter an integer from <min> to <max>". An empty message means the value is taken.
CString ZuCheckIntegerInput(CString& text, int min, int max, int& value);
