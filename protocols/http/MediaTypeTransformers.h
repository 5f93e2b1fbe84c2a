// The transformers that carry the bodies of one media type out of the messages of a text PCO:
// each entity (the message, or one part of a multipart body) whose "Content-Type" has the subtype
// and whose own body is plain octets gives its body as one SDU.
#pragma once

#include "protocols/http/HTTPProvider.h"

// lower: the PCO of the messages; subtypeCheck: what the subtype must satisfy (owned by the
// caller); typeName: the media type's type, named when a body of its own is built for sending.
// The transformers and their constraints are kept by the provider.
CArrayEx<CZuPCO::CTransformer*> ZuMakeMediaTypeTransformers(CPr_HTTP& http, CZuPCO* lower, CZuDC* subtypeCheck,
                                                            const char* typeName);
