// CObject and its run-time class: a name, a base, a schema and a factory, so that archives and
// clipboard formats can name and create objects by class.
#pragma once

#include "platform/Types.h"

class CObject;
class CArchive;

struct CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    bool IsDerivedFrom(const CRuntimeClass* base) const;
    // A new object of this class, or nullptr when the class cannot be created dynamically.
    CObject* CreateObject() const;
    // The registered class of that name, or nullptr.
    static const CRuntimeClass* FromName(const char* className);
};

// Registers a run-time class for FromName; used by the IMPLEMENT_ macros.
struct CRuntimeClassRegistrar
{
    explicit CRuntimeClassRegistrar(const CRuntimeClass* cls);
};

class CObject
{
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive&) {}
    bool IsKindOf(const CRuntimeClass* cls) const;
    bool IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)                                                                                           \
public:                                                                                                                \
    static const CRuntimeClass class##cls;                                                                             \
    const CRuntimeClass* GetRuntimeClass() const override                                                              \
    {                                                                                                                  \
        return &class##cls;                                                                                            \
    }

#define DECLARE_DYNCREATE(cls)                                                                                         \
    DECLARE_DYNAMIC(cls)                                                                                               \
    static CObject* CreateObject();

#define DECLARE_SERIAL(cls) DECLARE_DYNCREATE(cls)

#define ZU_IMPLEMENT_RUNTIMECLASS(cls, base, schema, create)                                                           \
    const CRuntimeClass cls::class##cls = {#cls, static_cast<int>(sizeof(cls)), schema, create, RUNTIME_CLASS(base)};  \
    static const CRuntimeClassRegistrar s_register##cls(RUNTIME_CLASS(cls));

#define IMPLEMENT_DYNAMIC(cls, base) ZU_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(cls, base)                                                                                 \
    CObject* cls::CreateObject()                                                                                       \
    {                                                                                                                  \
        return new cls;                                                                                                \
    }                                                                                                                  \
    ZU_IMPLEMENT_RUNTIMECLASS(cls, base, 0xFFFF, cls::CreateObject)

#define IMPLEMENT_SERIAL(cls, base, schema)                                                                            \
    CObject* cls::CreateObject()                                                                                       \
    {                                                                                                                  \
        return new cls;                                                                                                \
    }                                                                                                                  \
    ZU_IMPLEMENT_RUNTIMECLASS(cls, base, schema, cls::CreateObject)
