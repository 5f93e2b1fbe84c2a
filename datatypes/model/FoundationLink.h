// The pieces of the foundation library that the data-type system stands on, gathered in one
// place so that the model headers include a single file.
#pragma once

#include "foundation/containers/ArrayCompact.h"
#include "foundation/containers/ArrayEx.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/sync/AutoDelete.h"
#include "foundation/trace/Trace.h"
#include "platform/Automation.h"
#include "platform/HResult.h"
#include "platform/Variant.h"
#include "platform/platform.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// TEMPORARY STAND-INS (to be replaced by the foundation's own classes as they land).
class CZuIDispatchImplWoTI : public CAutoDeletable
{
public:
    explicit CZuIDispatchImplWoTI(DWORD flags = 0) : m_dwFlags(flags) {}
    CZuIDispatchImplWoTI(const CZuIDispatchImplWoTI&) : m_dwFlags(0) {}
    CZuIDispatchImplWoTI& operator=(const CZuIDispatchImplWoTI&) { return *this; }

protected:
    void* m_pDispImpl = nullptr;
    DWORD m_dwFlags;
    DWORD m_dwFlags2 = 0;
};

class CZuIdentified
{
public:
    CZuIdentified() = default;
    CZuIdentified(const char* id, const char* alias = nullptr, const char* description = nullptr)
        : m_strId(id ? id : ""), m_strAlias(alias ? alias : ""), m_strDescription(description ? description : "")
    {
    }
    CString GetId() const { return m_strId; }
    const char* GetIdText() const { return m_strId; }
    CString GetAlias() const { return m_strAlias; }
    CString GetDescription() const { return m_strDescription; }
    bool IsEqual(const CZuIdentified& o) const
    {
        return m_strId == o.m_strId && m_strAlias == o.m_strAlias && m_strDescription == o.m_strDescription;
    }

private:
    CString m_strId;
    CString m_strAlias;
    CString m_strDescription;
};

// Raised by operations whose behaviour is supplied by a later layer of the data-type system.
class CZuNotImplemented : public std::logic_error
{
public:
    explicit CZuNotImplemented(const char* what)
        : std::logic_error(std::string(what) + ": not implemented")
    {
    }
};
[[noreturn]] inline void ZuDTNotImplemented(const char* what) { throw CZuNotImplemented(what); }
