// An owning handle of a counted trace record (a message or a call): holds one count while it
// lives and drops it when it goes; the record's own Release deletes it at zero.
#pragma once

#include <utility>

template <class T> class ZuRef
{
public:
    ZuRef() = default;
    explicit ZuRef(T* p) : m_p(p)
    {
        if (m_p) m_p->AddRef();
    }
    ZuRef(const ZuRef& o) : ZuRef(o.m_p) {}
    ZuRef(ZuRef&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ZuRef& operator=(ZuRef o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~ZuRef()
    {
        if (m_p) T::Release(m_p);
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};
