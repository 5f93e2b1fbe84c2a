// A small protocol set for the object browser's tests: PCOs of the IP family, of "NTP" and
// without family (one of them hidden), a packet type with fields, named values and ranges,
// conditions, defaults, sizes, an array and an extension marker, variables and functions.
#pragma once

#include "datatypes/model/DVKinds.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "tests/stack/support/PcoBuilder.h"
#include "ui/panes/model/ObjectBrowser.h"

#include <memory>

using CBrowserPage = CZuObjectBrowserPage;

struct CBrowserFixture
{
    CZuDataTypeRegistry reg;
    CZuFunRegistry funs;
    CZuDTDInteger u1{FALSE, 1, TRUE, 0};
    CZuDTDInteger u3{FALSE, 3, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger kind{FALSE, 8, TRUE, 0};
    CZuDTDOctetStr rest;
    CZuDTDOctetStr header;
    CZuDTDOctetStr data;
    CZuDTDBitStr flags;
    CZuDTDArray items{&u8, TRUE};
    CZuDTDStruct packet;
    CZuDTDStruct empty;
    CZuDTDStruct carrier;
    CZuDTDUnion choice;
    CZuDTDMembered::CSizeDepLinear bytes{1, 1, 0};
    std::unique_ptr<CZuDVInteger> defaultVal;
    std::unique_ptr<CZuDVInteger> envVal, writableVal, constVal;
    CZuPCO* udp = nullptr;
    CZuPCO* ntp = nullptr;
    CZuPCO* hidden = nullptr;
    CZuPCO* loose = nullptr;
    CZuPCO* tcp = nullptr;

    CBrowserPage types, vars, api;
    CZuObjectBrowserModel model{types, vars, api};

    CZuDataTypeRegistry* previous = ZuGetCurrentRegistry();

    ~CBrowserFixture() { ZuSetCurrentRegistry(previous); }
    CBrowserFixture()
    {
        // Generalized types and their archives resolve through the current registry.
        ZuSetCurrentRegistry(&reg);
        types.m_pModel = vars.m_pModel = api.m_pModel = &model;
        header.AddFieldAt(CZuIdentified("bit"), &u1, 4);
        header.AddFieldAt(CZuIdentified("flags"), &u3, 5);
        header.AddFieldAt(CZuIdentified("rest"), &rest, 16);
        kind.AddNamedVal(1, CZuIdentified("request"));
        kind.AddNamedVal(2, CZuIdentified("reply"));
        kind.AddNamedRange(CZuRangeInt(200, 255), CZuIdentified("reserved"));
        flags.m_namedBits.push_back({CZuIdentified("urgent"), 3});
        defaultVal = std::make_unique<CZuDVInteger>(5, &u8);
        packet.AddMbr(CZuIdentified("header"), &header, FALSE, nullptr);
        packet.AddMbr(CZuIdentified("type"), &kind, FALSE, nullptr);
        packet.AddMbr(CZuIdentified("ttl"), &u8, TRUE, defaultVal.get());
        packet.AddCondMbrIfVal(CZuIdentified("echo"), &u8, "type", 1, nullptr);
        packet.AddMbr(CZuIdentified("len"), &u8, FALSE, nullptr);
        packet.AddSizedMbr(CZuIdentified("data"), &data, "len", &bytes);
        packet.AddMbr(CZuIdentified("items"), &items, FALSE, nullptr);
        packet.AddMbr(CZuIdentified("flags"), &flags, TRUE, nullptr);
        packet.AddExtMarker(nullptr, CZuIdentified("ext"));
        choice.AddAlt(CZuIdentified("nop"), &u8);
        choice.AddAlt(CZuIdentified("packet"), &packet);
        carrier.AddMbr(CZuIdentified("inner_packet"), &packet, TRUE, nullptr);

        using stacktest::AddTestPCO;
        udp = AddTestPCO(reg, "UDP");
        loose = reg.AddPCO("", CZuIdentified("Loose"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, -1, -1), {}, {}, {}, {},
                           {}, nullptr, {}, {});
        ntp = reg.AddPCO("NTP", CZuIdentified("NTP"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, -1, -1), {}, {}, {}, {}, {},
                         nullptr, {}, {});
        hidden = AddTestPCO(reg, "Secret");
        tcp = AddTestPCO(reg, "TCP");
        reg.RegisterType(CZuIdentified("Datagram"), &empty, 0x10, udp);
        reg.RegisterType(CZuIdentified("NTP_Packet", "Packet", "An NTP packet.", CZuDocReference("RFC 5905", "7.3")),
                         &packet, 0x30, ntp);
        reg.RegisterType(CZuIdentified("Carrier"), &carrier, 0x20, ntp);
        reg.RegisterType(CZuIdentified("Choice"), &choice, 0x30, ntp);
        reg.RegisterType(CZuIdentified("Hidden"), &empty, 0x30, hidden);
        reg.HidePCO(hidden);

        envVal = std::make_unique<CZuDVInteger>(1, &u8);
        writableVal = std::make_unique<CZuDVInteger>(2, &u8);
        constVal = std::make_unique<CZuDVInteger>(3, &u8);
        constVal->AddFlags(ZU_DV_READONLY);
        reg.AddNamedValue(CZuIdentified("Settings"), envVal.get(), 1);
        reg.AddNamedValue(CZuIdentified("Counter"), writableVal.get(), 0);
        reg.AddNamedValue(CZuIdentified("Limit"), constVal.get(), 0);

        const CZuFunRegistry::CRegFunArg pdu(CZuIdentified("pdu", nullptr, "the PDU to send"), CZuFunRegistry::typePDU);
        const CZuFunRegistry::CRegFunArg count(CZuIdentified("count"), CZuFunRegistry::typeInteger |
                                                                           CZuFunRegistry::argOptional |
                                                                           CZuFunRegistry::argRepeatable);
        const CZuFunRegistry::CRegFunArg bits(CZuIdentified("mask"), CZuFunRegistry::typeBitStr);
        const CZuFunRegistry::CRegFunArg ret(CZuIdentified(""), CZuFunRegistry::typeBoolean);
        const CZuFunRegistry::CRegFunArg none;
        const CZuFunRegistry::CRegFunArg noValue(CZuIdentified(""), CZuFunRegistry::typeNone);
        funs.RegisterFunction(CZuIdentified("SendPDU"), nullptr, nullptr,
                              CZuFunRegistry::funPrimary | CZuFunRegistry::funHasRetVal, ret, {&pdu, &count, &bits});
        funs.RegisterFunction(CZuIdentified("Internal"), nullptr, nullptr, CZuFunRegistry::funHidden, none, {});
        funs.RegisterFunction(CZuIdentified("Wait"), nullptr, nullptr, 0, noValue, {});
    }

    void Populate() { model.Populate(CZuObjectBrowserSources{nullptr, nullptr, &reg, &funs}); }

    // The child of an item (the roots for null) with the text.
    static HTREEITEM Child(CTreeViewCore& tree, HTREEITEM parent, const char* text)
    {
        for (HTREEITEM c = parent ? parent->firstChild : tree.Tree().GetRootItem(); c; c = c->next)
            if (c->text == CString(text)) return c;
        return nullptr;
    }
    static std::vector<CString> Texts(CTreeViewCore& tree, HTREEITEM parent)
    {
        std::vector<CString> out;
        for (HTREEITEM c = parent ? parent->firstChild : tree.Tree().GetRootItem(); c; c = c->next)
            out.push_back(c->text);
        return out;
    }
    // Opens an item (its children are made on first opening).
    static void Open(CTreeViewCore& tree, HTREEITEM item) { tree.Tree().Expand(item, TVE_EXPAND); }
    HTREEITEM PacketItem() { return Child(types, Child(types, Child(types, nullptr, "NTP"), "NTP"), "NTP_Packet"); }
};
