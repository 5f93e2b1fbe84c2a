#include "fieldtypes/helpers/DefinitionHelpers.h"

CArrayEx<CZuPCO::CTransformer*> ZuAppendTransformer(const CArrayEx<CZuPCO::CTransformer*>& transformers,
                                                    CZuPCO::CTransformer* transformer)
{
    CArrayEx<CZuPCO::CTransformer*> out;
    out.Copy(transformers);
    out.SetAtGrow(transformers.GetSize(), transformer);
    return out;
}

CArrayEx<CZuPCO::CTransformer::CSegStreamIdExtender>
AppendStreamIdExtender(const CArrayEx<CZuPCO::CTransformer::CSegStreamIdExtender>& extenders,
                       const CZuPCO::CTransformer::CSegStreamIdExtender& extender)
{
    CArrayEx<CZuPCO::CTransformer::CSegStreamIdExtender> out;
    out.Copy(extenders);
    out.SetAtGrow(extenders.GetSize(), extender);
    return out;
}

CZuDTDOpen* ZuAsOpen(CZuDTD* dtd)
{
    return dtd ? dtd->AsOpen() : nullptr;
}
