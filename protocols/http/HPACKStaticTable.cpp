#include "protocols/http/HPACKStaticTable.h"

#include "fieldtypes/http2/HTTP2Headers.h"
#include "protocols/http/HPACKFieldTypes.h"
#include "protocols/http/HTTPProvider.h"

#include <array>
#include <string>

const CHPACKStaticEntry hpack_static_table[61] = {
    {":authority", "", "authority"},
    {":method", "GET", "Arbitrary-Method"},
    {":method", "POST", "Arbitrary-Method"},
    {":path", "/", "abs-path-and-query"},
    {":path", "/index.html", "abs-path-and-query"},
    {":scheme", "http", "scheme"},
    {":scheme", "https", "scheme"},
    {":status", "200", "Arbitrary-Status-Code"},
    {":status", "204", "Arbitrary-Status-Code"},
    {":status", "206", "Arbitrary-Status-Code"},
    {":status", "304", "Arbitrary-Status-Code"},
    {":status", "400", "Arbitrary-Status-Code"},
    {":status", "404", "Arbitrary-Status-Code"},
    {":status", "500", "Arbitrary-Status-Code"},
    {"accept-charset", "", "accept-charset"},
    {"accept-encoding", "gzip, deflate", "accept-encoding"},
    {"accept-language", "", "accept-language"},
    {"accept-ranges", "", "accept-ranges"},
    {"accept", "", "accept"},
    {"access-control-allow-origin", "", "access-control-allow-origin"},
    {"age", "", "age"},
    {"allow", "", "allow"},
    {"authorization", "", "authorization"},
    {"cache-control", "", "cache-control"},
    {"content-disposition", "", "content-disposition"},
    {"content-encoding", "", "content-encoding"},
    {"content-language", "", "content-language"},
    {"content-length", "", "content-length"},
    {"content-location", "", "content-location"},
    {"content-range", "", "content-range"},
    {"content-type", "", "content-type"},
    {"cookie", "", "cookie"},
    {"date", "", "date"},
    {"etag", "", nullptr},
    {"expect", "", "expect"},
    {"expires", "", "expires"},
    {"from", "", "from"},
    {"host", "", "host"},
    {"if-match", "", "if-match"},
    {"if-modified-since", "", "if-modified-since"},
    {"if-none-match", "", "if-none-match"},
    {"if-range", "", "if-range"},
    {"if-unmodified-since", "", "if-unmodified-since"},
    {"last-modified", "", "last-modified"},
    {"link", "", nullptr},
    {"location", "", "location"},
    {"max-forwards", "", "max-forwards"},
    {"proxy-authenticate", "", "proxy-authenticate"},
    {"proxy-authorization", "", "proxy-authorization"},
    {"range", "", "range"},
    {"referer", "", "referer"},
    {"refresh", "", nullptr},
    {"retry-after", "", "retry-after"},
    {"server", "", "server"},
    {"set-cookie", "", "cookie-pair-with-avs"},
    {"strict-transport-security", "", nullptr},
    {"transfer-encoding", "", "transfer-encoding"},
    {"user-agent", "", "extensionValue"},
    {"vary", "", "vary"},
    {"via", "", "via"},
    {"www-authenticate", "", "www-authenticate"},
};

const char* HPACKStaticEntryText(int64_t index)
{
    static const std::array<std::string, 61> texts = [] {
        std::array<std::string, 61> t;
        for (size_t i = 0; i < t.size(); ++i) {
            t[i] = hpack_static_table[i].name;
            if (*hpack_static_table[i].value) t[i] += std::string(" = ") + hpack_static_table[i].value;
        }
        return t;
    }();
    return index >= 1 && index <= 61 ? texts[static_cast<size_t>(index - 1)].c_str() : "";
}

namespace {

CZuDTDInteger* g_staticNameType = nullptr;

} // namespace

CZuDTDInteger* ZuGetHPACKStaticNameType()
{
    return g_staticNameType;
}

void ZuSetHPACKStaticNameType(CZuDTDInteger* type)
{
    g_staticNameType = type;
}

// The value type of a header: its grammar rule reduced to the value part, carried inside an HPACK
// string literal and lenient; the shared HPACK string type when there is no rule.
CZuDTD* CPr_HTTP::HeaderValueType(CZuTextRuleTable& rules, const char* ruleName)
{
    if (ruleName == nullptr) return CHPACKCharStr::Default();
    CZuTextType* rule = rules.FindRule(ruleName);
    if (rule == nullptr) {
        ZuTrace("WARNING: CPr_HTTP, no HTTP rule '%s': the header value is a plain HPACK string", ruleName);
        return CHPACKCharStr::Default();
    }
    std::unique_ptr<CZuTextType> copy;
    if (dynamic_cast<const CTextIE*>(rule) != nullptr) {
        const CZuDTDStruct* st = rule->AsDTD()->AsStruct();
        if (st != nullptr && st->GetMbrCount() == 1) {
            CZuTextType* inner = const_cast<CZuDTD*>(st->GetMbr(0).pDTD)->AsTextType();
            if (inner != nullptr) copy = inner->CloneText(FALSE);
        }
        if (!copy) {
            copy = rule->CloneText(FALSE);
            if (copy->GetElemCount() > 0 && copy->GetElem(copy->GetElemCount() - 1).nKind == ZU_TXT_ELEM_TRAILING) {
                copy->RemoveElem(copy->GetElemCount() - 1);
                if (copy->GetElemCount() > 0) copy->RemoveElem(copy->GetElemCount() - 1);
            }
            if (copy->GetElemCount() > 1) copy->RemoveElem(1);
            if (copy->GetElemCount() > 0) copy->RemoveElem(0);
        }
    } else {
        copy = rule->CloneText(FALSE);
    }
    copy->SetCharSet(CHPACKCharStr::Default());
    copy->SetRawFallback();
    CZuTextType* result = copy.release();
    Own(result->AsDTD());
    return result->AsDTD();
}

void CPr_HTTP::BuildHPACKHeaderIEs(CZuTextRuleTable& rules, CHeaderFieldDefs& defs)
{
    const CZuDocReference& doc = defs.m_docRef;
    auto named = [&](const char* id) { return CZuIdentified(id, nullptr, nullptr, doc); };
    auto confined = [&](int32_t bits) { return Own(new CZuDTDInteger(TRUE, bits, TRUE, 0)); };

    // The pattern-bit members, shared by the entries of one form.
    CZuDTDInteger* literalPresentation = confined(1);
    literalPresentation->AddNamedVal(0, named("Literal header"));
    CZuDTDInteger* indexedPresentation = confined(1);
    indexedPresentation->AddNamedVal(1, named("Indexed header"));
    CZuDTDInteger* indexing = confined(1);
    indexing->AddNamedVal(1, named("Incremental indexing"));
    indexing->AddNamedVal(0, named("No indexing"));
    CZuDTDInteger* further = confined(2);
    further->AddNamedVal(0, named("Can be indexed"));
    further->AddNamedVal(1, named("Never indexed"));

    auto literalForm = [&](int64_t i, const char* text, CZuDTD* valueType) {
        auto* ie = Own(new CHTTP2Header());
        ie->AddMbr(named("Presentation"), literalPresentation, FALSE, nullptr);
        ie->AddMbr(named("Indexing"), indexing, FALSE, nullptr);
        ie->AddCondMbrIfVal(named("Further indexing permission"), further, "Indexing", 0, nullptr);
        auto* index = Own(new CHPACKInteger(7, TRUE, TRUE));
        index->AddNamedVal(i, CZuIdentified(text));
        ie->AddMbr(named("Index"), index, FALSE, nullptr);
        ie->AddMbr(named("Value"), valueType, FALSE, nullptr);
        return ie;
    };

    for (int64_t i = 1; i <= 61; ++i) {
        const CHPACKStaticEntry& e = hpack_static_table[i - 1];
        const char* text = HPACKStaticEntryText(i);
        if (*e.value) {
            if (const CHeaderFieldDef* shared = defs.Find(e.name)) {
                const auto* st = shared->GetType()->AsStruct();
                const int32_t k = st->GetMbrIdxByName("Index");
                const_cast<CZuDTD*>(st->GetMbr(k).pDTD)->AsInteger()->AddNamedVal(i, CZuIdentified(text));
            } else {
                defs.Add(CZuIdentified(e.name), {literalForm(i, text, HeaderValueType(rules, e.rule)), 0});
            }
            auto* ie = Own(new CHTTP2Header());
            ie->AddMbr(named("Presentation"), indexedPresentation, FALSE, nullptr);
            auto* index = Own(new CHPACKInteger(7, TRUE, TRUE));
            index->AddNamedVal(i, CZuIdentified(text));
            ie->AddMbr(named("Index"), index, FALSE, nullptr);
            defs.Add(CZuIdentified(text), {ie, 0});
        } else {
            defs.Add(CZuIdentified(text), {literalForm(i, text, HeaderValueType(rules, e.rule)), 0});
        }
        m_pHPACKStaticEntryType->AddNamedVal(i, CZuIdentified(text));
        m_pHPACKStaticNameType->AddNamedVal(i, CZuIdentified(e.name));
    }

    // The dynamic table size update.
    auto* update = Own(new CHTTP2TableUpdateHeader());
    CZuDTDInteger* prefix = confined(3);
    prefix->AddNamedVal(1, named("Table Update Prefix Value"));
    update->AddMbr(named("Table Update Prefix"), prefix, FALSE, update->Adopt(new CZuDVInteger(1, nullptr)));
    auto* size = Own(new CHPACKInteger(5, FALSE, TRUE));
    update->AddMbr(named("Value"), size, FALSE, update->Adopt(new CZuDVInteger(4096, nullptr)));
    // A block may start with two of them (RFC 7541 section 4.2: the smallest size, then the last).
    defs.Add(named("dynamic table size update"), {update, 1});

    // "other": literal names, dynamic references, and static entries that have no IE of their own
    // for the representation (an indexed entry without a value) or that already stood in the
    // block (a second set-cookie, cookie crumbs). Its "Index" therefore admits every index.
    auto* other = Own(new CHTTP2ArbitraryHeader());
    CZuDTDInteger* presentation = confined(1);
    presentation->AddNamedVal(0, named("Literal header"));
    presentation->AddNamedVal(1, named("Indexed header"));
    other->AddMbr(named("Presentation"), presentation, FALSE, nullptr);
    other->AddCondMbrIfVal(named("Indexing"), indexing, "Presentation", 0, nullptr);
    other->AddCondMbrIfVal(named("Further indexing permission"), further, "Indexing", 0, nullptr);
    auto* index = Own(new CHPACKInteger(7, FALSE, TRUE));
    index->AddNamedVal(0, CZuIdentified("literal name"));
    index->CopyNamedVals(m_pHPACKStaticEntryType);
    index->AddNamedRange(CZuRangeInt(ZU_RANGE_MIN, 62, 0), CZuIdentified("dynamic"));
    other->AddMbr(named("Index"), index, FALSE, nullptr);
    other->AddCondMbrIfVal(named("Name"), CHPACKCharStr::Default(), "Index", 0, nullptr);
    other->AddCondMbrIfVal(named("Value"), CHPACKCharStr::Default(), "Presentation", 0, nullptr);
    defs.Add(named("other"), {other, 1});

    // The list outlives the builder's own: header blocks made later take their IEs from it.
    m_http2HeaderIEs.clear();
    for (int32_t k = 0; k < defs.GetCount(); ++k)
        m_http2HeaderIEs.push_back(defs.GetAt(k));
}
