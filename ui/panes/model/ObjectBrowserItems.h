// The payloads of the object browser's items: families, PCOs, registered types and variables,
// script functions and their arguments, the members, elements and extensions of a type, its
// named values, ranges and bits, a member's default, condition and size lines, and constraints.
// Each answers the texts that a drag of its item inserts into a script (left and right button)
// and, for items that stand for a value, the type descriptor.
#pragma once

#include "datatypes/model/DTDKinds.h"
#include "engine/functions/FunRegistry.h"
#include "stack/registry/DataTypeRegistry.h"
#include "ui/widgets/trees/model/TreeViewCore.h"

// The common base: every payload of the browser's trees.
class CDTBItemData : public CTreeItemData
{
public:
    // The text a left-button drag inserts.
    virtual CString GetScriptName() const { return CString(); }
    // The text a right-button drag inserts.
    virtual CString GetScriptCode() const { return CString(); }
};

// Items named by an identification record.
class CItemDataIdentified : public CDTBItemData
{
public:
    virtual const CZuIdentified& GetIdentified() const = 0;
    CString GetId() const { return GetIdentified().GetId(); }
    CString GetScriptName() const override;
};

class CItemDataPCO : public CItemDataIdentified
{
public:
    explicit CItemDataPCO(CZuPCO* pco) : m_pPCO(pco) {}
    const CZuIdentified& GetIdentified() const override { return *m_pPCO; }
    CZuPCO* m_pPCO;
};

// A family: its own identification whose id is the family name.
class CItemDataDomain : public CItemDataIdentified
{
public:
    explicit CItemDataDomain(const CString& name) : m_ident(name, CString(), CString(), CZuDocReference()) {}
    const CZuIdentified& GetIdentified() const override { return m_ident; }
    CString GetScriptName() const override { return CString(); }
    CZuIdentified m_ident;
};

class CItemDataNamedConst : public CItemDataIdentified
{
public:
    CItemDataNamedConst(const CZuDTD::CNamedVal* rec, const CZuDTD* owner) : m_pRec(rec), m_pOwner(owner) {}
    const CZuIdentified& GetIdentified() const override { return m_pRec->ident; }
    // The value's display text without names.
    CString GetScriptName() const override;
    CString GetScriptCode() const override { return GetScriptName(); }
    const CZuDTD::CNamedVal* m_pRec;
    const CZuDTD* m_pOwner;
};

class CItemDataNamedRange : public CItemDataIdentified
{
public:
    explicit CItemDataNamedRange(const CZuDTDInteger::CNamedRange* rec) : m_pRec(rec) {}
    const CZuIdentified& GetIdentified() const override { return m_pRec->ident; }
    // The lower and the upper bound (empty when the range has none).
    CString GetScriptName() const override;
    CString GetScriptCode() const override;
    const CZuDTDInteger::CNamedRange* m_pRec;
};

class CItemDataNamedBit : public CItemDataIdentified
{
public:
    explicit CItemDataNamedBit(const CZuDTDBitStr::CNamedBit* rec) : m_pRec(rec) {}
    const CZuIdentified& GetIdentified() const override { return m_pRec->ident; }
    // The bit number.
    CString GetScriptCode() const override;
    const CZuDTDBitStr::CNamedBit* m_pRec;
};

class CItemDataRegFun : public CItemDataIdentified
{
public:
    CItemDataRegFun(const CZuFunRegistry* registry, const CZuFunRegistry::CRegisteredFun* fun)
        : m_pRegistry(registry), m_pFun(fun)
    {
    }
    const CZuIdentified& GetIdentified() const override { return *m_pFun; }
    const CZuFunRegistry* m_pRegistry;
    const CZuFunRegistry::CRegisteredFun* m_pFun;
};

class CItemDataRegFunArg : public CItemDataIdentified
{
public:
    CItemDataRegFunArg(const CZuFunRegistry* registry, const CZuFunRegistry::CRegisteredFun* fun,
                       const CZuFunRegistry::CRegFunArg* arg)
        : m_pRegistry(registry), m_pFun(fun), m_pArg(arg)
    {
    }
    const CZuIdentified& GetIdentified() const override { return *m_pArg; }
    CString GetScriptCode() const override { return GetScriptName(); }
    const CZuFunRegistry* m_pRegistry;
    const CZuFunRegistry::CRegisteredFun* m_pFun;
    const CZuFunRegistry::CRegFunArg* m_pArg;
};

// Items that stand for a value of a type.
class CItemDataIdentifiedTyped : public CItemDataIdentified
{
public:
    virtual CZuDTD* GetDTD() const = 0;
    // The registry the item's type belongs to.
    virtual const CZuDataTypeRegistry* GetContext() const = 0;
};

class CItemDataRegistered : public CItemDataIdentifiedTyped
{
public:
    explicit CItemDataRegistered(const CZuDataTypeRegistry* registry) : m_pRegistry(registry) {}
    const CZuDataTypeRegistry* GetContext() const override { return m_pRegistry; }
    const CZuDataTypeRegistry* m_pRegistry;
};

class CItemDataRegType : public CItemDataRegistered
{
public:
    CItemDataRegType(const CZuDataTypeRegistry* registry, const CZuPCO::CRegisteredType* regType)
        : CItemDataRegistered(registry), m_pRegType(regType)
    {
    }
    const CZuIdentified& GetIdentified() const override { return *m_pRegType; }
    CZuDTD* GetDTD() const override { return m_pRegType->GetType(); }
    const CZuPCO::CRegisteredType* m_pRegType;
};

class CItemDataRegVar : public CItemDataRegistered
{
public:
    CItemDataRegVar(const CZuDataTypeRegistry* registry, const CZuDataTypeRegistry::CNamedValue* var)
        : CItemDataRegistered(registry), m_pVar(var)
    {
    }
    const CZuIdentified& GetIdentified() const override { return m_pVar->ident; }
    CZuDTD* GetDTD() const override;
    bool IsEnvironmentVariable() const
    {
        return (m_pVar->dwFlags & CZuDataTypeRegistry::CNamedValue::flagVariable) != 0;
    }
    const CZuDataTypeRegistry::CNamedValue* m_pVar;
};

// A data element inside a type: its context and the payload of its parent item.
class CItemDataElem : public CItemDataIdentifiedTyped
{
public:
    CItemDataElem(const CZuDataTypeRegistry* context, CItemDataIdentifiedTyped* parent)
        : m_pContext(context), m_pParent(parent)
    {
    }
    const CZuDataTypeRegistry* GetContext() const override { return m_pContext; }
    // The element path: the parent element's path and this element's part.
    CString GetScriptCode() const override;
    // This element's part of a path (none for every element kind).
    virtual CString GetPathPart() const { return CString(); }
    const CZuDataTypeRegistry* m_pContext;
    CItemDataIdentifiedTyped* m_pParent;
};

class CItemDataMember : public CItemDataElem
{
public:
    CItemDataMember(const CZuDataTypeRegistry* context, CItemDataIdentifiedTyped* parent,
                    const CZuDTDMembered::CMbr* mbr, const CZuDTDMembered* owner)
        : CItemDataElem(context, parent), m_pMbr(mbr), m_pOwner(owner)
    {
    }
    const CZuIdentified& GetIdentified() const override { return m_pMbr->ident; }
    CZuDTD* GetDTD() const override { return m_pMbr->pDTD; }
    const CZuDTDMembered::CMbr* m_pMbr;
    const CZuDTDMembered* m_pOwner;
};

class CItemDataArrayElem : public CItemDataElem
{
public:
    CItemDataArrayElem(const CZuDataTypeRegistry* context, CItemDataIdentifiedTyped* parent, CZuDTD* elemDTD)
        : CItemDataElem(context, parent), m_ident(parent->GetIdentified()), m_pElemDTD(elemDTD)
    {
    }
    const CZuIdentified& GetIdentified() const override { return m_ident; }
    CZuDTD* GetDTD() const override { return m_pElemDTD; }
    CZuIdentified m_ident;
    CZuDTD* m_pElemDTD;
};

class CItemDataExtension : public CItemDataElem
{
public:
    CItemDataExtension(const CZuDataTypeRegistry* context, CItemDataIdentifiedTyped* parent, const CString& name,
                       const CZuExtRecord* ext, CZuDTD* dtd)
        : CItemDataElem(context, parent), m_ident(name, CString(), CString(), CZuDocReference()), m_pExt(ext),
          m_pDTD(dtd)
    {
    }
    const CZuIdentified& GetIdentified() const override { return m_ident; }
    CZuDTD* GetDTD() const override { return m_pDTD; }
    CZuIdentified m_ident;
    const CZuExtRecord* m_pExt;
    CZuDTD* m_pDTD;
};

// The default-value, presence-condition and size-dependency lines of a member.
class CItemDataMemberProps : public CDTBItemData
{
public:
    CItemDataMemberProps(const CZuDTDMembered::CMbr* mbr, const CZuDTDMembered* owner) : m_pMbr(mbr), m_pOwner(owner) {}
    const CZuDTDMembered::CMbr* m_pMbr;
    const CZuDTDMembered* m_pOwner;
};

class CItemDataMemberDefVal : public CItemDataMemberProps
{
public:
    using CItemDataMemberProps::CItemDataMemberProps;
};

class CItemDataMemberCondition : public CItemDataMemberProps
{
public:
    using CItemDataMemberProps::CItemDataMemberProps;
};

class CItemDataMemberSize : public CItemDataMemberProps
{
public:
    using CItemDataMemberProps::CItemDataMemberProps;
};

// A constraint and the payload of the item it restricts.
class CItemDataConstraint : public CDTBItemData
{
public:
    CItemDataConstraint(const CZuDC* dc, CDTBItemData* restricted) : m_pDC(dc), m_pRestricted(restricted) {}
    const CZuDC* m_pDC;
    CDTBItemData* m_pRestricted;
};
