// The frame types of the "HTTP/3" PCO (RFC 9114 section 7.2), registered in their order: each
// wire frame is a length-wrapped structure of its variable-length "Type" and "Length" and its
// payload; HEADERS carries a QPACK field section (RFC 9204 section 4.5) whose field lines are a
// union of the five representations, chosen by their prefix bits. "Content End" is the empty
// marker of a request stream closed by an empty STREAM frame with FIN.
#include "protocols/http/HTTPProvider.h"

#include "fieldtypes/fieldtypes.h"
#include "fieldtypes/http3/PrefixedStruct.h"
#include "protocols/http/HPACKFieldTypes.h"
#include "protocols/http/HTTP3Streams.h"
#include "protocols/ntp_quic_mime/QUICClasses.h"
#include "stack/provider/DecodingContext.h"

namespace {

CZuBitString Pattern(const char* text)
{
    CZuBitString b;
    b.FromBinaryText(text);
    return b;
}

struct CFrameDef
{
    const char* id;
    int64_t code;
};

// The wire frames in the order of registration ("HEADERS" stands at index 6).
const CFrameDef kFrames[] = {{"SETTINGS", 4}, {"MAX_PUSH_ID", 13},          {"CANCEL_PUSH", 3},
                             {"GOAWAY", 7},   {"PRIORITY_UPDATE", 0xF0700}, {"DATA", 0},
                             {"HEADERS", 1},  {"PUSH_PROMISE", 5}};

const char* const kSettingNames[] = {"SETTINGS_HEADER_TABLE_SIZE",
                                     "SETTINGS_ENABLE_PUSH",
                                     "SETTINGS_MAX_CONCURRENT_STREAMS",
                                     "SETTINGS_INITIAL_WINDOW_SIZE",
                                     "SETTINGS_MAX_FRAME_SIZE",
                                     "SETTINGS_MAX_HEADER_LIST_SIZE",
                                     "BLOCKED_STREAMS"};

using CHeadersFrame = CWrapInLen<CHTTP3HeadersPDU>;

// The SETTINGS payload: decoded as a structure; on the live receive context its
// SETTINGS_QPACK_MAX_TABLE_CAPACITY then bounds the peer encoder's dynamic table.
class CSettingsPDU : public CZuDTDStruct
{
public:
    CSettingsPDU() = default;
    CSettingsPDU(const CSettingsPDU& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override
    {
        CZuDTDStruct::DecodeValSpecific(val, in, pos, opts);
        int32_t perPCO = 0;
        CZuDV* ctx = GetCurrentEncoco(&perPCO);
        if (ctx == nullptr || perPCO != 0) return;
        http3streams::NoteDecoderSettings(ctx, GetCurrentPDUNode(), val);
    }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};
using CSettingsFrame = CWrapInLen<CSettingsPDU>;

} // namespace

void CPr_HTTP::BuildHTTP3Types(CZuTextRuleTable&, CHeaderFieldDefs& defs)
{
    const CZuDocReference& doc = defs.m_docRef;
    auto named = [&](const char* id) { return CZuIdentified(id, nullptr, nullptr, doc); };
    CZuDataTypeRegistry& registry = GetRegistry();
    CQuicVariableLengthInteger* varint = CQuicVariableLengthInteger::GetShared();

    // The field-line representations, each a structure behind its prefix bits.
    auto prefixInt = [&](int32_t prefix) { return Own(new CHPACKInteger(prefix, FALSE, TRUE)); };
    auto flag = [&](const char* zero, const char* one) {
        auto* f = Own(new CZuDTDInteger(TRUE, 1, TRUE, 0));
        f->AddNamedVal(0, named(zero));
        f->AddNamedVal(1, named(one));
        return f;
    };
    auto representation = [&](const char* id, const char* prefix) {
        auto* s = Own(new CHTTPPrefixedStruct(Pattern(prefix)));
        defs.Add(named(id), {s, 0});
        return s;
    };
    auto staticIndex = [&](int32_t prefix, const CZuDTDInteger* names) {
        auto* s = Own(new CHPACKInteger(prefix, TRUE, TRUE));
        s->CopyNamedVals(names);
        return s;
    };
    auto tFlag = [&](CHTTPPrefixedStruct* s) {
        CZuDTDInteger* t = flag("Dynamic", "Static");
        s->AddMbr(named("T"), t, FALSE, s->Adopt(new CZuDVInteger(1, t)));
    };
    auto nFlag = [&](CHTTPPrefixedStruct* s) {
        CZuDTDInteger* n = flag("Can be indexed", "Preserve as literal");
        s->AddMbr(named("N"), n, FALSE, s->Adopt(new CZuDVInteger(1, n)));
    };
    CHPACKCharStr* value = CHPACKCharStr::Default();

    CHTTPPrefixedStruct* indexed = representation("Indexed", "1");
    tFlag(indexed);
    indexed->AddCondMbrIfVal(named("Dynamic Index"), prefixInt(6), "T", 0, nullptr);
    indexed->AddCondMbrIfVal(named("Static Index"), staticIndex(6, m_pQPACKStaticEntryType), "T", 1, nullptr);

    representation("Indexed with Post-Base Index", "0001")->AddMbr(named("Index"), prefixInt(4), FALSE, nullptr);

    CHTTPPrefixedStruct* nameRef = representation("Literal with Name Reference", "01");
    nFlag(nameRef);
    tFlag(nameRef);
    nameRef->AddCondMbrIfVal(named("Dynamic Index"), prefixInt(4), "T", 0, nullptr);
    nameRef->AddCondMbrIfVal(named("Static Index"), staticIndex(4, m_pQPACKStaticNameType), "T", 1, nullptr);
    nameRef->AddMbr(named("Value"), value, FALSE, nullptr);

    CHTTPPrefixedStruct* postBaseRef = representation("Literal with Post-Base Name Reference", "0000");
    nFlag(postBaseRef);
    postBaseRef->AddMbr(named("Index"), prefixInt(3), FALSE, nullptr);
    postBaseRef->AddMbr(named("Value"), value, FALSE, nullptr);

    CHTTPPrefixedStruct* literal = representation("Literal with Literal Name", "001");
    nFlag(literal);
    literal->AddMbr(named("Name"), Own(new CHPACKCharStr(3)), FALSE, nullptr);
    literal->AddMbr(named("Value"), value, FALSE, nullptr);

    const char* const lineKinds[] = {"Indexed", "Indexed with Post-Base Index", "Literal with Name Reference",
                                     "Literal with Post-Base Name Reference", "Literal with Literal Name"};

    for (const CFrameDef& def : kFrames) {
        const CZuIdentified ident = named(def.id);
        CZuDTDStruct* frame = nullptr;
        CWrappedInLen* wrapper = nullptr;
        if (def.code == 1) {
            auto* f = Own(new CHeadersFrame(0));
            frame = f;
            wrapper = f;
        } else if (def.code == 4) {
            auto* f = Own(new CSettingsFrame(0));
            frame = f;
            wrapper = f;
        } else {
            auto* f = Own(new CWrapInLen<CZuDTDStruct>(0));
            frame = f;
            wrapper = f;
        }
        auto* type = Own(new CQuicVariableLengthInteger());
        type->AddFlags(ZU_DTD_OPTION_A);
        type->AddNamedVal(def.code, ident);
        frame->AddMbr(named("Type"), type, FALSE, frame->Adopt(new CZuDVInteger(def.code, type)));
        frame->AddMbr(named("Length"), varint, FALSE, nullptr);
        wrapper->SetLastMemberAsLen(nullptr);
        switch (def.code) {
        case 4: {
            auto* name = Own(new CQuicVariableLengthInteger());
            for (int64_t i = 0; i < static_cast<int64_t>(std::size(kSettingNames)); ++i)
                name->AddNamedVal(i + 1, named(kSettingNames[i]));
            name->AddNamedRange(CZuRangeInt(0xFFFF, 0xFFFFFFFFFFFFll), named("GREASE"));
            auto* setting = Own(new CZuDTDStruct());
            setting->AddMbr(named("Name"), name, FALSE, setting->Adopt(new CZuDVInteger(1, name)));
            setting->AddMbr(named("Value"), varint, FALSE, nullptr);
            frame->AddMbr(named("Settings"), Own(new CSpreadArray(setting)), FALSE, nullptr);
            break;
        }
        case 0xF0700:
            frame->AddMbr(named("Prioritized Element ID"), varint, FALSE, nullptr);
            frame->AddMbr(named("Priority Field Value"), CSpreadCharStr::GetShared(), FALSE, nullptr);
            break;
        case 1: {
            frame->AddMbr(named("Required Insert Count"), prefixInt(8), FALSE, nullptr);
            CZuDTDInteger* s = flag("Base is greater than or equal to Required Insert Count",
                                    "Base is less than Required Insert Count");
            frame->AddMbr(CZuIdentified("S", nullptr, "Sign-bit", doc), s, FALSE, frame->Adopt(new CZuDVInteger(0, s)));
            frame->AddMbr(named("Delta Base"), prefixInt(7), FALSE, nullptr);
            auto* line = Own(new CHTTP3Header());
            frame->AddMbr(named("Field Lines"), Own(new CSpreadArray(line)), FALSE, nullptr);
            for (const char* kind : lineKinds)
                if (const CHeaderFieldDef* d = defs.Find(kind)) line->AddIEAlt(named(kind), d->GetType());
            break;
        }
        default: frame->AddMbr(named("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr); break;
        }
        registry.RegisterType(ident, frame, 0x30, m_pcoHTTP3, 0);
    }

    // The end of a request stream: discriminator 1 answers it for every SDU it is asked about.
    auto* end = Own(new CZuDTDStruct());
    auto* empty = Own(new CZuDTDOctetStr());
    empty->GetLastEntry()->GetPart1().AddSize(0);
    end->AddMbr(CZuIdentified("Data"), empty, FALSE, nullptr);
    registry.RegisterType(CZuIdentified("Content End"), end, 0x30, m_pcoHTTP3, 1);
}
