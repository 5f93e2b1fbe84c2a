// Builds the table form of record types and members (DNSRecordTable.h) into descriptors of the
// pass: every table entry gets descriptors of its own, and only the program-wide types and the
// shared DNS value types are shared between the two record sets.
#include "protocols/dns/DNSRecordTable.h"

#include "datatypes/records/IORecords.h"
#include "fieldtypes/fieldtypes.h"
#include "protocols/dns/DNSProvider.h"
#include "protocols/dns/TSIGAlgorithmName.h"

using namespace dnstable;

namespace {

// Members and named values carry the builder's base document reference.
CZuIdentified Ident(const char* id, const char* description = nullptr, const char* alias = nullptr)
{
    return CZuIdentified(id, alias, description, CZuDocReference("RFC 1035", ""));
}

} // namespace

CZuDTDMembered::CSizeDep* CPr_DNS::LinearSize()
{
    m_sizeDeps.push_back(std::make_unique<CZuDTDMembered::CSizeDepLinear>(1, 1, 0));
    return m_sizeDeps.back().get();
}

CZuDTD* CPr_DNS::AtLeast(CZuDTDArray* array, int32_t minElements)
{
    if (minElements > 0)
        array->GetNewSetTyped()->GetPart1().AddSizeRange(
            CZuRangeSize(ZU_RANGE_MIN, static_cast<uint32_t>(minElements), 0));
    return array;
}

// Window blocks one after another: "Window Block", "Bitmap Length", "Bit Maps" of that many
// octets shown as the names of the set types, and "Padding" to the octet boundary (none, since the
// map is whole octets). Every bit map has descriptors of its own.
CZuDTD* CPr_DNS::TypeBitmap()
{
    auto* block = Own(new CPad<CZuDTDStruct>(0, 0, 0, 0, 0));
    auto* array = Own(new CSpreadArray(block));
    block->AddMbr(Ident("Window Block"), Int(8), FALSE, nullptr);
    block->AddMbr(Ident("Bitmap Length"), Int(8), FALSE, nullptr);
    m_sizeDeps.push_back(std::make_unique<CZuDTDMembered::CSizeDepLinear>(8, 1, 0));
    block->AddSizedMbr(Ident("Bit Maps"), Own(new CDNSFlagBits()), "Bitmap Length", m_sizeDeps.back().get());
    block->AddMbr(Ident("Padding"), Own(new CPaddingBits(8, 0, TRUE)), FALSE, nullptr);
    return array;
}

CZuDTD* CPr_DNS::TableMemberType(const CPass& pass, const CMember& m)
{
    switch (m.kind) {
    case CKind::structure:
    case CKind::trailing: {
        CZuDTDStruct* s = m.kind == CKind::trailing ? Own(new CStructWithTrailingOpts()) : Own(new CZuDTDStruct());
        AddTableMembers(pass, s, m.nested);
        return s;
    }
    case CKind::name: return Name(pass);
    case CKind::integer: {
        CZuDTDInteger* t = Int(m.width);
        for (const CNamed& n : m.names) {
            if (n.high >= n.low)
                t->AddNamedRange(CZuRangeInt(n.low, n.high), Ident(n.id, n.description));
            else
                t->AddNamedVal(n.low, Ident(n.id, n.description));
        }
        for (int64_t v : m.only)
            t->GetLastEntry()->AddNumber(v);
        if (m.permittedHigh >= m.permittedLow)
            t->GetLastEntry()->AddRange(CZuRangeInt(m.permittedLow, m.permittedHigh));
        return t;
    }
    case CKind::octets: return CSpreadOctetStr::GetShared();
    case CKind::chars: return CSpreadCharStr::GetShared();
    case CKind::charString: return m_pCharString;
    case CKind::ipv4: return CIPv4Address::GetShared();
    case CKind::ipv6: return CIPv6Address::GetShared();
    case CKind::typeCovered: return m_pDNSTypeType;
    case CKind::algorithm: return m_pDNSSECAlgorithm;
    case CKind::posixTime: return CPOSIX_Time::GetShared();
    case CKind::nxtBitmap: return CSpreadBitStrWholeOcts::Default();
    case CKind::a6Suffix: return CDNSIPv6Suffix::Default();
    case CKind::ednsOptions: return EDNSOptionsOf(pass);
    case CKind::list: {
        auto* element = Own(new CZuDTDStruct());
        AddTableMembers(pass, element, m.nested);
        return AtLeast(Own(new CSpreadArray(element)), m.minElements);
    }
    case CKind::intList: return Own(new CSpreadArray(Int(m.width)));
    case CKind::ipv4List: return AtLeast(Own(new CSpreadArray(CIPv4Address::GetShared())), m.minElements);
    case CKind::ipv6List: return AtLeast(Own(new CSpreadArray(CIPv6Address::GetShared())), m.minElements);
    case CKind::typeBitmap: return TypeBitmap();
    case CKind::svcParams: return SVCBParamsOf(pass);
    case CKind::posixTime48: return Own(new CPOSIX_Time(48));
    case CKind::extendedRcode: {
        auto* t = Own(new CDNSExtendedRCODE());
        for (const CNamed& n : m.names) {
            if (n.high >= n.low)
                t->AddNamedRange(CZuRangeInt(n.low, n.high), Ident(n.id, n.description));
            else
                t->AddNamedVal(n.low, Ident(n.id, n.description));
        }
        return t;
    }
    case CKind::tsigAlgorithm: return Own(new CTSIGAlgorithmName(pass.nLabelLimit, pass.nRestrictAlphabet));
    case CKind::fixedOctets: return Own(new CFixedSizeOctetStr(m.width));
    case CKind::sizedOctets: return CZuDTDOctetStr::Default();
    case CKind::sizedChars: return CZuDTDCharStr::Default();
    }
    return nullptr;
}

void CPr_DNS::AddTableMembers(const CPass& pass, CZuDTDStruct* s, const std::vector<CMember>& members)
{
    for (const CMember& m : members) {
        CZuDTD* type = TableMemberType(pass, m);
        const CZuIdentified ident = Ident(m.id, m.description, m.alias);
        CZuDV* def = m.defaultVal >= 0 ? s->Adopt(new CZuDVInteger(m.defaultVal, nullptr)) : nullptr;
        if (auto* tsig = dynamic_cast<CTSIGAlgorithmName*>(type)) def = s->Adopt(tsig->NewDefault().release());
        if (!m.ctrl) {
            if (m.sizedBy)
                s->AddSizedMbr(ident, type, m.sizedBy, LinearSize());
            else
                s->AddMbr(ident, type, m.optional ? TRUE : FALSE, def);
            continue;
        }
        if (m.condLow == m.condHigh && m.condOr.empty() && !m.sizedBy) {
            s->AddCondMbrIfVal(ident, type, m.ctrl, m.condLow, def);
            continue;
        }
        auto* cond = new CZuDCInteger();
        OwnDC(cond);
        cond->AddRange(CZuRangeInt(m.condLow, m.condHigh));
        for (const auto& [low, high] : m.condOr)
            cond->AddRange(CZuRangeInt(low, high));
        if (m.sizedBy)
            s->AddCondSizedMbr(ident, type, m.ctrl, cond, m.sizedBy, LinearSize());
        else
            s->AddCondMbr(ident, type, m.ctrl, cond, def);
    }
}

void CPr_DNS::AddTableRecordTypes(const CPass& pass, const CRecordRow* rows, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const CRecordRow& t = rows[i];
        const CZuIdentified ident(t.id, nullptr, t.description, CZuDocReference(t.document, ""));
        if (t.rdata.kind != CKind::structure && t.rdata.kind != CKind::trailing) {
            AddRecordType(pass, t.code, ident, TableMemberType(pass, t.rdata));
            continue;
        }
        // The set holds the structure itself: members appended after it joined are its RDATA.
        CZuDTDStruct* rdata =
            t.rdata.kind == CKind::trailing ? Own(new CStructWithTrailingOpts()) : Own(new CZuDTDStruct());
        AddRecordType(pass, t.code, ident, rdata);
        AddTableMembers(pass, rdata, t.rdata.nested);
    }
}
