// The MIME provider's construction and the operations through which other definitions take over
// its rules and body type.
#include "protocols/ntp_quic_mime/MIMEProvider.h"

CPr_MIME::~CPr_MIME()
{
    FreeRuleTables();
    m_types.clear();
}

void CPr_MIME::BuildDefinitions()
{
    CZuTextRuleTable table(8, 0);
    table.m_docRef = CZuDocReference("RFC 5322 - Internet Message Format", "");
    AddMessageRules(table);

    delete m_MessageRules;
    m_MessageRules = new CZuTextRuleTable(8, 0);
    m_MessageRules->Assign(table);

    table.m_docRef = CZuDocReference("RFC 2045 - Multipurpose Internet Mail Extensions (MIME)", "");
    AddHeaderRules(table, 0, 0);

    delete m_HeaderRules;
    m_HeaderRules = new CZuTextRuleTable(8, 0);
    table.CopyHeaderRules(*m_HeaderRules);

    m_BodyType = MakeBodyType(table);
}

void CPr_MIME::AddMessageBodyRule(CZuTextRuleTable& table) const
{
    table.AddRule(CZuIdentified("Message-Body", table.m_docRef), m_BodyType);
}

void CPr_MIME::AddMailboxRule(CZuTextRuleTable& table) const
{
    if (!m_MessageRules) return;
    table.AddRule(CZuIdentified("mailbox", table.m_docRef), m_MessageRules->FindRule("mailbox"));
}

void CPr_MIME::AddHeaderRulesTo(CZuTextRuleTable& table, const CZuTextRuleTable* extra, int32_t prefixMemberNames)
{
    if (!m_MessageRules || !m_HeaderRules) return;
    if (!extra && !prefixMemberNames) {
        table.AppendRules(*m_HeaderRules, -1);
        return;
    }
    CZuTextRuleTable scratch(*m_MessageRules);
    if (extra) scratch.AppendRules(*extra, -1);
    AddHeaderRules(scratch, extra ? 1 : 0, prefixMemberNames);
    scratch.CopyHeaderRules(table);
}

CMIMEBody* CPr_MIME::MakeBodyType(CZuTextRuleTable& table)
{
    return Keep<CMIMEBody>(table);
}

void CPr_MIME::FreeRuleTables()
{
    delete m_MessageRules;
    m_MessageRules = nullptr;
    delete m_HeaderRules;
    m_HeaderRules = nullptr;
}

CPr_MIME& ZuMIMEProvider()
{
    static CPr_MIME provider;
    return provider;
}

void ZuBuildMIMEDefinitions()
{
    // Text PDUs go into character-string SDU parts through the text engine's hooks.
    ZuInstallTextSendHooks();
    ZuMIMEProvider().BuildDefinitions();
}

void ZuFreeMIMERuleTables()
{
    ZuMIMEProvider().FreeRuleTables();
}
