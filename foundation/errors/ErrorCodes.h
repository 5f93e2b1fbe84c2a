// The program's error codes by name (61216-61333 and 62000-62024) with the printf-style format
// of each message, and the type-checked formatting of those messages: a message is made from a
// named code and arguments whose number and kinds the code's format is checked against when the
// call is compiled (%s takes text, %d a number).
#pragma once

#include "platform/String.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Each text is the format of the error with that code, kept as it is shown to users and scripts
// (the doubled "of of" and the trailing blank included).
struct ZuErrorFormat
{
    int32_t code;
    const char* text;
};
inline constexpr ZuErrorFormat kZuErrorFormats[] = {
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

// The format of a code, or null when the table has none.
constexpr const char* ZuErrorFormatOf(int32_t code)
{
    for (const ZuErrorFormat& f : kZuErrorFormats)
        if (f.code == code) return f.text;
    return nullptr;
}

// A named error code: a distinct type per code, read as its number.
template <int32_t N> struct ZuErrorCode
{
    static_assert(ZuErrorFormatOf(N) != nullptr, "an error code has a message format");
    static constexpr int32_t value = N;
    constexpr operator int32_t() const { return N; }
};

namespace ZuErr {
inline constexpr ZuErrorCode<61216> undefinedValue{};
inline constexpr ZuErrorCode<61218> tagExpected{};
inline constexpr ZuErrorCode<61220> constraintViolation{};
inline constexpr ZuErrorCode<61221> optionalMemberAbsent{};
inline constexpr ZuErrorCode<61228> fileWriteError{};
inline constexpr ZuErrorCode<61229> unexpectedTag{};
inline constexpr ZuErrorCode<61230> readOnly{};
inline constexpr ZuErrorCode<61232> conditionalMemberAbsent{};
inline constexpr ZuErrorCode<61233> valueMismatch{};
inline constexpr ZuErrorCode<61234> constructedExpected{};
inline constexpr ZuErrorCode<61235> definiteLengthExpected{};
inline constexpr ZuErrorCode<61236> contentsShorterThanLength{};
inline constexpr ZuErrorCode<61237> constructedNotAllowed{};
inline constexpr ZuErrorCode<61238> primitiveNotAllowed{};
inline constexpr ZuErrorCode<61239> badUnusedBits{};
inline constexpr ZuErrorCode<61240> nullWithContents{};
inline constexpr ZuErrorCode<61241> endOfContentsExpected{};
inline constexpr ZuErrorCode<61242> mandatoryMemberMissing{};
inline constexpr ZuErrorCode<61243> contentsLengthMismatch{};
inline constexpr ZuErrorCode<61245> badUnusedBitsInEmpty{};
inline constexpr ZuErrorCode<61249> memberNotOptional{};
inline constexpr ZuErrorCode<61251> arcNotPermitted{};
inline constexpr ZuErrorCode<61252> tooFewArcs{};
inline constexpr ZuErrorCode<61253> unknownArcName{};
inline constexpr ZuErrorCode<61254> emptyArc{};
inline constexpr ZuErrorCode<61265> insufficientBits{};
inline constexpr ZuErrorCode<61266> insufficientOctets{};
inline constexpr ZuErrorCode<61284> insufficientInputOctets{};
inline constexpr ZuErrorCode<61300> textNotFound{};
inline constexpr ZuErrorCode<61303> unionAltNotRemovable{};
inline constexpr ZuErrorCode<61306> badBooleanLength{};
inline constexpr ZuErrorCode<61310> initialValueFailed{};
inline constexpr ZuErrorCode<61311> substitutedWithRawData{};
inline constexpr ZuErrorCode<61313> unrecognizedParameters{};
inline constexpr ZuErrorCode<61314> unterminatedSubidentifier{};
inline constexpr ZuErrorCode<61324> namedState{};
inline constexpr ZuErrorCode<61330> altIndexOutOfRange{};
inline constexpr ZuErrorCode<61331> enumIndexOutOfRange{};
inline constexpr ZuErrorCode<61322> errorInIncludedFile{};
inline constexpr ZuErrorCode<61332> charIndexOutOfRange{};
inline constexpr ZuErrorCode<61333> autoCalculated{};
inline constexpr ZuErrorCode<62000> text{};
inline constexpr ZuErrorCode<62002> badTextEncodedType{};
inline constexpr ZuErrorCode<62003> badTextEncodedClass{};
inline constexpr ZuErrorCode<62004> textStringDecodeFailed{};
inline constexpr ZuErrorCode<62005> textParserError{};
inline constexpr ZuErrorCode<62006> textUnionDecodeFailed{};
inline constexpr ZuErrorCode<62007> textIntegerDecodeFailed{};
inline constexpr ZuErrorCode<62008> textFieldProhibited{};
inline constexpr ZuErrorCode<62009> textFieldCreatesProhibited{};
inline constexpr ZuErrorCode<62010> sendFailed{};
inline constexpr ZuErrorCode<62011> ambiguousPCOSet{};
inline constexpr ZuErrorCode<62012> wrongPDUType{};
inline constexpr ZuErrorCode<62013> wrongBottomPDUType{};
inline constexpr ZuErrorCode<62014> childScriptFailed{};
inline constexpr ZuErrorCode<62015> tooBigSize{};
inline constexpr ZuErrorCode<62016> receiveFailed{};
inline constexpr ZuErrorCode<62017> badChecksum{};
inline constexpr ZuErrorCode<62018> duplicateElement{};
inline constexpr ZuErrorCode<62019> binaryOctetsEncodeError{};
inline constexpr ZuErrorCode<62020> textCharsetDecodeFailed{};
inline constexpr ZuErrorCode<62022> textStringDecodeFailedBecause{};
inline constexpr ZuErrorCode<62023> genericEncoding{};
inline constexpr ZuErrorCode<62024> trailingStrayData{};
} // namespace ZuErr

namespace ZuErrDetail {

enum class ArgKind
{
    text,
    number,
    other
};

template <class T> constexpr ArgKind KindOf()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return ArgKind::other;
    else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>)
        return ArgKind::number;
    else if constexpr (std::is_same_v<U, CString> || std::is_convertible_v<const U&, const char*>)
        return ArgKind::text;
    else
        return ArgKind::other;
}

// Whether the format's conversions take exactly the given kinds, in order.
constexpr bool FormatTakes(const char* fmt, const ArgKind* kinds, std::size_t count)
{
    std::size_t used = 0;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0' || (*p >= '1' && *p <= '9'))
            ++p;
        ArgKind want = ArgKind::other;
        if (*p == 's')
            want = ArgKind::text;
        else if (*p == 'd' || *p == 'i' || *p == 'u' || *p == 'x' || *p == 'X')
            want = ArgKind::number;
        else
            return false;
        if (used >= count || kinds[used] != want) return false;
        ++used;
    }
    return used == count;
}

template <class... A> constexpr bool ArgsMatch(const char* fmt)
{
    constexpr ArgKind kinds[] = {KindOf<A>()..., ArgKind::other};
    return FormatTakes(fmt, kinds, sizeof...(A));
}

// The printf argument of a checked argument: text as a C string, numbers as int.
inline const char* Pass(const CString& text)
{
    return text;
}
inline const char* Pass(const char* text)
{
    return text ? text : "";
}
template <class T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) int Pass(T number)
{
    return static_cast<int>(number);
}

// Formats with a format from the table (never with outside text).
CString FormatChecked(const char* format, ...);

} // namespace ZuErrDetail

// The message text of a named code with its arguments; the arguments are checked against the
// code's format at compile time.
template <int32_t N, class... A> CString ZuFormatError(ZuErrorCode<N>, const A&... args)
{
    static_assert(ZuErrDetail::ArgsMatch<A...>(ZuErrorFormatOf(N)),
                  "the arguments do not fit the format of this error code");
    return ZuErrDetail::FormatChecked(ZuErrorFormatOf(N), ZuErrDetail::Pass(args)...);
}
