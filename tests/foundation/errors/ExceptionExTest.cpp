#include "foundation/errors/ExceptionEx.h"
#include "foundation/errors/ErrorContext.h"
#include "foundation/errors/SeverityText.h"
#include "foundation/system/SystemErrors.h"
#include "platform/StringResources.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ExceptionEx, DefaultState)
{
    CExceptionEx e;
    int32_t index = 7;
    EXPECT_EQ(e.GetCode(), 0);
    EXPECT_EQ(e.GetPlainMessage(), "");
    EXPECT_EQ(e.GetDescription(), "");
    EXPECT_EQ(e.GetContext(index), "");
    EXPECT_EQ(index, -1);
    EXPECT_EQ(e.GetPath().GetSize(), 0);
    EXPECT_EQ(e.m_wCode, 0);
    EXPECT_EQ(e.m_dwHelpContext, 0u);
    EXPECT_STREQ(e.GetRuntimeClass()->m_lpszClassName, "CExceptionEx");
    EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(COleDispatchException)));
}

TEST(ExceptionEx, SetMessageFormatsTheResourceOfTheCode)
{
    CExceptionEx e;
    e.SetMessage(ZuErr::mandatoryMemberMissing, "length");
    EXPECT_EQ(e.GetCode(), 61242);
    EXPECT_EQ(e.GetDescription(), "mandatory member \"length\" was not found in the encoding");
    EXPECT_EQ(e.GetPlainMessage(), e.GetDescription());
}

TEST(ExceptionEx, MessageTable)
{
    struct Case
    {
        UINT id;
        const char* text;
    };
    const Case cases[] = {
        {61216, "using undefined value"},
        {61236, "value contents encoding occupies %d octets, whereas %d octets only designated by length octets"},
        {61322, "The code causing the error is actually located in included file \"%s\".\nDo you want to open it?"},
        {61333, "This value is auto-calculated, entered value will be ignored"},
        {62000, "%s"},
        {62019, "error while encoding binary octets "},
        {62020, "decoding of of text-encoded charset failed"},
        {62024, "trailing stray data present"},
    };
    CExceptionEx e; // pulls in the table
    for (const Case& c : cases) {
        const char* text = ZuFindStringResource(c.id);
        ASSERT_NE(text, nullptr) << c.id;
        EXPECT_STREQ(text, c.text) << c.id;
    }
    int count = 0;
    for (UINT id = 61216; id <= 61333; ++id)
        count += ZuFindStringResource(id) != nullptr;
    for (UINT id = 62000; id <= 62024; ++id)
        count += ZuFindStringResource(id) != nullptr;
    EXPECT_EQ(count, 64);
}

TEST(ExceptionEx, NumbersAndMissingResource)
{
    CExceptionEx e;
    e.SetMessage(ZuErr::insufficientBits, 16, 9);
    EXPECT_EQ(e.GetDescription(),
              "insufficient or illegal binary data: at least 16 bits required, but only 9 bits present");
    e.SetMessage(61217); // no resource
    EXPECT_EQ(e.GetCode(), 61217);
    EXPECT_EQ(e.GetDescription(), "");
    EXPECT_EQ(e.GetPlainMessage(), "");
}

TEST(ExceptionEx, SetMessageTextKeepsCodeAndSetDescriptionKeepsPlainMessage)
{
    CExceptionEx e;
    e.SetMessage(61230);
    e.SetMessageText("own text");
    EXPECT_EQ(e.GetCode(), 61230);
    EXPECT_EQ(e.GetPlainMessage(), "own text");
    e.SetDescription("shown text");
    EXPECT_EQ(e.GetDescription(), "shown text");
    EXPECT_EQ(e.GetPlainMessage(), "own text");
}

TEST(ExceptionEx, PathPrefixLeavesPlainMessage)
{
    CExceptionEx e;
    e.SetMessage(61230);
    e.GetPath() << CString("a") << CString("b") << CString("c");
    // The data-type code writes the path text, ": " and the former text.
    e.SetDescription("a.b.c: " + e.GetErrorText());
    EXPECT_EQ(e.GetDescription(), "a.b.c: value is read-only");
    EXPECT_EQ(e.GetPlainMessage(), "value is read-only");
}

TEST(ExceptionEx, ThrownByValueKeepsDynamicType)
{
    CExceptionEx e;
    e.SetMessage(ZuErr::wrongPDUType, "X");
    e.SetContext("IP", 2);
    std::unique_ptr<CException> kept;
    try {
        const CException& base = e;
        base.Throw();
    } catch (const CExceptionEx& caught) {
        kept.reset(caught.Clone());
    }
    ASSERT_TRUE(kept);
    auto* copy = dynamic_cast<CExceptionEx*>(kept.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetDescription(), "wrong PDU type - X");
    int32_t index = 0;
    EXPECT_EQ(copy->GetContext(index), "IP");
    EXPECT_EQ(index, 2);
}

TEST(ExceptionText, TrailingRunIsCut)
{
    struct Case
    {
        const char* description;
        const char* text;
    };
    const Case cases[] = {
        {"broken.\n  ", "broken"}, {"a. b.\r\n\t", "a. b"}, {". \r\n", ""}, {"", ""}, {"plain", "plain"},
    };
    for (const Case& c : cases) {
        CExceptionEx e;
        e.SetDescription(c.description);
        EXPECT_EQ(ZuGetExceptionText(e), c.text) << c.description;
        EXPECT_EQ(e.GetErrorText(), c.text);
    }
}

TEST(ExceptionText, CutTo511Characters)
{
    CExceptionEx e;
    e.SetDescription(CString('x', 600));
    EXPECT_EQ(e.GetErrorText().GetLength(), 511);
}

TEST(ExceptionText, OtherExceptionsAndOleStatus)
{
    EXPECT_EQ(ZuGetExceptionText(CMemoryException()), "Out of memory");
    EXPECT_EQ(ZuGetExceptionText(CArchiveException(CArchiveException::endOfFile)),
              "Reached end of file while reading an object");
    // An OLE error shows the system's message for its status, not the exception's own text.
    const COleException ole(static_cast<SCODE>(0x80020003));
    EXPECT_EQ(ZuGetExceptionText(ole), ZuGetSystemErrorText(0x80020003));
    EXPECT_NE(ZuGetExceptionText(ole), ole.GetErrorMessage());
}

TEST(ErrorContext, SetOnceWithIndex)
{
    CExceptionEx e;
    e.SetMessage(61230);
    ZuSetErrorContext(e, "MAP", 0);
    EXPECT_EQ(e.GetDescription(), "MAP (1), value is read-only");
    ZuSetErrorContext(e, "TCAP", 3); // already has a context: unchanged
    EXPECT_EQ(e.GetDescription(), "MAP (1), value is read-only");
    EXPECT_EQ(e.GetContext(), "MAP");
    EXPECT_EQ(e.GetPlainMessage(), "value is read-only");

    CExceptionEx f;
    f.SetMessageText("bad.");
    ZuSetErrorContext(f, "SCCP", -1);
    EXPECT_EQ(f.GetDescription(), "SCCP, bad");
}

TEST(ErrorContext, HookIsCalledWhenInstalled)
{
    CExceptionEx e;
    e.SetMessage(61230);
    ZuAddErrorContext(e, nullptr, nullptr); // no hook: nothing
    EXPECT_EQ(e.GetContext(), "");
    ZuSetAddErrorContextHook([](CExceptionEx& err, const void*, const void*) { ZuSetErrorContext(err, "L3", 4); });
    ZuAddErrorContext(e, nullptr, nullptr);
    EXPECT_EQ(e.GetDescription(), "L3 (5), value is read-only");
    ZuSetAddErrorContextHook(nullptr);
}

TEST(Severity, WordsAndDefaultIcons)
{
    struct Case
    {
        UINT style;
        UINT withIcon;
        const char* word;
    };
    const Case cases[] = {
        {0x00, 0x30, "Warning"},   {0x01, 0x31, "Warning"},   {0x02, 0x02, "Attention"}, {0x03, 0x23, "Attention"},
        {0x04, 0x24, "Attention"}, {0x05, 0x05, "Attention"}, {0x11, 0x11, "Error"},     {0x40, 0x40, "Information"},
        {0x34, 0x34, "Warning"},   {0x54, 0x54, "Attention"},
    };
    for (const Case& c : cases) {
        UINT style = c.style;
        ZuAddDefaultIcon(style);
        EXPECT_EQ(style, c.withIcon) << c.style;
        EXPECT_STREQ(ZuGetSeverityText(style), c.word) << c.style;
    }
}

TEST(Severity, ReportErrorGoesThroughTheMessageBox)
{
    static CString shown;
    static UINT shownStyle;
    // A stand-in for the application's message box: default icon first, then the caption.
    ZuSetMessageBoxHook([](const char* text, UINT type, int answer) {
        ZuAddDefaultIcon(type);
        shown = CString(ZuGetSeverityText(type)) + ": " + text;
        shownStyle = type;
        return answer;
    });
    CExceptionEx e;
    e.SetMessage(ZuErr::receiveFailed, "timeout");
    e.ReportError(MB_OK);
    ZuSetMessageBoxHook(nullptr);
    EXPECT_EQ(shown, "Warning: could not receive: timeout");
    EXPECT_EQ(shownStyle, 0x30u);
}

} // namespace

namespace {

// The arguments of a coded message are checked against its format when the call is compiled.
static_assert(ZuErrDetail::ArgsMatch<const char*>(ZuErrorFormatOf(ZuErr::mandatoryMemberMissing)));
static_assert(ZuErrDetail::ArgsMatch<CString>(ZuErrorFormatOf(ZuErr::mandatoryMemberMissing)));
static_assert(!ZuErrDetail::ArgsMatch<int>(ZuErrorFormatOf(ZuErr::mandatoryMemberMissing)));
static_assert(!ZuErrDetail::ArgsMatch<>(ZuErrorFormatOf(ZuErr::insufficientBits)));
static_assert(ZuErrDetail::ArgsMatch<int32_t, int64_t>(ZuErrorFormatOf(ZuErr::insufficientBits)));
static_assert(!ZuErrDetail::ArgsMatch<const char*, const char*>(ZuErrorFormatOf(ZuErr::insufficientBits)));
static_assert(!ZuErrDetail::ArgsMatch<const char*>(ZuErrorFormatOf(ZuErr::undefinedValue)));
static_assert(ZuErr::undefinedValue == 61216 && ZuErr::trailingStrayData == 62024);

TEST(ErrorCodes, EveryNamedCodeFormatsFromTheRegisteredTable)
{
    CExceptionEx e; // pulls in the table
    for (const ZuErrorFormat& f : kZuErrorFormats) {
        const char* registered = ZuFindStringResource(static_cast<UINT>(f.code));
        ASSERT_NE(registered, nullptr) << f.code;
        EXPECT_STREQ(registered, f.text) << f.code;
    }
    EXPECT_EQ(ZuFormatError(ZuErr::tooBigSize, 70000, 65535),
              "attempt to set too big size (70000), whereas maximum size for this type of data is 65535");
    EXPECT_EQ(ZuFormatError(ZuErr::conditionalMemberAbsent, CString("b"), "a", "off"),
              "conditional member \"b\" is absent due to the value of the controlling member \"a\" (off)");
}

} // namespace
