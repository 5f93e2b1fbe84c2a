#include "ui/step_editors/model/WZControl.h"

#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"
#include "stack/pdutypes/PDUDefaults.h"

CString CZuWZControlVar::SuggestName(const CZuTIDObject&, const char*, CZuProvider*)
{
    return CString("x");
}

int32_t CZuWZControlVar::CheckName(const char*, CZuProvider*, CString&)
{
    return 1;
}

std::unique_ptr<CZuDV> CZuWZControlVar::CreateValue(const CZuDTD* type, const CZuDV*)
{
    return type ? type->CreateDV(16, nullptr, -1) : nullptr;
}

CString CZuWZControlLastUsed::SuggestName(const CZuTIDObject&, const char*, CZuProvider*)
{
    return CString();
}

int32_t CZuWZControlLastUsed::CheckName(const char*, CZuProvider*, CString&)
{
    return 1;
}

std::unique_ptr<CZuDV> CZuWZControlLastUsed::CreateValue(const CZuDTD* type, const CZuDV* current)
{
    if (!type) return nullptr;
    CZuPDUDefaults* defaults = ZuGetPDUDefaults();
    if (!defaults) return type->CreateDV(16, nullptr, -1);
    if (current) defaults->SetValue(current->GetDTD(), current);
    CZuDV* fresh = defaults->GetFreshValue(type, 16);
    return std::unique_ptr<CZuDV>(fresh);
}

bool ZuWZSwitchType(IWZControl& control, const CZuDTD* type, std::unique_ptr<CZuDV>& value)
{
    std::unique_ptr<CZuDV> fresh = control.CreateValue(type, value.get());
    if (!fresh) return false;
    value = std::move(fresh);
    return true;
}
