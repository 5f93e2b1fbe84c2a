// A headless Output pane: the toolkit-free tree and column layout with the pane's rules, a
// clock the test moves, and a small registry of layered PDU types (Eth, IPv4, UDP, NTP).
#pragma once

#include "datatypes/model/ValueCasts.h"
#include "stack/stack.h"
#include "tests/stack/support/PcoBuilder.h"
#include "ui/panes/model/LogCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace panestest {

class CHeadlessTree : public CTreeViewCore
{
public:
    CZuLogCore* core = nullptr;
    void PopulateChildren(HTREEITEM item, CTreeItemData* data) override { core->PopulateChildren(item, data); }
    // Adds a row to the selection as a Ctrl-click does.
    void AddToSelection(HTREEITEM item)
    {
        m_selection[item] = 1;
        item->state |= TVIS_SELECTED;
    }

protected:
    // The notifications the pane's window forwards.
    bool OnItemExpanding(HTREEITEM item, UINT action) override
    {
        core->OnRowExpanding();
        return CTreeViewCore::OnItemExpanding(item, action);
    }
    void OnSelChanged(HTREEITEM oldCaret, HTREEITEM newCaret) override
    {
        CTreeViewCore::OnSelChanged(oldCaret, newCaret);
        core->OnCaretMoved(oldCaret, newCaret);
    }
};

class CHeadlessColumns : public CColumnTreeLayout
{
public:
    explicit CHeadlessColumns(CTreeViewCore* tree) : CColumnTreeLayout(tree) { AttachTree(); }
    CZuLogCore* core = nullptr;
    CString GetColumnText(HTREEITEM item, int column) override { return core->GetColumnText(item, column); }
    int GetColumnImage(HTREEITEM item, int column, BOOL right) override
    {
        return core->GetColumnImage(item, column, right);
    }
};

class CHeadlessPane
{
public:
    CHeadlessPane() : columns(&tree), core(tree, columns)
    {
        tree.core = &core;
        columns.core = &core;
        tree.m_bMultiSelect = TRUE;
        core.UseImageOrder();
        core.m_tickCount = [this] { return now; };
        core.SetupColumns(false);
    }
    std::vector<HTREEITEM> TopRows() const
    {
        std::vector<HTREEITEM> rows;
        for (HTREEITEM r = const_cast<CHeadlessTree&>(tree).Tree().GetRootItem(); r; r = r->next)
            rows.push_back(r);
        return rows;
    }
    static std::vector<std::string> Texts(HTREEITEM parent)
    {
        std::vector<std::string> out;
        for (HTREEITEM c = parent->firstChild; c; c = c->next)
            out.push_back(c->text.GetString());
        return out;
    }
    int Image(UINT id) const { return core.ImageOf(id); }
    CZuLogItemDataEvent* EventOf(HTREEITEM row) { return dynamic_cast<CZuLogItemDataEvent*>(tree.GetItemData(row)); }

    uint64_t now = 1000;
    CHeadlessTree tree;
    CHeadlessColumns columns;
    CZuLogCore core;
};

// An engine event as the engine makes one.
inline CZuLogEvent Event(DWORD kind, const char* text, int64_t a = -1, int64_t b = -1)
{
    CZuLogEvent ev;
    ev.m_nKind = kind;
    ev.m_text = CZuFormatted(text);
    ev.m_nValue1 = a;
    ev.m_nValue2 = b;
    ev.m_bWrapLines = 1;
    return ev;
}

// Layers Eth, IPv4, UDP and NTP, each a struct with one 8-bit field "x" (NTP also "mode").
class CLayerRegistry
{
public:
    CLayerRegistry()
    {
        m_old = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&reg);
        for (CZuDTDStruct* s : {&eth, &ipv4, &udp, &ntp})
            s->AddMbr(CZuIdentified("x"), &u8, FALSE, nullptr);
        ntp.AddMbr(CZuIdentified("mode"), &u8, FALSE, nullptr);
        const char* names[] = {"Eth", "IP", "UDP", "NTP"};
        CZuDTDStruct* types[] = {&eth, &ipv4, &udp, &ntp};
        const char* typeNames[] = {"Frame", "IPv4", "Datagram", "NTP"};
        for (int i = 0; i < 4; ++i) {
            CZuPCO* pco = stacktest::AddTestPCO(reg, names[i]);
            reg.RegisterType(CZuIdentified(typeNames[i]), types[i], 0x30, pco);
        }
        reg.Finish(0);
    }
    ~CLayerRegistry() { ZuSetCurrentRegistry(m_old); }
    CZuDV* Value(CZuDTDStruct& type, int64_t x)
    {
        CZuDV* v = type.CreateDV(0, nullptr, -1).release();
        SetField(v, 0, u8, x);
        return v;
    }
    // Member idx of a struct value becomes an integer of the type.
    static void SetField(CZuDV* value, int32_t idx, CZuDTDInteger& type, int64_t x)
    {
        std::unique_ptr<CZuDV> field(type.CreateDV(0, nullptr, -1));
        ZuAsIntegerDV(field.get())->SetVal(x);
        ZuAsStructuredDV(value)->SetSubVal(idx, field.get());
    }

    CZuDataTypeRegistry reg;
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDStruct eth, ipv4, udp, ntp;

private:
    CZuDataTypeRegistry* m_old = nullptr;
};

} // namespace panestest
