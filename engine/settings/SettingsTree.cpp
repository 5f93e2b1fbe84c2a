// The built-in registry: the Settings type with its texts, the receive-outcome type and the
// registration records of the six natives.
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/ValueCasts.h"
#include "engine/folders/Folders.h"
#include "engine/settings/NativeDTReg.h"
#include "stack/provider/ValueCopies.h"

#include <mutex>

namespace {

const char* const kHugeDataHelpHead =
    "Allow using huge data values in the script - i.e., variables and PDU fields of more than dozens of thousands "
    "bytes. By default, any data value exceeding a certain limit, leads to immediate stop of script execution with a "
    "run-time error, to avoid possible crashes due to the lack of memory resourcers or very long delays spent in ";
// Setting the member to True switches the checks off, so True is the dangerous value.
const char* const kHugeDataHelpTail = " APIs. Consequently, setting this member to True is dangerous, since it "
                                      "disables these checks.";

// A structure value with every member made, each taking its default.
std::unique_ptr<CZuDV> MakeWithMembers(CZuDTDStruct* type)
{
    std::unique_ptr<CZuDV> root = type->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1);
    std::vector<CZuDV*> pending{root.get()};
    while (!pending.empty()) {
        CZuDV* v = pending.back();
        pending.pop_back();
        CZuDVStructured* s = ZuAsStructuredDV(v);
        if (!s) continue;
        for (int32_t i = 0; i < s->GetMemberedDTD()->GetMbrCount(); ++i)
            pending.push_back(s->GetOrCreateSubVal(i, ZU_DV_MBR_DEFAULTS));
    }
    return root;
}

void SetAttr8(CZuDTDStruct* s)
{
    s->GetMbr(s->GetMbrCount() - 1).GetOrMakeAttrs().dwAttrs |= ZU_MBR_ATTR8;
}

// The descriptions of the verbosity levels -1 to 8.
const char* const kVerbosityDescrs[] = {"No output.",
                                        "High performance, only Print enabled.",
                                        "All output, but packets contents in Sends/Receives.",
                                        "All output, but debug data (default).",
                                        "Sends/Receives only.",
                                        "Sends/Receives only, but 'Unexpected...' or timed-out Receives.",
                                        "All output + debug data.",
                                        "Sends/Receives + Prints.",
                                        "Prints + 'Unexpected...' with debug data",
                                        "Sends/Receives without packets contents + Prints."};

} // namespace

CZuEngine::CNativeDTRegSample::CNativeDTRegSample()
{
    const CString product = ZuGetEngineProductNames().helpName;
    CZuDTDBoolean* boolean = CZuDTDBoolean::Default();
    auto addBool = [&](CZuDTDStruct* s, const char* name, BOOL def, const char* descr) {
        s->AddMbr(CZuIdentified(name, nullptr, descr), boolean, FALSE, s->Adopt(new CZuDVBoolean(def)));
    };

    // Text-based sender options.
    auto* textBased = Own(new CZuDTDStruct);
    addBool(textBased, "Compact form", FALSE,
            "Use short form of encoding for text-based protocols, where appropriate. Usually this means abbreviated "
            "tags.");
    addBool(textBased, "Single-line headers", FALSE, "Prefer single-line form of headers in HTTP-like protocols.");
    auto* hexCase = Own(new CZuDTDInteger);
    hexCase->AddNamedVal(0, CZuIdentified("default", nullptr, "Specification default."));
    hexCase->AddNamedVal(1,
                         CZuIdentified("lower", nullptr, "Use lower case where the protocol definition permits it."));
    hexCase->AddNamedVal(2,
                         CZuIdentified("upper", nullptr, "Use upper case where the protocol definition permits it."));
    textBased->AddMbr(CZuIdentified("Hex case", nullptr, "Hex case in octet strings and IPv6 addresses."), hexCase,
                      FALSE, textBased->Adopt(new CZuDVInteger(0, hexCase)));

    auto* senderOpts = Own(new CZuDTDStruct);
    senderOpts->AddMbr(CZuIdentified("Text-based", nullptr, "Settings for encodings of text-based protocols."),
                       textBased, FALSE, nullptr);
    addBool(senderOpts, "Preserve", FALSE, "Preserve sender options.");

    m_pSendSide = Own(new CZuDTDStruct);
    addBool(m_pSendSide, "Check constraints", TRUE,
            "If set to True, constraints are checked before sending a packet, and constraint violation causes Send to "
            "fail and the script to stop.\nIf set to False, no constraint check is performed before transmission.\n"
            "Default is True.");
    m_pSendSide->AddMbr(CZuIdentified("Sender options", nullptr,
                                      "Settings for encodings of different protocols. These settings do not influence "
                                      "encoded abstract values themselves, but only their binary representation."),
                        senderOpts, FALSE, nullptr);
    m_pSendSide->AddMbr(CZuIdentified("Encoding Context", nullptr, "Parameters required for PDU encoding."),
                        Own(new CZuDTDStruct), FALSE, nullptr);

    m_pReceiveSide = Own(new CZuDTDStruct);
    addBool(m_pReceiveSide, "Check constraints", TRUE,
            "If set to True, constraints are checked on reception of a packet, and constraint violation causes Receive "
            "to fail.\nIf set to False, no constraint check is performed during reception.\nDefault is True.");
    addBool(m_pReceiveSide, "Reject packets with errors", TRUE,
            "If set to True, packets with decoding errors or contraint violations are treated as unexpected packets "
            "and not passed to QDL flowchart.\nIf set to False, such packets are attempted to handle in a regular "
            "way.\nDefault is True.");
    m_pReceiveSide->AddMbr(CZuIdentified("Encoding Context", nullptr, "Parameters required for PDU decoding."),
                           Own(new CZuDTDStruct), FALSE, nullptr);

    m_pSettings = Own(new CZuDTDStruct);
    m_pSettings->AddMbr(CZuIdentified("SendSide", nullptr, "Controls the process of packet transmission."), m_pSendSide,
                        FALSE, nullptr);
    m_pSettings->AddMbr(CZuIdentified("ReceiveSide", nullptr, "Controls the process of packet reception."),
                        m_pReceiveSide, FALSE, nullptr);
    m_pSettings->AddMbrAlias("ReceiveSide", "reception");

    m_pVerbosity = Own(new CZuDTDInteger);
    for (int32_t level = -1; level <= 8; ++level) {
        // The name is made at run time: the named value keeps its own copy.
        const CString name = ZuGetVerbosityName(level, FALSE, nullptr);
        m_pVerbosity->AddNamedVal(
            level, CZuIdentified(name, CString(), CString(kVerbosityDescrs[level + 1]), CZuDocReference()));
    }
    auto* logging = Own(new CZuDTDStruct);
    logging->AddMbr(CZuIdentified("Verbosity", nullptr,
                                  "Detail level of log output from send(), receive() and sleep() calls. Decreasing "
                                  "detail level can significantly speed up script execution and reduce memory usage."),
                    m_pVerbosity, FALSE, logging->Adopt(new CZuDVInteger(2, m_pVerbosity)));
    addBool(logging, "Wrap lines", TRUE,
            "Wrap long text lines in Output pane. Meaningless in console mode, because the latter never performs line "
            "wrapping.");
    addBool(logging, "Trim long lines", FALSE, "Trim long text lines.");
    addBool(logging, "Delimit lines", TRUE, "Automatically insert newline for every Print.");
    addBool(logging, "Timestamps", FALSE, "Show timestamps.");
    m_pSettings->AddMbr(CZuIdentified("Logging", nullptr, "Controls the Output pane."), logging, FALSE, nullptr);

    const CString argsHelp = CString("Contains arguments passed to the script ") + "by the parent QDL flowchart" + ".";
    auto* arguments = Own(new CZuDTDArray(CZuDTDAny::Default()));
    m_pSettings->AddMbr(CZuIdentified(CString("Arguments"), CString(), argsHelp, CZuDocReference()), arguments, FALSE,
                        nullptr);
    SetAttr8(m_pSettings);
    const CString hugeHelp = CString(kHugeDataHelpHead) + product + kHugeDataHelpTail;
    m_pSettings->AddMbr(CZuIdentified(CString("Allow huge size data"), CString(), hugeHelp, CZuDocReference()), boolean,
                        FALSE, m_pSettings->Adopt(new CZuDVBoolean(FALSE)));
    SetAttr8(m_pSettings);
    m_pSettings->AddMbrAlias("SendSide", "sending");
    ZuFinishDTDTree(m_pSettings);

    // The named item.
    m_pSettingsDefault = MakeWithMembers(m_pSettings);
    AddNamedValue(CZuIdentified("Settings", nullptr, "This environment variable stores settings of script behaviour."),
                  m_pSettingsDefault.get(), 1);
    m_nSettingsIndex = FindNamedValueIndex("Settings");

    // The receive outcome.
    m_pOutcome = Own(new CZuDTDInteger);
    static const char* const outcomes[][2] = {
        {"success",
         "One of the expected packets is received within a given period, no errors encountered during decoding, all "
         "constraints placed on the packet contents (e.g. ranges for integer values) are satisfied.\nPlease note:\n"
         "PDU type checking is not performed if no PDU types are specified. Waiting for the packet is infinite, if no "
         "timeout is specified."},
        {"failure: timeout", "No packet is received within a given period."},
        {"failure: unexpected type", "A packet is received within a given period, but is of an unexpected type."},
        {"failure: constraint violation",
         "One of the expected packets is received within a given period, no errors encountered during decoding, but "
         "constraint(s) are violated."},
        {"failure: encoding error",
         "One of the expected packets is received within a given period, but error(s) encountered during decoding."},
        {"failure: reception impossible",
         "Reception in current state is impossible.\nThis result code may also be caused by software malfunction."},
    };
    for (int32_t i = 0; i < 6; ++i)
        m_pOutcome->AddNamedVal(i, CZuIdentified(outcomes[i][0], nullptr, outcomes[i][1]));
    ZuFinishDTDTree(m_pOutcome);

    // The natives.
    using F = CZuFunRegistry;
    const CRegFunArg none(CZuIdentified(), F::typeNone);
    m_nativeIdx[natGetAbsoluteTime] = RegisterFunction(
        CZuIdentified("get_absolute_time", nullptr,
                      "Returns the time in milliseconds elapsed since 00:00:00 UTC 1 January 1970.\nDiffers from "
                      "\"getTime\" API and \"getTime\" function in QDL Formulas in the following points:\n- time is "
                      "relative to 00:00:00 UTC 1 January 1970 (instead of the start of the script);\n- more "
                      "precise;\n- can be significantly slower on some machines, and should be used judiciously;\n"),
        nullptr, nullptr, 14,
        CRegFunArg(CZuIdentified("", nullptr, "Number of milliseconds since 00:00:00 1 January 1970."), F::typeInteger),
        {});
    const CRegFunArg data(CZuIdentified("data", nullptr, "Data to fill. Typically PDU or field."), F::typePDU);
    m_nativeIdx[natRandomFill] =
        RegisterFunction(CZuIdentified("randomFill", nullptr, "Fills data element with random values."), nullptr,
                         nullptr, 4, none, {&data});
    const CRegFunArg seed(CZuIdentified("seed", nullptr,
                                        "Integer seed value. Omit this argument to make a really random seed. Pass 1 "
                                        "to reproduce the sequence that occured before any call to seedRandom."),
                          F::typeInteger | F::argOptional);
    const CString seedHelp =
        CString("Restarts the pseudo-random sequence generated by rand(). The sequence is also implicitly restarted "
                "when ") +
        product +
        " starts, and in the beginning of QDL execution.\nIt also affects receive() in random mode (see "
        "'Settings.ReceiveSide.Random mode' on 'Vars' page).\nThis call doesn't affect language-specific random "
        "generation (VBScript 'rnd()', JScript 'Math.random()', etc.).";
    m_nativeIdx[natSeedRandom] =
        RegisterFunction(CZuIdentified(CString("seedRandom"), CString(), seedHelp, CZuDocReference()), nullptr, nullptr,
                         4, none, {&seed});
    const CRegFunArg value(
        CZuIdentified("value", nullptr, "Value to format. Can be anything at all, not necessarily protocol data."),
        F::typeAny | F::argRepeatable);
    m_nativeIdx[natSPrint] = RegisterFunction(
        CZuIdentified("sPrint", nullptr, "Formats one or more values as a string, identically to print()."), nullptr,
        nullptr, 14, CRegFunArg(CZuIdentified("", nullptr, "A string with formatted data."), F::typeString), {&value});
    m_nativeIdx[natGetDir] =
        RegisterFunction(CZuIdentified("getDir", nullptr, "Returns the script directory."), nullptr, nullptr, 14,
                         CRegFunArg(CZuIdentified("", nullptr,
                                                  "Absolute directory (including drive) where the current script is "
                                                  "located."),
                                    F::typeString),
                         {});
    m_nativeIdx[natGetExamplesDir] = RegisterFunction(
        CZuIdentified("getExamplesDir", nullptr, "Returns the absolute path to 'Examples' folder.\n"), nullptr, nullptr,
        6, CRegFunArg(CZuIdentified("", nullptr, "Absolute path to 'Examples' folder."), F::typeString), {});

    // The value paths that the upgrade of older operation lists reads.
    m_paths[0] = CZuValPath("Settings", "Logging", "Verbosity").ToScriptIds();
    m_paths[1] = CZuValPath("Settings", "Arguments").ToScriptIds();
    m_paths[2] = CZuValPath("Settings", "SendSide", "Check constraints").ToScriptIds();
    m_paths[3] = CZuValPath("Settings", "ReceiveSide", "Check constraints").ToScriptIds();
    m_paths[4] = CZuValPath("Settings", "SendSide", "Sender options", "Text-based", "Compact form").ToScriptIds();
}

CZuEngine::CNativeDTRegSample::~CNativeDTRegSample() = default;

void CZuEngine::CNativeDTRegSample::AttachEncodingContexts(CZuDTD* sendType, CZuDTD* receiveType)
{
    if (m_bContextsAttached) return;
    m_bContextsAttached = true;
    bool changed = false;
    if (sendType) {
        m_pSendSide->GetMbr(m_pSendSide->GetMbrIdxByName("Encoding Context")).pDTD = sendType;
        changed = true;
    }
    if (receiveType) {
        m_pReceiveSide->GetMbr(m_pReceiveSide->GetMbrIdxByName("Encoding Context")).pDTD = receiveType;
        changed = true;
    }
    if (changed) RebuildDefault();
}

void CZuEngine::CNativeDTRegSample::RebuildDefault()
{
    // The named item keeps pointing to the first default (the registry gives no way to replace
    // it); engines copy the rebuilt one. The first stays alive with the registry.
    static std::vector<std::unique_ptr<CZuDV>> retired;
    retired.push_back(std::move(m_pSettingsDefault));
    m_pSettingsDefault = MakeWithMembers(m_pSettings);
}

CZuEngine::CNativeDTRegSample* GetNativeDTRegSample()
{
    static CZuEngine::CNativeDTRegSample* sample = new CZuEngine::CNativeDTRegSample;
    return sample;
}

namespace {
// Built at program start at the latest.
[[maybe_unused]] const bool s_sampleBuilt = (GetNativeDTRegSample(), true);
} // namespace

// Verbosity names.

CString ZuGetVerbosityName(int32_t level, BOOL shortForm, CString* description)
{
    static const char* const names[] = {"disabled",           "minimal", "brief",    "full",     "packets",
                                        "successful packets", "full+",   "packets+", "minimal+", "packets-"};
    if (level < -1 || level > 8) return CString();
    if (description) {
        std::string d = kVerbosityDescrs[level + 1];
        const size_t eol = d.find_first_of("\r\n");
        if (eol != std::string::npos) d.resize(eol);
        while (!d.empty() && d.back() == '.')
            d.pop_back();
        if (shortForm) {
            for (const char* phrase : {" and print() API call", " or timed-out receive()s"}) {
                const size_t at = d.find(phrase);
                if (at != std::string::npos) d.erase(at, std::string(phrase).size());
            }
        }
        *description = d.c_str();
    }
    return names[level + 1];
}

int32_t ZuParseVerbosityName(const char* text)
{
    CString lower(text ? text : "");
    lower.MakeLower();
    for (int32_t level = -1; level <= 8; ++level) {
        CString name = ZuGetVerbosityName(level, FALSE, nullptr);
        name.MakeLower();
        if (std::string(name.GetString()).compare(0, lower.GetLength(), lower.GetString()) == 0) return level;
    }
    return 9;
}

CZuDV* ZuSettingsMember(const CZuDV* val, const char* name)
{
    if (!val) return nullptr;
    const int32_t idx = val->GetSubValIdxByName(name);
    return idx < 0 ? nullptr : val->GetSubValAt(idx);
}
