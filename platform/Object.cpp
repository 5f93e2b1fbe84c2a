#include "platform/Object.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {
struct ClassRegistry
{
    std::mutex lock;
    std::unordered_map<std::string, const CRuntimeClass*> byName;
};

ClassRegistry& Registry()
{
    static ClassRegistry* registry = new ClassRegistry; // used by static registrars until exit
    return *registry;
}
} // namespace

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
static const CRuntimeClassRegistrar s_registerCObject(&CObject::classCObject);

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className)
{
    if (!className) return nullptr;
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.byName.find(className);
    return it == r.byName.end() ? nullptr : it->second;
}

CRuntimeClassRegistrar::CRuntimeClassRegistrar(const CRuntimeClass* cls)
{
    ClassRegistry& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.byName[cls->m_lpszClassName] = cls;
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

bool CObject::IsKindOf(const CRuntimeClass* cls) const
{
    return GetRuntimeClass()->IsDerivedFrom(cls);
}
