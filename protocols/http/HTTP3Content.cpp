// The type of the "HTTP/3 Content" PCO: "Content", the body of an HTTP/3 request stream as one
// MIME body, whose header fields come from the stream's header sections (the connection record
// of the decoding context) rather than from an enclosing message.
#include "protocols/http/HTTP2MIMEBody.h"
#include "protocols/http/HTTPProvider.h"

#include "stack/registry/DataTypeRegistry.h"

void CPr_HTTP::BuildHTTP3ContentTypes(CZuTextRuleTable& rules)
{
    auto* body = new CHTTP2TopLevelMIMEBody(rules, TRUE);
    Own(body->AsDTD());
    auto* content = Own(new CZuDTDStruct());
    content->AddMbr(CZuIdentified("Message-Body"), body->AsDTD(), FALSE, nullptr);
    GetRegistry().RegisterType(CZuIdentified("Content"), content, 0x30, m_pcoHTTP3Content, 0);
}
