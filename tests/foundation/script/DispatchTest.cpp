// The script face of objects: names, calls, lifetime of faces, the default-member rule, the
// multiplex, array accessors and their enumerators, driven through the test script host.
#include "foundation/errors/ExceptionEx.h"
#include "foundation/script/ArrayAccessor.h"
#include "foundation/script/DispatchHooks.h"
#include "foundation/script/DispatchImpl.h"
#include "foundation/script/DispatchMultiplex.h"
#include "foundation/script/VariantConv.h"
#include "foundation/sync/CallMutex.h"
#include "tests/support/ScriptHost.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
// A collection of integers with a script face, counting its destructions.
class VectorAccessor : public CZuArrayAccessorBase
{
public:
    explicit VectorAccessor(int32_t size = 0, int* destroyed = nullptr) : m_destroyed(destroyed)
    {
        for (int32_t i = 0; i < size; ++i)
            items.push_back(i * 10);
    }
    ~VectorAccessor() override
    {
        if (m_destroyed) ++*m_destroyed;
    }

    int32_t GetSize() override { return static_cast<int32_t>(items.size()); }
    void SetSize(int32_t count) override
    {
        if (count < 0) AfxThrowInvalidArgException();
        items.resize(static_cast<size_t>(count));
    }
    void InsertAt(int32_t index, int32_t count) override
    {
        if (index < 0 || count < 0) AfxThrowInvalidArgException();
        if (static_cast<size_t>(index) > items.size()) items.resize(static_cast<size_t>(index));
        items.insert(items.begin() + index, static_cast<size_t>(count), -1);
    }
    void RemoveAt(int32_t index, int32_t count) override
    {
        if (index < 0 || count < 0 || static_cast<size_t>(index) + count > items.size()) AfxThrowInvalidArgException();
        items.erase(items.begin() + index, items.begin() + index + count);
    }
    void GetItem(VARIANT& result, int32_t index) override
    {
        if (index < 0 || static_cast<size_t>(index) >= items.size()) AfxThrowOleException(DISP_E_BADINDEX);
        ZuSetVariantInt(items[static_cast<size_t>(index)], result);
    }
    void SetItem(const VARIANT& value, int32_t index) override
    {
        if (index < 0) AfxThrowOleException(DISP_E_BADINDEX);
        if (static_cast<size_t>(index) >= items.size()) items.resize(static_cast<size_t>(index) + 1);
        items[static_cast<size_t>(index)] = ZuVariantToInt(value);
    }

    std::vector<int32_t> items;

private:
    int* m_destroyed;
};

// A read-only collection whose elements also have names ("first" is element 0).
class NamedReadOnly : public CZuArrayAccessorBase
{
public:
    DISPID GetDispID(const char* name) override
    {
        if (ZuStrICmp(name, "first") == 0) return dispidFirstElement;
        return CZuArrayAccessorBase::GetDispID(name);
    }
    int32_t GetSize() override { return 2; }
    void GetItem(VARIANT& result, int32_t index) override
    {
        if (index >= 2) AfxThrowOleException(DISP_E_BADINDEX);
        ZuSetVariantStr(index == 0 ? "one" : "two", result);
    }
};

// An object of the program with a property "list" (a new accessor each time), a method
// "fail" that raises a coded error, and a property "number".
class Holder : public CZuIDispatchImplWoTI
{
public:
    explicit Holder(DWORD flags = 0, int* destroyed = nullptr) : CZuIDispatchImplWoTI(flags), m_destroyed(destroyed) {}
    ~Holder() override
    {
        if (m_destroyed) ++*m_destroyed;
    }
    DISPID GetDispID(const char* name) override
    {
        if (ZuStrICmp(name, "list") == 0) return 1;
        if (ZuStrICmp(name, "fail") == 0) return 2;
        if (ZuStrICmp(name, "number") == 0) return 3;
        if (ZuStrICmp(name, "unfinished") == 0) return 4;
        return DISPID_UNKNOWN;
    }
    HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT*) override
    {
        ++calls;
        switch (id) {
        case 1: {
            if (params->cArgs || !result) return DISP_E_BADPARAMCOUNT;
            auto* list = new VectorAccessor(10);
            list->ToVariant(*result, true);
            return S_OK;
        }
        case 2: {
            CExceptionEx e;
            e.SetMessageText("something failed");
            throw e;
        }
        case 3:
            if (flags & DISPATCH_PROPERTYPUT) {
                number = ZuVariantToInt(params->rgvarg[0]);
                return S_OK;
            }
            if (params->cArgs) return DISP_E_BADPARAMCOUNT;
            ZuSetVariantInt(number, *result);
            return S_OK;
        case 4: throw std::logic_error("not finished yet");
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }
    int calls = 0;
    int32_t number = 5;

private:
    int* m_destroyed;
};

TEST(DispatchFace, NamesKnownAndUnknown)
{
    Holder holder;
    ScriptHost host(holder.GetIDispatch(false));
    std::vector<DISPID> ids;
    EXPECT_EQ(host.Ids({u"LIST", u"nothing"}, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids, (std::vector<DISPID>{1, DISPID_UNKNOWN}));
    EXPECT_EQ(host.Ids({u"number", u"Fail"}, ids), S_OK);
    EXPECT_EQ(ids, (std::vector<DISPID>{3, 2}));

    LPOLESTR name = const_cast<LPOLESTR>(u"list");
    DISPID id = 0;
    EXPECT_EQ(host.Object()->GetIDsOfNames(IID_IDispatch, &name, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
}

TEST(DispatchFace, PropertiesAndErrors)
{
    Holder holder;
    ScriptHost host(holder.GetIDispatch(false));
    EXPECT_EQ(host.Get("number").result.Int(), 5);
    EXPECT_TRUE(host.Put("number", ScriptVariant(int32_t(8))).Ok());
    EXPECT_EQ(holder.number, 8);
    EXPECT_EQ(host.Put("number", ScriptVariant("x")).hr, DISP_E_TYPEMISMATCH); // OLE error: its status

    ScriptCall failed = host.Call("fail");
    EXPECT_EQ(failed.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(failed.description, "something failed");
    EXPECT_FALSE(failed.source.IsEmpty());
    // Exceptions from outside the class library do not cross the face either.
    ScriptCall unfinished = host.Call("unfinished");
    EXPECT_EQ(unfinished.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(unfinished.description, "not finished yet");

    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(host.Object()->Invoke(3, IID_IUnknown, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    UINT count = 7;
    EXPECT_EQ(host.Object()->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(host.Object()->GetTypeInfo(0, 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(host.Object()->GetTypeInfo(1, 0, nullptr), E_INVALIDARG);
}

TEST(DispatchFace, DefaultMemberRuleReachesElements)
{
    Holder holder;
    ScriptHost host(holder.GetIDispatch(false));
    // list(3): the property's value (an accessor) takes the call at its default member.
    ScriptCall element = host.Get("list", {int32_t(3)});
    ASSERT_TRUE(element.Ok());
    EXPECT_EQ(element.result.Int(), 30);
    // A property whose value is no object cannot take arguments.
    EXPECT_EQ(host.Get("number", {int32_t(1)}).hr, DISP_E_BADPARAMCOUNT);
    // A put with an index: list(2) = 7 reaches the new accessor's element put.
    EXPECT_TRUE(host.Put("list", ScriptVariant(int32_t(7)), {int32_t(2)}).Ok());
}

TEST(DispatchFace, QueryInterfaceAndFromIDispatch)
{
    Holder holder;
    IDispatch* face = holder.GetIDispatch(true);
    void* p = nullptr;
    EXPECT_EQ(face->QueryInterface(IID_IDispatch, &p), S_OK);
    EXPECT_EQ(p, face);
    static_cast<IDispatch*>(p)->Release();
    EXPECT_EQ(face->QueryInterface(IID_IEnumVARIANT, &p), E_NOINTERFACE);
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(face), &holder);
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(nullptr), nullptr);
    CZuIDispatchImplMultiplex foreign(28);
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(&foreign), nullptr);
    EXPECT_EQ(holder.GetIDispatch(false), face); // one face per object
    face->Release();                             // count 0: the face stays with its owner
    EXPECT_EQ(holder.GetIDispatch(false), face);
}

TEST(DispatchFace, LastReleaseDeletesScriptOwnedObject)
{
    int destroyed = 0;
    auto* accessor = new VectorAccessor(3, &destroyed);
    ScriptVariant v;
    accessor->ToVariant(v, true);
    {
        ScriptHost host(v.Dispatch());
        EXPECT_EQ(host.Call("getsize").result.Int(), 3);
    }
    EXPECT_EQ(destroyed, 0);
    v = ScriptVariant(); // the last reference
    EXPECT_EQ(destroyed, 1);

    // Other faces keep working.
    Holder other;
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(other.GetIDispatch(false)), &other);
}

TEST(DispatchFace, DetachedFaceAfterOwnerDies)
{
    IDispatch* face = nullptr;
    {
        Holder holder;
        face = holder.GetIDispatch(true); // a script keeps the face
    }
    ScriptHost host(face);
    face->Release(); // the host's reference is the last one now
    EXPECT_EQ(host.Get("number").hr, DISP_E_UNKNOWNNAME);
    EXPECT_EQ(host.Invoke(3, DISPATCH_PROPERTYGET, {}, true).hr, DISP_E_MEMBERNOTFOUND);
    void* p = nullptr;
    EXPECT_EQ(face->QueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(face), nullptr);
    // The host's destructor releases the last reference and frees the face (checked by ASan).
}

TEST(DispatchFace, MoveIDispatchTo)
{
    Holder oldObject, newObject;
    oldObject.number = 1;
    newObject.number = 2;
    ScriptHost host(oldObject.GetIDispatch(false));
    oldObject.MoveIDispatchTo(&newObject);
    EXPECT_EQ(host.Get("number").result.Int(), 2);
    EXPECT_EQ(CZuIDispatchImplWoTI::FromIDispatch(host.Object()), &newObject);
    EXPECT_NE(oldObject.GetIDispatch(false), host.Object()); // the old object makes a new face
}

TEST(DispatchFace, CopyKeepsOwnFace)
{
    Holder a(0x40);
    IDispatch* face = a.GetIDispatch(false);
    Holder b(a);
    EXPECT_EQ(b.GetDispFlags(), 0x40u);
    EXPECT_NE(b.GetIDispatch(false), face);
    Holder c;
    c = a;
    EXPECT_EQ(c.GetDispFlags(), 0x40u);
    EXPECT_NE(c.GetIDispatch(false), face);
}

// The engine's run error text, as the engine installs it.
CString g_runError;

// Reports a stop at its first question.
class StopAtOnce : public CZuInterrupter
{
public:
    BOOL CheckInterrupt() override { return ++asked, TRUE; }
    int asked = 0;
};

TEST(DispatchFace, CallMutexAndRunErrorText)
{
    ZuSetRunErrorTextFn([] { return &g_runError; });
    {
        VectorAccessor* accessor = new VectorAccessor(2);
        ScriptVariant v;
        accessor->ToVariant(v, true);
        ScriptHost scriptOwned(v.Dispatch());
        Holder plain;
        ScriptHost notOwned(plain.GetIDispatch(false));

        g_runError = "stale";
        EXPECT_TRUE(scriptOwned.Call("getsize").Ok());
        EXPECT_EQ(g_runError, "");
        EXPECT_EQ(notOwned.Call("fail").hr, DISP_E_EXCEPTION);
        EXPECT_EQ(g_runError, "something failed");

        // Another thread holds the enabled "Disp" mutex: a script-owned object's call waits,
        // and answers E_FAIL when the run is stopped; other objects take no mutex.
        CZuMutex::Disp().Enable(true);
        StopAtOnce stop;
        CZuMutex::DispInterrupter() = &stop;
        std::mutex m;
        std::condition_variable cv;
        bool held = false, release = false;
        std::thread owner([&] {
            CZuMutex::Disp().Enter("Disp");
            std::unique_lock lock(m);
            held = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
            CZuMutex::Disp().Leave("Disp");
        });
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return held; });
        }
        EXPECT_EQ(scriptOwned.Call("getsize").hr, E_FAIL);
        EXPECT_GE(stop.asked, 1);
        EXPECT_TRUE(notOwned.Get("number").Ok());
        {
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all();
        owner.join();
        EXPECT_TRUE(scriptOwned.Call("getsize").Ok()); // free again
        CZuMutex::DispInterrupter() = nullptr;
        CZuMutex::Disp().Enable(false);
    }
    ZuSetRunErrorTextFn(nullptr);
}

TEST(DispatchMultiplex, RoutesNamesAndCalls)
{
    Holder a;
    NamedReadOnly* b = new NamedReadOnly;
    ScriptVariant bHeld;
    b->ToVariant(bHeld, true);
    CZuIDispatchImplMultiplex multiplex(28);
    multiplex.Add(a.GetIDispatch(false));
    multiplex.Add(b->GetIDispatch(false));
    ScriptHost host(&multiplex);

    EXPECT_EQ(host.Id("number"), 3);
    EXPECT_EQ(host.Id("getsize"), 0x10000002);
    EXPECT_EQ(host.Id("5"), 0x1000000B); // element 5 of the second part
    EXPECT_EQ(host.Id("unknown"), DISPID_UNKNOWN);
    std::vector<DISPID> ids;
    EXPECT_EQ(host.Ids({u"number", u"nope", u"getsize"}, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids, (std::vector<DISPID>{3, DISPID_UNKNOWN, 0x10000002}));

    EXPECT_EQ(host.Call("getsize").result.Int(), 2);
    EXPECT_EQ(host.Get("number").result.Int(), 5);
    EXPECT_EQ(host.Invoke(0x30000001, DISPATCH_METHOD, {}, true).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Invoke(0, DISPATCH_PROPERTYGET, {}, true).hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(multiplex.AddRef(), 0u);
    EXPECT_EQ(multiplex.Release(), 0u);
}

TEST(ArrayAccessor, Members)
{
    auto* accessor = new VectorAccessor(5);
    ScriptVariant held;
    accessor->ToVariant(held, true);
    ScriptHost host(held.Dispatch());

    EXPECT_EQ(host.Id("GetSize"), 2);
    EXPECT_EQ(host.Id("7"), 13);
    EXPECT_EQ(host.Id(" 7 "), 13);
    EXPECT_EQ(host.Id("-1"), DISPID_UNKNOWN);
    EXPECT_EQ(host.Id("x7"), DISPID_UNKNOWN);

    EXPECT_EQ(host.Call("getsize").result.vt, VT_I4);
    EXPECT_EQ(host.Get("getsize").hr, DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(host.Call("getsize", {int32_t(1)}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(host.CallVoid("getsize").hr, DISP_E_BADPARAMCOUNT);

    EXPECT_TRUE(host.CallVoid("insert", {int32_t(2)}).Ok());
    EXPECT_EQ(accessor->items, (std::vector<int32_t>{0, 10, -1, 20, 30, 40}));
    EXPECT_TRUE(host.CallVoid("insert", {int32_t(2), int32_t(3)}).Ok());
    EXPECT_EQ(accessor->items.size(), 9u);
    EXPECT_TRUE(host.CallVoid("remove", {int32_t(2), int32_t(4)}).Ok());
    EXPECT_EQ(accessor->items, (std::vector<int32_t>{0, 10, 20, 30, 40}));
    EXPECT_TRUE(host.CallVoid("remove", {"0"}).Ok());
    EXPECT_EQ(host.CallVoid("remove").hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(host.CallVoid("insert", {1, 1, 1}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(host.CallVoid("insert", {"one"}).hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(host.Get("insert", {int32_t(1)}).hr, DISP_E_MEMBERNOTFOUND);

    EXPECT_TRUE(host.CallVoid("setsize", {int32_t(3)}).Ok());
    EXPECT_EQ(accessor->items.size(), 3u);
    EXPECT_EQ(host.CallVoid("setsize", {int32_t(-1)}).hr, DISP_E_OVERFLOW);
    EXPECT_EQ(host.CallVoid("setsize").hr, DISP_E_BADPARAMCOUNT);

    EXPECT_EQ(host.Invoke(1, DISPATCH_METHOD, {}, true).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(host.Invoke(-7, DISPATCH_METHOD, {}, true).hr, DISP_E_BADPARAMCOUNT);
}

TEST(ArrayAccessor, ElementsByIndexAndName)
{
    auto* accessor = new VectorAccessor(10);
    ScriptVariant held;
    accessor->ToVariant(held, true);
    ScriptHost host(held.Dispatch());

    EXPECT_EQ(host.Get("", {"7"}).result.Int(), 70);
    EXPECT_EQ(host.Get("", {int32_t(7)}).result.Int(), 70);
    EXPECT_EQ(host.Get("", {2.0}).result.Int(), 20);
    EXPECT_EQ(host.Get("", {"abc"}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(host.Get("", {"getsize"}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(host.Get("", {int32_t(-1)}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(host.Get("", {ScriptVariant::Null()}).hr, DISP_E_BADINDEX);
    EXPECT_EQ(host.Get("", {}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(host.Get("", {1, 2}).hr, DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(host.CallVoid("", {int32_t(1)}).hr, DISP_E_MEMBERNOTFOUND); // no result: no get

    EXPECT_EQ(host.Get("4").result.Int(), 40);
    EXPECT_TRUE(host.Put("4", ScriptVariant(int32_t(44))).Ok());
    EXPECT_EQ(accessor->items[4], 44);
    EXPECT_TRUE(host.Put("", ScriptVariant(int32_t(5)), {int32_t(12)}).Ok());
    EXPECT_EQ(accessor->items.size(), 13u);
    EXPECT_EQ(accessor->items[12], 5);
    EXPECT_EQ(host.Invoke(6 + 3, DISPATCH_PROPERTYPUT, {}, false).hr, DISP_E_BADPARAMCOUNT); // put without value

    NamedReadOnly* named = new NamedReadOnly;
    ScriptVariant namedHeld;
    named->ToVariant(namedHeld, true);
    ScriptHost namedHost(namedHeld.Dispatch());
    EXPECT_EQ(namedHost.Get("", {"first"}).result.Text(), "one");
    EXPECT_EQ(namedHost.Get("first").result.Text(), "one");
    EXPECT_EQ(namedHost.Put("", ScriptVariant("x"), {int32_t(0)}).hr, DISP_E_MEMBERNOTFOUND); // read-only
    EXPECT_EQ(namedHost.CallVoid("setsize", {int32_t(1)}).hr, DISP_E_MEMBERNOTFOUND);
}

TEST(ArrayAccessor, Enumeration)
{
    auto* accessor = new VectorAccessor(4);
    ScriptVariant held;
    accessor->ToVariant(held, true);
    ScriptHost host(held.Dispatch());
    std::vector<ScriptVariant> items;
    ASSERT_EQ(host.Enumerate(items), S_OK);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[3].Int(), 30);
}

// Holds an enumerator of a 10-element collection and walks it by hand.
struct EnumeratorFixture : ::testing::Test
{
    void SetUp() override
    {
        accessor = new VectorAccessor(10, &destroyed);
        ScriptVariant held;
        accessor->ToVariant(held, true);
        ScriptHost host(held.Dispatch());
        ScriptCall call = host.Invoke(DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, true);
        ASSERT_EQ(call.result.vt, VT_UNKNOWN);
        void* p = nullptr;
        ASSERT_EQ(call.result.punkVal->QueryInterface(IID_IEnumVARIANT, &p), S_OK);
        enumerator = static_cast<IEnumVARIANT*>(p);
        // Only the enumerator is left holding the collection now.
    }
    void TearDown() override
    {
        if (enumerator) enumerator->Release();
    }
    int destroyed = 0;
    VectorAccessor* accessor = nullptr;
    IEnumVARIANT* enumerator = nullptr;
};

TEST_F(EnumeratorFixture, NextAtTheEnd)
{
    EXPECT_EQ(enumerator->Skip(8), S_OK);
    VARIANT items[3];
    ULONG fetched = 99;
    EXPECT_EQ(enumerator->Next(3, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(items[0].lVal, 80);
    EXPECT_EQ(items[1].lVal, 90);
    EXPECT_EQ(items[2].vt, VT_EMPTY);
    EXPECT_EQ(enumerator->Next(3, items, nullptr), E_INVALIDARG);
    EXPECT_EQ(enumerator->Skip(1), S_FALSE);
    EXPECT_EQ(enumerator->Reset(), S_OK);
    EXPECT_EQ(enumerator->Skip(10), S_OK);
    EXPECT_EQ(enumerator->Skip(1), S_FALSE);
}

TEST_F(EnumeratorFixture, CloneKeepsPosition)
{
    enumerator->Skip(4);
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(enumerator->Clone(&clone), S_OK);
    VARIANT item;
    EXPECT_EQ(clone->Next(1, &item, nullptr), S_OK);
    EXPECT_EQ(item.lVal, 40);
    enumerator->Release();
    enumerator = nullptr;
    EXPECT_EQ(destroyed, 0); // the clone still keeps the collection
    EXPECT_EQ(clone->Next(1, &item, nullptr), S_OK);
    EXPECT_EQ(item.lVal, 50);
    void* p = nullptr;
    EXPECT_EQ(clone->QueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
    clone->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(EnumeratorFixture, KeepsScriptOwnedCollectionAlive)
{
    // The script released the accessor; its enumerator still walks it safely.
    EXPECT_EQ(destroyed, 0);
    VARIANT item;
    ULONG fetched = 0;
    EXPECT_EQ(enumerator->Next(1, &item, &fetched), S_OK);
    EXPECT_EQ(item.lVal, 0);
    enumerator->Release();
    enumerator = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(SizedIterator, CollectionOfAnObjectThatDies)
{
    // A collection that is not script-owned: when it dies, its enumerator is simply exhausted.
    IEnumVARIANT* enumerator = nullptr;
    {
        Holder owner; // stands for a value whose lifetime its tree decides
        VectorAccessor collection(3);
        enumerator = new CZuSizedIterator(&collection, owner.GetIDispatch(false));
        VARIANT item;
        EXPECT_EQ(enumerator->Next(1, &item, nullptr), S_OK);
    }
    VARIANT item;
    ULONG fetched = 7;
    EXPECT_EQ(enumerator->Next(1, &item, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(enumerator->Skip(1), S_FALSE);
    enumerator->Release(); // also frees the detached face
}

TEST(SizedFromSafeArray, AcceptedForms)
{
    VectorAccessor target(5);
    ScriptVariant array = ScriptVariant::Array({int32_t(7), "8", 9.0});
    EXPECT_TRUE(target.FromSafeArray(array));
    EXPECT_EQ(target.items, (std::vector<int32_t>{7, 8, 9}));

    // By reference, and inside a VARIANT reached by reference.
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
    SAFEARRAY* psa = array.parray;
    byRef.pparray = &psa;
    EXPECT_TRUE(target.FromSafeArray(byRef));
    ScriptVariant outer = ScriptVariant::Ref(array);
    EXPECT_TRUE(target.FromSafeArray(outer));

    EXPECT_TRUE(target.FromSafeArray(ScriptVariant::Array({})));
    EXPECT_TRUE(target.items.empty());

    target.items = {1};
    EXPECT_FALSE(target.FromSafeArray(ScriptVariant::Array({int32_t(1)}, 1))); // lower bound 1
    EXPECT_FALSE(target.FromSafeArray(ScriptVariant("1 2")));
    SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
    ScriptVariant twoDims;
    twoDims.vt = VT_ARRAY | VT_VARIANT;
    twoDims.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    EXPECT_FALSE(target.FromSafeArray(twoDims));
    EXPECT_EQ(target.items, (std::vector<int32_t>{1}));

    NamedReadOnly readOnly;
    EXPECT_THROW(readOnly.FromSafeArray(array), COleException);
}
} // namespace
