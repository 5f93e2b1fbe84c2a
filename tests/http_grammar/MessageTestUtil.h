// Helpers of the HTTP message tests: a whole message given to the "HTTP" PCO as one SDU, its type
// chosen by the PCO's discriminator and decoded with that type; new values of a registered type
// made from its defaults.
#pragma once

#include "GrammarTestUtil.h"

#include "stack/model/Transformer.h"
#include "tests/text/TextTestUtil.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace grammartest {

inline CZuPCO& HttpPCO()
{
    return *Http().m_pcoHTTP;
}

// The registered type of a PCO by name (null when none).
inline CZuDTD* PcoType(CZuPCO& pco, const std::string& name)
{
    for (int32_t i = 0; i < pco.GetRegisteredTypeCount(); ++i)
        if (name == pco.GetRegisteredType(i)->GetIdText()) return pco.GetRegisteredType(i)->GetType();
    return nullptr;
}
inline CZuDTD* HttpType(const std::string& name)
{
    return PcoType(HttpPCO(), name);
}
inline CZuTextType* HttpTextType(const std::string& name)
{
    CZuDTD* t = HttpType(name);
    return t ? ZuAsTextType(t) : nullptr;
}

struct CMessage
{
    std::string type; // the chosen type's name, "" when none
    int errors = 0;
    std::string messages; // "code text [context] /path" per error
    int32_t endBit = 0;
    std::unique_ptr<CZuDV> val;
    bool ok() const { return !type.empty() && errors == 0; }
};

inline std::string ErrorLines(const CZuExceptions& errors)
{
    std::string out;
    for (int i = 0; i < errors.GetSize(); ++i) {
        const CExceptionEx* e = errors[i];
        out += std::to_string(e->GetCode()) + " " + e->GetPlainMessage().GetString() + " [" +
               e->GetContext().GetString() + "]";
        for (int32_t k = 0; k < e->GetPath().GetSize(); ++k)
            out += std::string(" /") + e->GetPath()[k].GetString();
        out += "\n";
    }
    return out;
}

// The message decoded as the type that the PCO's discriminator chooses.
inline CMessage DecodeAtPco(CZuPCO& pco, const std::string& text, DWORD flags = 0)
{
    CMessage m;
    const CZuBitString bits(text.data(), static_cast<int>(text.size()));
    const int32_t idx = pco.GetTypeDiscrs()[0]->Get(bits, nullptr);
    if (idx < 0 || idx >= pco.GetRegisteredTypeCount()) return m;
    m.type = pco.GetRegisteredType(idx)->GetIdText();
    CZuDTD* type = pco.GetRegisteredType(idx)->GetType();
    m.val = ZuNewTextDV(type, 0);
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        type->Decode(m.val.get(), bits, pos, &errors, flags);
    } catch (const CExceptionEx& e) {
        m.messages = std::to_string(e.GetCode()) + " " + e.GetPlainMessage().GetString() + "\n";
        m.errors = 1;
    }
    m.errors += errors.GetSize();
    m.messages += ErrorLines(errors);
    m.endBit = pos;
    return m;
}
inline CMessage DecodeAtHttp(const std::string& text, DWORD flags = 0)
{
    return DecodeAtPco(HttpPCO(), text, flags);
}

// The octets a value encodes to (its type's wire coding).
inline std::string EncodeMessage(const CZuDV* val, DWORD flags = 0)
{
    CZuBitString bits;
    val->GetDTD()->Encode(val, bits, flags);
    return txttest::Str(bits);
}

// A new value of a registered type with its defaults.
inline std::unique_ptr<CZuDV> NewMessage(const std::string& typeName)
{
    CZuDTD* t = HttpType(typeName);
    return t ? ZuNewTextDV(t, ZU_DV_SAMPLE) : nullptr;
}

// The names of the members of a structured type, in order.
inline std::vector<std::string> MemberNames(const CZuDTD* type)
{
    std::vector<std::string> out;
    const CZuDTDMembered* m = type ? type->AsMembered() : nullptr;
    for (int32_t i = 0; m && i < m->GetMbrCount(); ++i)
        out.push_back(m->GetMbr(i).ident.GetId().GetString());
    return out;
}

// The form-content PCO, its one type, and the items of a form body (a missing value as
// "<none>").
inline CZuPCO& FormPCO()
{
    return *Http().m_pcoFormUrlEncoded;
}

inline CZuTextType* FormMessage()
{
    CZuPCO& pco = FormPCO();
    return pco.GetRegisteredTypeCount() == 1 ? ZuAsTextType(pco.GetRegisteredType(0)->GetType()) : nullptr;
}

using CItems = std::vector<std::pair<std::string, std::string>>;

// The items of a form body, a missing value as "<none>".
inline CItems Items(const CZuDV* form)
{
    CItems out;
    const auto* list = ZuAsArrayDV(form);
    for (int32_t i = 0; list && i < list->GetSize(); ++i) {
        const CZuDV* value = At(list->GetElement(i), "value");
        out.emplace_back(Chars(At(list->GetElement(i), "key")), value ? Chars(value) : "<none>");
    }
    return out;
}

// The SDUs that the form PCO's transformer takes from a decoded HTTP message.
inline std::vector<std::string> FormSDUs(const std::string& message)
{
    CMessage m = DecodeAtHttp(message);
    EXPECT_TRUE(m.ok()) << m.messages;
    std::vector<std::string> out;
    if (!m.ok()) return out;
    const CZuPCO::CTransformer* t = FormPCO().GetTransformersDown()[0];
    EXPECT_EQ(t->GetOwner(), Http().m_pcoHTTP);
    if (!t->AppliesTo(m.val.get(), nullptr)) return out;
    for (const CArrayEx<CZuDV*>& parts : t->GetSDUs(m.val.get(), nullptr))
        for (const CZuDV* part : parts) {
            CZuBitString bits;
            part->GetDTD()->Encode(part, bits, 0);
            out.push_back(txttest::Str(bits));
        }
    return out;
}

// A rule table with the message rules of the style, built once per style beside the provider's
// own: its types register at a PCO of their own, outside the registry's PCO list, so that the
// rules the message builder leaves in the table ("Arbitrary-Status-Code", "extension-code", ...)
// can be read after it.
struct CMessageTable
{
    std::unique_ptr<CZuTextRuleTable> table;
    std::unique_ptr<CZuPCO> pco;
    CZuTextType* Rule(const char* name) const { return table->FindRule(name); }
    CZuDTD* Type(const std::string& name) const
    {
        for (int32_t i = 0; i < pco->GetRegisteredTypeCount(); ++i)
            if (name == pco->GetRegisteredType(i)->GetIdText()) return pco->GetRegisteredType(i)->GetType();
        return nullptr;
    }
};

// A PCO with no discriminators, transformers or rules, outside the registry's PCO list, for types
// registered under test.
inline std::unique_ptr<CZuPCO> NewTestPCO(const char* name)
{
    static const CArrayEx<CZuTypeDiscr*> noDiscrs;
    static const CArrayEx<CZuPCO::CTransformer*> noTransformers;
    static const CArrayEx<CZuPCO::CTransceiver*> noTransceivers;
    static const CArrayEx<CZuPCO::CEventSet*> noEventSets;
    static const CArrayEx<CZuPCO::CPrimitiveMap> noMaps;
    static const CArrayEx<CZuSegRules> noRules;
    static const CArrayEx<CZuSegStreamIdExtender> noExtenders;
    return std::make_unique<CZuPCO>("IP", CZuIdentified(name), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, 0, 0), noDiscrs,
                                    noTransformers, noTransceivers, noEventSets, noMaps, nullptr, -1, noRules,
                                    noExtenders);
}

inline const CMessageTable& MessageTable(int32_t style)
{
    static CMessageTable* tables[2] = {};
    CMessageTable*& t = tables[style ? 1 : 0];
    if (t) return *t;
    t = new CMessageTable; // lives to process exit, as the registry refers to its PCO
    t->table = BuildHeaderTable(style);
    t->pco = NewTestPCO("HTTP messages under test");
    CPr_HTTP& http = Http();
    CZuPCO* target = http.m_pRuleTarget;
    const BOOL was = ZuIsLowercaseTextStyle();
    http.m_pRuleTarget = t->pco.get();
    ZuSetTextStyle(style);
    ZuAddHttpMessageRules(http, *t->table);
    ZuSetTextStyle(was ? 1 : 0);
    http.m_pRuleTarget = target;
    return *t;
}

} // namespace grammartest
