#include "decoding_settings/DecodingSettingsStrings.h"

#include "platform/StringResources.h"

namespace {

const ZuStringResource kStrings[] = {
    {kZuIdsAuto, "Auto"},
    {kZuIdsPortConflict, "%s and %s conflict in %s ports"},
    {kZuIdsColumnPorts, "Port(s)"},
    {kZuIdsColumnTransport, "Transport"},
    {kZuIdsColumnProtocol, "Protocol"},
    {kZuIdsAutoNotAllowed, "Automatic port detection isn't allowed for this protocol."},
    {kZuIdsPortTooLarge, "Port value must be less or equal to 65535"},
    {kZuIdsInvalidPorts, "Invalid value for ports."},
    {kZuIdsClickToEdit, " <- Click to edit"},
};

} // namespace

void ZuRegisterDecodingSettingsStrings()
{
    static const bool registered = [] {
        ZuRegisterStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
        return true;
    }();
    (void)registered;
}
