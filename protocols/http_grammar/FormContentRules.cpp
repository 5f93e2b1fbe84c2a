// The grammar of application/x-www-form-urlencoded bodies: the ABNF core rules, "token-no-amp",
// "Form item" (a key and an optional "=" value) and "Form Items" (items between "&", an optional
// "&" after the last), registered as "Message" at the form-content PCO. Keys and values are the
// raw characters between the delimiters: nothing is percent-decoded and "+" stays "+".
#include "protocols/http_grammar/MessageSkeleton.h"

namespace httpgrammar {

namespace {

void AddFormItemRules(CBuilder& b)
{
    const char* const abnf = "= *<any CHAR except CTLs or separators>";
    {
        auto* s = b.Add("token-no-amp", b.Str(-1, -1, TRUE), abnf);
        b.CopyAlphabet(s, "CTL");
        s->AddChar('=');
        s->AddChar('&');
        s->AddChar(' ');
        s->InvertAlphabet();
    }
    auto* item = b.Add("Form item", b.Struct(), nullptr);
    // The key: the same characters, at least one.
    auto* key = b.Str(1, -1, TRUE);
    key->SetAbnfText(abnf);
    b.CopyAlphabet(key, "token-no-amp");
    b.MemberOf(item, "key", key);
    auto* value = b.Decorated<CZuTextTypeStr>("token-no-amp",
                                              [&](CZuTextType* copy) { b.ElemLit(copy, "=", ZU_TXT_ELEM_LEADING); });
    b.MemberOf(item, "value", value, TRUE);

    auto* items = b.Add("Form Items", b.Arr("Form item"), nullptr);
    b.BetweenLit(items, "&");
    b.TrailLit(items, "&", 1);
}

} // namespace

} // namespace httpgrammar

void ZuAddFormContentRules(CPr_HTTP& http, CZuTextRuleTable& rules)
{
    httpgrammar::CBuilder b(http, rules);
    const int32_t elemOption = rules.m_nElemOption;
    httpgrammar::AddAbnfCoreRules(b);
    httpgrammar::AddFormItemRules(b);
    rules.m_nElemOption = elemOption;
    httpgrammar::RegisterAtRuleTarget(b, CZuIdentified("Message"), b.Rule("Form Items")->AsDTD());
}
