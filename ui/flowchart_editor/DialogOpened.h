// The checks' look at a dialog once it shows: the observer (when one is set) is called from the
// dialog's own event loop, after the dialog has been laid out and shown.
#pragma once

#include <functional>

template <class D> void ZuNotifyWhenShown(D& dialog, std::function<void(D&)>& observer)
{
    if (!observer) return;
    dialog.CallAfter([&dialog, &observer] {
        if (observer) observer(dialog);
    });
}
