// The MIME provider: the Internet-message grammar (RFC 5322 rules), the MIME header-field grammar
// (RFC 2045 rules) and the MIME body type built from both. It registers no PCO; the definitions of
// other protocols (HTTP) take its rules and body type while the provider set is being built, and
// the provider set frees the rule tables after the last of them.
#pragma once

#include "text/text.h"

#include <memory>
#include <vector>

class CPr_MIME
{
public:
    CPr_MIME() = default;
    CPr_MIME(const CPr_MIME&) = delete;
    CPr_MIME& operator=(const CPr_MIME&) = delete;
    virtual ~CPr_MIME();

    // Builds the 71 message rules, the 21 MIME rules on top of them and the body type.
    void BuildDefinitions();
    // Adds the MIME header-field rules and the rules they use to a table that holds the message
    // rules. With useNameRules the field names of "Content-Length" and "Content-Type" are the
    // table's rules "Content-Length-Name" and "Content-Type-Name"; with prefixMemberNames the
    // member names of the media type get the prefix "m-".
    void AddHeaderRules(CZuTextRuleTable& table, int32_t useNameRules, int32_t prefixMemberNames);

    // Exports to the tables of other definitions.
    void AddMessageBodyRule(CZuTextRuleTable& table) const;
    void AddMailboxRule(CZuTextRuleTable& table) const;
    void AddHeaderRulesTo(CZuTextRuleTable& table, const CZuTextRuleTable* extra, int32_t prefixMemberNames);
    // A new body type made from the table; it lives as long as the provider.
    CMIMEBody* MakeBodyType(CZuTextRuleTable& table);
    // Frees both rule tables; the body type and every rule type stay.
    void FreeRuleTables();

    CZuTextRuleTable* m_MessageRules = nullptr;
    CZuTextRuleTable* m_HeaderRules = nullptr;
    CMIMEBody* m_BodyType = nullptr;

    // Number of text types the provider keeps alive.
    size_t GetTypeCount() const { return m_types.size(); }

    // Builders share this store: every type they make lives until the provider goes.
    template <class T, class... A> T* Keep(A&&... args)
    {
        auto p = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = p.get();
        m_types.push_back(std::move(p));
        return raw;
    }
    CZuTextType* Keep(std::unique_ptr<CZuTextType> type)
    {
        CZuTextType* raw = type.get();
        m_types.push_back(std::move(type));
        return raw;
    }

private:
    void AddMessageRules(CZuTextRuleTable& table);

    std::vector<std::unique_ptr<CZuTextType>> m_types;
};

// The process-wide MIME provider (made on first use) and its two steps of the provider set's
// construction sequence: the builder (run after the IP family) and the release of the rule tables
// (run after the last builder that reads them).
CPr_MIME& ZuMIMEProvider();
void ZuBuildMIMEDefinitions();
void ZuFreeMIMERuleTables();
