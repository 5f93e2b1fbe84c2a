#include "ui/panes/model/ObjectBrowser.h"

#include "datatypes/model/DV.h"

const char* const kZuDTBPageTitles[kZuDTBPageCount] = {"Types", "Env. Vars", "API"};

CZuDTBIcons::CZuDTBIcons()
{
    // The first three roles, the data-type icons, then the other roles.
    int next = 0;
    for (ZuDTBIcon icon : {ZuDTBIcon::GenericValue, ZuDTBIcon::ValueLine, ZuDTBIcon::Condition})
        m_roles[static_cast<size_t>(icon)] = next++;
    for (int i = 0; i < static_cast<int>(ZuDataTypeIcon::Count); ++i)
        m_types.Set(static_cast<ZuDataTypeIcon>(i), next++);
    for (int i = static_cast<int>(ZuDTBIcon::NamedConst); i < static_cast<int>(ZuDTBIcon::Count); ++i)
        m_roles[static_cast<size_t>(i)] = next++;
}

void ZuSetStateImage(CTreeViewCore& tree, HTREEITEM item, UINT state)
{
    tree.Tree().SetItemState(item, (state & 0xF) << 12, TVIS_STATEIMAGEMASK);
}

UINT ZuGetStateImage(const CTreeItem* item)
{
    return item ? (item->state & TVIS_STATEIMAGEMASK) >> 12 : 0;
}

CZuObjectBrowserModel::CZuObjectBrowserModel(CTreeViewCore& types, CTreeViewCore& envVars, CTreeViewCore& api)
    : m_pages{&types, &envVars, &api}
{
}

int CZuObjectBrowserModel::PageOf(const CTreeViewCore* tree) const
{
    for (int i = 0; i < kZuDTBPageCount; ++i)
        if (m_pages[i] == tree) return i;
    return -1;
}

void CZuObjectBrowserModel::Clear()
{
    for (CTreeViewCore* page : m_pages)
        page->DeleteAllItemsAndData();
    m_familyItems.clear();
    m_pcoItems.clear();
    m_typeItems.clear();
}

void CZuObjectBrowserModel::Populate(const CZuObjectBrowserSources& sources, int activePage)
{
    Clear();
    if (sources.builtIn) AddRegistry(*sources.builtIn);
    if (sources.builtInFunctions) AddFunctions(*sources.builtInFunctions);
    if (sources.provider) AddRegistry(*sources.provider);
    if (sources.providerFunctions) AddFunctions(*sources.providerFunctions);
    CTreeItems& types = m_pages[0]->Tree();
    if (activePage == 0 && !types.GetCaret()) {
        if (HTREEITEM first = types.GetNextItem(nullptr, TVGN_FIRSTVISIBLE)) types.SelectItem(first);
    }
}

HTREEITEM CZuObjectBrowserModel::AddTypeItem(CTreeViewCore& tree, const CZuDTD* dtd, const CString& name,
                                             ZuDTBState state, CDTBItemData* payload, bool bold, HTREEITEM parent)
{
    const int image = m_icons.TypeIcon(dtd);
    CString text = name;
    if (m_options.showTypeNames && dtd) text += " ::= " + dtd->GetKindName();
    HTREEITEM item = tree.Tree().InsertItem(text, parent, TVI_LAST, image, image);
    if (bold) tree.Tree().SetItemState(item, TVIS_BOLD, TVIS_BOLD);
    ZuSetStateImage(tree, item, static_cast<UINT>(state));
    tree.SetItemData(item, payload, TRUE, FALSE);
    if (TypeHasChildren(dtd)) tree.SetDeferredChildren(item);
    return item;
}

HTREEITEM CZuObjectBrowserModel::AddPCOItem(CZuPCO* pco)
{
    CTreeViewCore& tree = *m_pages[0];
    CString family = pco->GetDomain();
    const bool generic = family == "IP" && !m_options.genericFamily.IsEmpty();
    if (generic) family = m_options.genericFamily;
    HTREEITEM parent = nullptr;
    bool made = false;
    if (!family.IsEmpty()) {
        auto it = m_familyItems.find(family.str());
        if (it == m_familyItems.end()) {
            const int icon = m_icons.Get(ZuDTBIcon::Family);
            parent = tree.Tree().InsertItem(family, nullptr, TVI_LAST, icon, icon);
            tree.SetItemData(parent, new CItemDataDomain(family), TRUE, FALSE);
            m_familyItems.emplace(family.str(), parent);
            made = true;
        } else {
            parent = it->second;
        }
    }
    const int icon = m_icons.Get(ZuDTBIcon::PCO);
    HTREEITEM item = tree.Tree().InsertItem(pco->GetId(), parent, TVI_LAST, icon, icon);
    ZuSetStateImage(tree, item, static_cast<UINT>(pco->IsUserVisible() ? ZuDTBState::PCOOnWire : ZuDTBState::LocalPCO));
    tree.SetItemData(item, new CItemDataPCO(pco), TRUE, FALSE);
    m_pcoItems[pco] = item;
    if (made && generic && m_options.expandGeneric) tree.Tree().Expand(parent, TVE_EXPAND);
    return item;
}

void CZuObjectBrowserModel::AddRegistry(const CZuDataTypeRegistry& registry)
{
    CTreeViewCore& types = *m_pages[0];
    for (int32_t p = 0; p < registry.GetPCOCount(); ++p) {
        CZuPCO* pco = registry.GetPCO(p);
        if (!pco || pco->IsHidden()) continue;
        HTREEITEM pcoItem = AddPCOItem(pco);
        for (int32_t t = 0; t < pco->GetRegisteredTypeCount(); ++t) {
            const CZuPCO::CRegisteredType* reg = pco->GetRegisteredType(t);
            const DWORD f = reg->GetRegFlags();
            const bool send = (f & CZuPCO::CRegisteredType::flagSendable) != 0;
            const bool receive = (f & CZuPCO::CRegisteredType::flagReceivable) != 0;
            const ZuDTBState state = send && receive ? ZuDTBState::SendableReceivable
                                     : send          ? ZuDTBState::Sendable
                                     : receive       ? ZuDTBState::Receivable
                                                     : ZuDTBState::None;
            HTREEITEM item = AddTypeItem(types, reg->GetType(), reg->GetId(), state,
                                         new CItemDataRegType(&registry, reg), true, pcoItem);
            m_typeItems[reg->GetType()] = item;
        }
    }
    CTreeViewCore& vars = *m_pages[1];
    for (int32_t v = 0; v < registry.GetNamedValueCount(); ++v) {
        const CZuDataTypeRegistry::CNamedValue& var = registry.GetNamedValue(v);
        const bool env = (var.dwFlags & CZuDataTypeRegistry::CNamedValue::flagVariable) != 0;
        const bool writable = var.pVal && !(var.pVal->GetFlags() & ZU_DV_READONLY);
        if (!env && !writable) continue;
        auto* payload = new CItemDataRegVar(&registry, &var);
        AddTypeItem(vars, payload->GetDTD(), var.ident.GetId(),
                    writable ? ZuDTBState::WritableVariable : ZuDTBState::ReadOnlyVariable, payload, true, nullptr);
    }
}

int CZuObjectBrowserModel::ArgIcon(const CZuFunRegistry::CRegFunArg& arg) const
{
    switch (arg.GetTypeWord() & 0xF0) {
    case CZuFunRegistry::typePDU: return m_icons.Get(ZuDTBIcon::ValueLine);
    case CZuFunRegistry::typePDUType: return m_icons.TypeIcon(ZuDataTypeIcon::Struct);
    case CZuFunRegistry::typePCO: return m_icons.Get(ZuDTBIcon::PCO);
    case CZuFunRegistry::typeNone: return m_icons.TypeIcon(ZuDataTypeIcon::Empty);
    case CZuFunRegistry::typeFloat: return m_icons.Get(ZuDTBIcon::FloatingPoint);
    default: return arg.GetDTD() ? m_icons.TypeIcon(arg.GetDTD()) : m_icons.Get(ZuDTBIcon::GenericValue);
    }
}

void CZuObjectBrowserModel::AddFunctions(const CZuFunRegistry& registry)
{
    CTreeViewCore& api = *m_pages[2];
    CTreeItems& tree = api.Tree();
    for (int32_t f = 0; f < registry.GetFunCount(); ++f) {
        const CZuFunRegistry::CRegisteredFun* fun = registry.GetFunAt(f);
        if (fun->GetFunFlags() & CZuFunRegistry::funHidden) continue;
        const int icon = ArgIcon(fun->GetRetVal());
        HTREEITEM item = tree.InsertItem(fun->GetId(), nullptr, TVI_LAST, icon, icon);
        tree.SetItemState(item, TVIS_BOLD, TVIS_BOLD);
        ZuSetStateImage(api, item,
                        static_cast<UINT>((fun->GetFunFlags() & CZuFunRegistry::funPrimary)
                                              ? ZuDTBApiState::NetworkFunction
                                              : ZuDTBApiState::PlainFunction));
        api.SetItemData(item, new CItemDataRegFun(&registry, fun), TRUE, FALSE);
        for (int32_t a = 0; a < fun->GetArgCount(); ++a) {
            const CZuFunRegistry::CRegFunArg& arg = fun->GetArg(a);
            const int argIcon = ArgIcon(arg);
            HTREEITEM argItem = tree.InsertItem(arg.GetId(), item, TVI_LAST, argIcon, argIcon);
            const bool optional = (arg.GetTypeWord() & CZuFunRegistry::argOptional) != 0;
            const bool repeatable = (arg.GetTypeWord() & CZuFunRegistry::argRepeatable) != 0;
            const ZuDTBApiState state = optional && repeatable ? ZuDTBApiState::OptionalRepeatableArg
                                        : optional             ? ZuDTBApiState::OptionalArg
                                        : repeatable           ? ZuDTBApiState::RepeatableArg
                                                               : ZuDTBApiState::MandatoryArg;
            ZuSetStateImage(api, argItem, static_cast<UINT>(state));
            api.SetItemData(argItem, new CItemDataRegFunArg(&registry, fun, &arg), TRUE, FALSE);
        }
    }
}

HTREEITEM CZuObjectBrowserModel::FindItem(const CZuGnrlzdPDUType& type) const
{
    if (const CZuDTD* dtd = type.GetDTD()) {
        auto it = m_typeItems.find(dtd);
        return it == m_typeItems.end() ? nullptr : it->second;
    }
    if (const CZuPCO* pco = type.GetPCO()) {
        auto it = m_pcoItems.find(pco);
        return it == m_pcoItems.end() ? nullptr : it->second;
    }
    return nullptr;
}

HTREEITEM CZuObjectBrowserModel::Locate(const CZuGnrlzdPDUType& type)
{
    HTREEITEM item = FindItem(type);
    if (!item) return nullptr;
    CTreeItems& tree = m_pages[0]->Tree();
    if (item->firstChild) tree.Expand(item, TVE_EXPAND);
    tree.SelectItem(item);
    tree.SetFirstVisible(item);
    return item;
}

void CZuObjectBrowserModel::PopulateChildren(CTreeViewCore& tree, HTREEITEM item, CTreeItemData* data)
{
    auto* typed = dynamic_cast<CItemDataIdentifiedTyped*>(data);
    if (!typed || !typed->GetDTD()) return;
    ExpandType(tree, typed->GetDTD(), typed->GetId(), typed->GetContext(), item, typed);
}
