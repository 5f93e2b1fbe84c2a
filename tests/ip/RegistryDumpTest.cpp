// The registry that the IP family's construction leaves, written as text and compared with the
// reviewed golden files in tests/ip/data/ (one per naming): every PCO in registry order with its
// identification, flags, event sets and ranges, type discriminators, registered types (flags,
// members with their kinds, conditions and defaults), the transformers down and up (flags, SDU
// paths, conditions), segmentation rules and stream-id extenders.
//
// After a deliberate change of the definitions, run the test with MARLOWIN_UPDATE_GOLDEN=1 to
// rewrite the files, then review the difference by hand before committing it.
#include "tests/ip/IPTestSupport.h"

#include "datatypes/checking/ConstraintAccess.h"
#include "datatypes/text/ValueText.h"
#include "stack/model/EncocoGroup.h"
#include "stack/model/EventSets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

using namespace iptest;

namespace {

std::string Hex(uint64_t v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string Quoted(const char* s)
{
    std::string out = "\"";
    for (const char* p = s ? s : ""; *p; ++p) {
        if (*p == '\n')
            out += "\\n";
        else if (*p == '\r')
            out += "\\r";
        else if (*p == '\t')
            out += "\\t";
        else if (*p == '"')
            out += "\\\"";
        else
            out += *p;
    }
    return out + "\"";
}

std::string Str(const CString& s)
{
    return static_cast<const char*>(s);
}

// The class of an object as the compiler names it, without the templates' allocator noise.
template <class T> std::string ClassName(const T& obj)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(obj).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(obj).name());
}

std::string Identification(const CZuIdentified& id)
{
    std::string out = Quoted(id.GetIdText());
    if (*id.GetAliasText()) out += " alias " + Quoted(id.GetAliasText());
    if (*id.GetDescriptionRaw()) out += " description " + Quoted(id.GetDescriptionRaw());
    if (*id.GetDocNameText()) out += " document " + Quoted(id.GetDocNameText());
    if (*id.GetChapterText()) out += " chapter " + Quoted(id.GetChapterText());
    return out;
}

std::string Condition(const CZuDC* dc)
{
    if (!dc) return "none";
    std::string text = Str(ZuDescribeDC(dc).GetText());
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text.empty() ? "(" + ClassName(*dc) + ")" : text;
}

std::string Path(const CZuValPath& p)
{
    return Quoted(static_cast<const char*>(p.ToStr()));
}

std::string Range(const CZuEventCodeRange& r)
{
    if (r.min == -1 && r.max == -1) return "-1";
    if (r.min == r.max) return std::to_string(r.min);
    return std::to_string(r.min) + ".." + std::to_string(r.max);
}

// A descriptor in one line: its class, integer width and sign, named values (listed up to
// eight), and its constraints.
std::string TypeLine(CZuDTD* t)
{
    std::string out = ClassName(*t);
    if (const auto* i = dynamic_cast<const CZuDTDInteger*>(t)) {
        out += std::string(" ") + (i->IsUnsigned() ? "u" : "s") + std::to_string(i->GetBitWidth());
        if (i->IsConfinedToNamed()) out += " confined";
    }
    const int32_t named = t->GetNamedValCount();
    if (named > 0 && named <= 8) {
        out += " named {";
        for (int32_t k = 0; k < named; ++k) {
            const CZuDTD::CNamedVal& nv = t->GetNamedVal(k);
            out += (k ? ", " : "") + Str(ZuGetDisplayText(nv.GetVal(), FALSE)) + " " + Quoted(nv.ident.GetIdText());
        }
        out += "}";
    } else if (named > 8) {
        out += " named values " + std::to_string(named);
    }
    for (int32_t k = 0; k < t->GetCount(); ++k)
        out += " [" + Condition(t->GetAt(k)) + "]";
    return out;
}

// The members of a descriptor, depth first up to the given depth.
void Members(std::ostringstream& out, CZuDTD* t, const std::string& indent, int depth)
{
    CZuDTDMembered* m = t ? t->AsMembered() : nullptr;
    if (!m || depth <= 0) return;
    for (int32_t i = 0; i < m->GetMbrCount(); ++i) {
        const CZuDTDMembered::CMbr& mbr = m->GetMbr(i);
        out << indent << Quoted(mbr.ident.GetIdText());
        if (*mbr.ident.GetAliasText()) out << " alias " << Quoted(mbr.ident.GetAliasText());
        out << ": " << (mbr.pDTD ? TypeLine(mbr.pDTD) : std::string("(no type)"));
        const CZuMbrAttrs& a = mbr.GetAttrs();
        if (mbr.nKind == ZU_MBR_OPTIONAL) out << " optional";
        if (mbr.nKind == ZU_MBR_CONDITIONAL) {
            const char* ctrl = a.nCtrlMbr >= 0 && a.nCtrlMbr < m->GetMbrCount()
                                   ? static_cast<const char*>(m->GetMbr(a.nCtrlMbr).ident.GetIdText())
                                   : "?";
            out << " conditional on " << Quoted(ctrl) << " {" << Condition(a.pCond) << "}";
        }
        if (a.dwAttrs & ZU_MBR_AUTOCALC) out << " computed";
        if (a.pDefault) {
            const std::string text = Str(ZuGetDisplayText(a.pDefault, FALSE));
            out << " default " << (text.empty() ? std::string("(empty)") : text);
        }
        out << "\n";
        Members(out, mbr.pDTD, indent + "  ", depth - 1);
    }
}

std::string Transformer(const CZuPCO::CTransformer* t, bool down)
{
    std::ostringstream out;
    // The flags as the definitions gave them; the mark that the stack model adds of itself (a
    // shared host or a length callback lets one PDU carry several SDUs) is named apart.
    constexpr DWORD kModelMark = CZuPCO::CTransformer::flagSeveralSDUs;
    out << (down ? "from " : "to ") << Quoted(down ? t->GetOwner()->GetIdText() : t->GetUpper()->GetIdText())
        << " flags " << Hex(t->GetFlags() & ~kModelMark);
    if (t->GetFlags() & kModelMark) out << " (several SDUs)";
    for (const CZuValPath& h : t->GetHostPaths())
        out << " host " << Path(h);
    for (const CZuPCO::CTransformer::CEncMap& m : t->GetSDUMaps())
        out << " sdu " << Path(m.partPath);
    if (!down) return out.str();
    out << "\n      applies when: " << Condition(t->GetValueCheck());
    if (t->GetTypeCheck()) out << "\n      type check: " << Condition(t->GetTypeCheck());
    if (t->GetSDUDataCheck()) out << "\n      data check: " << Condition(t->GetSDUDataCheck());
    if (t->GetLengthCallback()) out << "\n      length callback";
    for (int32_t k = 0; k < t->GetUpperTypeConstraints().GetSize(); ++k)
        out << "\n      upper type " << k << ": " << Condition(t->GetUpperTypeConstraint(k));
    for (const CZuPCO::CTransformer::CDirMap& d : t->GetDirMaps())
        out << "\n      copies " << Path(d.sourcePath) << " to " << Path(d.targetPath);
    return out.str();
}

// How deep the members of registered types are written (EAP's "Type-Data"."EAP-TLS"."Flags"
// members are at the fourth level).
constexpr int kDepth = 4;

std::string Dump(const CZuDataTypeRegistry& reg)
{
    std::ostringstream out;
    out << "PCOs " << reg.GetPCOCount() << "\n";
    for (int32_t i = 0; i < reg.GetPCOCount(); ++i) {
        const CZuPCO* p = reg.GetPCO(i);
        out << "\nPCO " << i + 1 << " " << Identification(*p) << "\n";
        out << "  domain " << Quoted(p->GetDomain()) << " flags " << Hex(p->GetFlags()) << "\n";
        for (const CZuPCO::CEventSet* s : p->GetEventSets())
            out << "  event set " << Quoted(s->GetIdText()) << " codes " << Range(s->GetRange()) << " events "
                << s->GetEventCount() << "\n";
        for (const CZuTypeDiscr* d : p->GetTypeDiscrs()) {
            out << "  discriminator " << ClassName(*d);
            if (const auto* bySub = dynamic_cast<const CZuTypeDiscrBySubval*>(d))
                out << " on " << Path(bySub->GetPath());
            out << "\n";
        }
        if (p->GetEncocoGroupDescr()) out << "  group " << Quoted(p->GetEncocoGroupDescr()->GetIdText()) << "\n";
        for (const CZuPCO::CTransceiver* x : p->GetTransceivers())
            out << "  transceiver " << ClassName(*x) << "\n";
        for (const CZuPCO::CRegisteredType* r : p->GetRegisteredTypes()) {
            out << "  type " << Identification(*r) << " flags " << Hex(r->GetRegFlags()) << ": "
                << TypeLine(r->GetType()) << "\n";
            Members(out, r->GetType(), "    ", kDepth);
        }
        for (const CZuPCO::CTransformer* t : p->GetTransformersDown())
            out << "  down " << Transformer(t, true) << "\n";
        for (const CZuPCO::CTransformer* t : p->GetTransformersUp())
            out << "  up " << Transformer(t, false) << "\n";
        for (const CZuSegRules& r : p->GetSegRules()) {
            out << "  segmentation kind " << r.m_nKind << "\n";
            out << "    segment: " << Condition(r.m_pSegCond) << "\n";
            out << "    first: " << Condition(r.m_pFirstCond) << "\n";
            out << "    last: " << Condition(r.m_pLastCond) << "\n";
            if (!r.m_seqPath.IsEmpty()) out << "    sequence " << Path(r.m_seqPath) << "\n";
        }
        for (const CZuSegStreamIdExtender& e : p->GetSegStreamIdExtenders()) {
            out << "  stream id at " << Quoted(e.GetPCO() ? e.GetPCO()->GetIdText() : "?");
            for (const CZuValPath& path : e.GetPaths())
                out << " " << Path(path);
            out << "\n";
        }
    }
    return out.str();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first line where two texts differ, for the failure message.
std::string FirstDifference(const std::string& want, const std::string& got)
{
    std::istringstream a(want), b(got);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ha = static_cast<bool>(std::getline(a, la));
        const bool hb = static_cast<bool>(std::getline(b, lb));
        if (!ha && !hb) return "texts equal";
        if (!ha || !hb || la != lb)
            return "line " + std::to_string(line) + "\n  golden: " + (ha ? la : "<end>") +
                   "\n  now:    " + (hb ? lb : "<end>");
    }
}

struct CNaming
{
    bool newNaming;
    const char* file;
};

void PrintTo(const CNaming& n, std::ostream* os)
{
    *os << n.file;
}

class RegistryDump : public ::testing::TestWithParam<CNaming>
{
};

} // namespace

TEST_P(RegistryDump, MatchesTheReviewedGoldenText)
{
    const CNaming& n = GetParam();
    std::string text;
    {
        // As the construction leaves it: the finishing pass adds its own marks to flags.
        CFamily f(n.newNaming);
        text = Dump(f.reg);
    }
    const std::string path = DataDir() + "/" + n.file;
    if (const char* update = std::getenv("MARLOWIN_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << text;
        GTEST_SKIP() << "golden text written to " << path;
    }
    const std::string golden = ReadFile(path);
    ASSERT_FALSE(golden.empty()) << "no golden text at " << path;
    if (golden != text) {
        const std::string now = ::testing::TempDir() + n.file;
        std::ofstream(now, std::ios::binary) << text;
        ADD_FAILURE() << "the registry differs from " << path << " (the text now is in " << now
                      << "): " << FirstDifference(golden, text);
    }
}

INSTANTIATE_TEST_SUITE_P(BothNamings, RegistryDump,
                         ::testing::Values(CNaming{true, "ip_family_registry.txt"},
                                           CNaming{false, "ip_family_registry_legacy.txt"}),
                         [](const ::testing::TestParamInfo<CNaming>& info) {
                             return info.param.newNaming ? std::string("NewNaming") : std::string("LegacyNaming");
                         });
