// The panes of the main frame's docking bars. The subsystems that own them register a factory
// before the frame is made: the frame asks the registry when it builds each bar and falls back to
// its own stand-in (the Output bar's line log, empty bars for the others) when none registered.
#pragma once

#include <functional>

class wxWindow;
class IZuRunOutput;

enum class EZuPane
{
    Output,
    Watch,
    Objects,
    Palette,
};

struct CZuPaneRegistration
{
    // Makes the pane as a child of the bar's parent window.
    std::function<wxWindow*(wxWindow* parent)> create;
    // The run driver's Output face of the made pane (Output only; may be empty).
    std::function<IZuRunOutput*(wxWindow* pane)> runOutput;
};

// Registers (or, with an empty registration, removes) the pane of a bar.
void ZuRegisterPane(EZuPane pane, CZuPaneRegistration registration);
// The registration of a bar, or null.
const CZuPaneRegistration* ZuFindPane(EZuPane pane);
