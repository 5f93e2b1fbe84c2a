#include "foundation/errors/ErrorMessages.h"

#include "platform/StringResources.h"

#include <iterator>

namespace {

// Each text is the printf-style format of the error with that code. The texts are kept as they
// are shown to users and scripts (the doubled "of of" and the trailing blank included).
const ZuStringResource s_errorMessages[] = {
    {61216, "using undefined value"},
    {61218, "tag %s expected in value being decoded, but %s found"},
    {61220, "value not in specified subset (%s)"},
    {61221, "optional member \"%s\" is absent"},
    {61228, "Error writing file \"%s\""},
    {61229, "unexpected tag %s encountered in the value being decoded"},
    {61230, "value is read-only"},
    {61232, "conditional member \"%s\" is absent due to the value of the controlling member \"%s\" (%s)"},
    {61233, "value is %s, whereas shall be %s"},
    {61234, "constructed encoding expected, but primitive designated in the tag"},
    {61235, "definite length encoding expected, but indefinite designated by length octets"},
    {61236, "value contents encoding occupies %d octets, whereas %d octets only designated by length octets"},
    {61237, "constructed encoding specified for the value, for which primitive encoding only is allowed"},
    {61238, "primitive encoding specified for the value, for which constructed encoding only is allowed"},
    {61239, "invalid number of unused bits in bit string encoding: %d"},
    {61240, "non-zero length %d specified for encoding of the NULL value, which shall have no contents octets"},
    {61241, "end-of-contents octets expected"},
    {61242, "mandatory member \"%s\" was not found in the encoding"},
    {61243, "value contents encoding occupies %d octets, whereas %d octets designated by length octets"},
    {61245, "invalid number of unused bits in empty bit string encoding: %d"},
    {61249, "field \"%s\" is not optional"},
    {61251, "component with value \"%d\" is not permitted after the root node {%s}"},
    {61252, "at least 2 components of object identifier required"},
    {61253, "component specified by name form \"%s\" doesn't exist from the root node {%s}; set of arcs from here is "
            "restricted to predefined registered values only"},
    {61254, "empty component specified: neither name nor value"},
    {61265, "insufficient or illegal binary data: at least %d bits required, but only %d bits present"},
    {61266, "insufficient binary data: at least %d octets required, but only %d octets present"},
    {61284, "insufficient octets in the input data (%d octets only available, more required)"},
    {61300, "Text \"%s\" not found"},
    {61303, "can't remove union or CHOICE alternative, force another alternative to be present instead"},
    {61306, "length %d specified for encoding of the BOOLEAN value, which shall have the one and only contents octet"},
    {61310, "Couldn't calculate initial value for variable \"%s\""},
    {61311, "value is substituted with [raw data]"},
    {61313, "Unrecognized parameter identifier value(s): %s"},
    {61314, "OID subidentifier is not concluded by an octet with a zero high-order bit"},
    {61324, "%s is %s"},
    {61330, "%d is encoded as a choice alternative index, whereas the greatest alternative index is %d"},
    {61331, "%s is encoded as an enumerated item index, whereas the greatest item index is %d"},
    {61322, "The code causing the error is actually located in included file \"%s\".\nDo you want to open it?"},
    {61332, "%s is encoded as a character index, whereas the greatest character index is %d"},
    {61333, "This value is auto-calculated, entered value will be ignored"},
    {62000, "%s"},
    {62002, "Internal error: Invalid type for text-encoded value."},
    {62003, "Internal error: Invalid class of text-encoded value. Expected - '%s'."},
    {62004, "Decoding of text-encoded string failed"},
    {62005, "Internal error in text parser"},
    {62006, "Decoding of text-encoded union failed"},
    {62007, "Decoding of text-encoded integer failed"},
    {62008, "Text-encoded field has a prohibited value"},
    {62009, "Text-encoded field creates prohibited value."},
    {62010, "could not send: %s"},
    {62011,
     "specified PCO set is ambiguous - cannot determine what PCO to use above %s; please, specify explicitly %s"},
    {62012, "wrong PDU type - %s"},
    {62013, "bottommost PDU has wrong type - %s PDU must be followed by any of %s PDUs"},
    {62014, "failed to start child script"},
    {62015, "attempt to set too big size (%d), whereas maximum size for this type of data is %d"},
    {62016, "could not receive: %s"},
    {62017, "Incorrect checksum (actual = %s, expected = %s)"},
    {62018, "decode error, element '%s' has been found more than once."},
    {62019, "error while encoding binary octets "},
    {62020, "decoding of of text-encoded charset failed"},
    {62022, "decoding of text-encoded string failed: %s"},
    {62023, "%s"},
    {62024, "trailing stray data present"},
};

} // namespace

void ZuEnsureErrorMessages()
{
    static const bool registered = (ZuRegisterStringTable(s_errorMessages, std::size(s_errorMessages)), true);
    (void)registered;
}

namespace {
const bool s_registeredAtStart = (ZuEnsureErrorMessages(), true);
} // namespace
