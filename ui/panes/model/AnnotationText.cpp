#include "ui/panes/model/AnnotationText.h"

#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/model/DV.h"
#include "datatypes/model/DVKinds.h"
#include "datatypes/text/ValueText.h"
#include "foundation/script/ScriptIds.h"

const char* const kZuAnnotPageTitles[ZU_ANNOT_PAGE_COUNT] = {"Description", "Doc reference", "What's this"};

int ZuAnnotationProgramKind(DWORD engineFlags)
{
    const int kind = static_cast<int>(engineFlags & 0xF);
    return kind == 0 ? 2 : kind;
}

CString CZuAnnotation::Text(int page) const
{
    CString text;
    for (const CZuAnnotRun& r : pages[static_cast<size_t>(page)])
        text += r.text;
    return text;
}

namespace {

CString Capitalised(const CString& text)
{
    std::string s = text.str();
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return CString(s);
}

CString Lower(const CString& text)
{
    std::string s = text.str();
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return CString(s);
}

// The phrases of one item kind for the hints and the legend.
struct CPhrases
{
    CString n, r, e, sl, sr, q, p;
};

class CBuilder
{
public:
    CBuilder(CZuAnnotation& out, const CZuAnnotItem& item) : m_out(out), m_item(item) {}

    void Add(int page, const CString& text, bool bold = false, DWORD colour = 0, bool underline = false, int indent = 0,
             int spaceAfter = 0)
    {
        CZuAnnotRun r;
        r.text = text;
        r.bold = bold;
        r.colour = colour;
        r.underline = underline;
        r.startIndent = indent;
        r.spaceAfter = spaceAfter;
        m_out.pages[static_cast<size_t>(page)].push_back(std::move(r));
    }
    void W(const CString& text, bool bold = false, DWORD colour = 0, bool underline = false)
    {
        Add(ZU_ANNOT_WHATSTHIS, text, bold, colour, underline);
    }
    void Name(const CString& name) { W(name, true, kZuAnnotGreen); }
    void Picture(bool ofState)
    {
        CZuAnnotRun r;
        r.picture = ofState ? m_item.stateImage : m_item.image;
        r.pictureOfState = ofState;
        m_out.pages[ZU_ANNOT_WHATSTHIS].push_back(std::move(r));
    }
    // "  " and the capitalised kind name, bold and underlined.
    void Title(const CString& kindName)
    {
        W("  ");
        W(Capitalised(kindName), true, 0, true);
    }
    void NotationStart(const CString& heading, const CString& suffix = CString())
    {
        W("\n  ");
        W(heading, false, 0, true);
        W(suffix + ":" + "\n  ...\n  ");
    }
    void NotationEnd() { W("\n  ..."); }
    void N(const CString& text, bool bold = false) { W(text, bold, kZuAnnotNavy); }

    void Closing(const CPhrases& ph)
    {
        if (!m_item.inTree) return;
        if (!ph.n.IsEmpty()) {
            W("\n  In Code Editor, to insert the " + ph.n + " into the script, ");
            W("drag-and-drop", false, 0, true);
            W(" the item into the Code Editor window with the left mouse button.");
            if (!ph.r.IsEmpty())
                W(" To " + ph.r + ", drag-and-drop the item into the Code Editor with the right mouse button." + ph.e);
            if (!ph.sl.IsEmpty() || !ph.sr.IsEmpty()) {
                CString t = "\n  In Sequencer, ";
                if (!ph.sl.IsEmpty())
                    t += "to " + ph.sl + ", drag-and-drop the item into the Sequencer with the left mouse button.";
                if (!ph.sr.IsEmpty())
                    t += (ph.sl.IsEmpty() ? "to " : " To ") + ph.sr +
                         ", drag-and-drop the item into the Sequencer with the right mouse button.";
                W(t);
            }
        }
        if (ph.q.IsEmpty() && ph.p.IsEmpty()) return;
        W("\n  The ");
        if (!ph.q.IsEmpty()) {
            Picture(true);
            W(" ");
            W("icon", false, 0, true);
            W(" signifies " + ph.q + ".");
        }
        if (!ph.p.IsEmpty()) {
            if (!ph.q.IsEmpty()) W(" The ");
            Picture(false);
            W(" ");
            W("icon", false, 0, ph.q.IsEmpty());
            W(" signifies " + ph.p + ".");
        }
    }

    // The Description and Doc reference pages of an identification.
    void DescriptionAndReference(const CZuIdentified* ident)
    {
        const CString alias = ident ? ident->GetAlias() : CString();
        const CString descr = ident ? ident->GetDescriptionText() : CString();
        if (alias.IsEmpty() && descr.IsEmpty()) {
            Add(ZU_ANNOT_DESCRIPTION, "No description.");
        } else {
            Add(ZU_ANNOT_DESCRIPTION, "  ");
            if (!ident->GetId().IsEmpty()) Add(ZU_ANNOT_DESCRIPTION, ident->GetId(), true, kZuAnnotGreen);
            if (!alias.IsEmpty()) {
                Add(ZU_ANNOT_DESCRIPTION, "\n  (aka ");
                Add(ZU_ANNOT_DESCRIPTION, alias, true, kZuAnnotGreen);
                Add(ZU_ANNOT_DESCRIPTION, ")");
            }
            if (!descr.IsEmpty()) Add(ZU_ANNOT_DESCRIPTION, "\n" + descr);
        }
        const CString doc = ident ? ident->GetDocName() : CString();
        if (doc.IsEmpty()) {
            Add(ZU_ANNOT_DOCREF, "No document reference.");
            return;
        }
        CString text = doc;
        if (!ident->GetChapter().IsEmpty()) text += "\n  Clause " + ident->GetChapter();
        Add(ZU_ANNOT_DOCREF, text);
    }

private:
    CZuAnnotation& m_out;
    const CZuAnnotItem& m_item;
};

// The phrase of an argument or return-value kind.
CString KindPhrase(DWORD typeWord)
{
    switch (typeWord & 0xF0) {
    case 0x10: return "an integer";
    case 0x20: return "a string";
    case 0x30: return "a boolean value";
    case 0x40: return "a PDU or its part";
    case 0x50: return "a PDU type";
    case 0x60: return "a PCO";
    case 0x70: return "an arbitrary or custom value";
    case 0x80: return "no value";
    case 0x90: return "a floating-point value";
    default: return CString();
    }
}

// The kind word of a descriptor.
CString KindWord(const CZuDTD* dtd)
{
    if (!dtd) return CString();
    if (dtd->AsStruct()) return "structured";
    if (dtd->AsUnion()) return "union";
    if (dtd->AsBoolean()) return "boolean";
    if (const CZuDTDInteger* i = dtd->AsInteger())
        return i->IsConfinedToNamed() ? "integer confined to named values" : "integer";
    if (dtd->AsArray()) return "sequential";
    if (dtd->AsBitStr()) return "bit string";
    if (dtd->AsOctetStr()) return "octet string";
    if (dtd->AsEmpty()) return "empty";
    if (dtd->AsCharStr()) return "character string";
    if (dtd->AsObjId()) return "object identifier";
    if (dtd->AsAny()) return "any";
    if (dtd->AsReal()) return "real";
    return CString();
}

CString OptionalityWord(int32_t kind)
{
    return kind == ZU_MBR_OPTIONAL ? "optional" : kind == ZU_MBR_CONDITIONAL ? "conditional" : "mandatory";
}

const CString kElementPath = "insert the full path from the top-level item (PDU type or Environment Variable) to this "
                             "data element";

void Typed(CBuilder& b, const CItemDataIdentifiedTyped& t)
{
    const CZuDTD* dtd = t.GetDTD();
    CString kindName, after, relation = "of";
    CPhrases ph;
    CString name = t.GetId();
    CString notationSuffix;
    const auto* member = dynamic_cast<const CItemDataMember*>(&t);
    const auto* element = dynamic_cast<const CItemDataElem*>(&t);
    const bool arrayElem = dynamic_cast<const CItemDataArrayElem*>(&t) != nullptr;
    bool unionAlt = false;
    if (const auto* reg = dynamic_cast<const CItemDataRegType*>(&t)) {
        kindName = "PDU type";
        relation = "derived from";
        if (const CZuIdentified* id = reg->m_pRegType->GetIdentified()) name = id->GetId();
        const DWORD f = reg->m_pRegType->GetRegFlags();
        const bool send = (f & CZuPCO::CRegisteredType::flagSendable) != 0;
        const bool receive = (f & CZuPCO::CRegisteredType::flagReceivable) != 0;
        if (receive) ph.sl = "add a Receive step that waits for a PDU of this type";
        if (send) ph.sr = "add a Send step that sends a PDU of this type";
        if (send || receive)
            ph.q = CString("PDU that can be ") +
                   (send && receive ? "both sent and received"
                    : send          ? "sent"
                                    : "received") +
                   " by the script";
    } else if (const auto* var = dynamic_cast<const CItemDataRegVar*>(&t)) {
        const bool writable = var->m_pVar->pVal && !(var->m_pVar->pVal->GetFlags() & ZU_DV_READONLY);
        if (var->IsEnvironmentVariable()) {
            kindName = "environment variable";
            ph.q = CString("global variable that can be read") + (writable ? " and written" : "");
        } else {
            kindName = "constant";
            ph.r = "insert the value of this constant";
            ph.e = " Use this code as a starting point in your programming.";
            ph.q = "the value or part of it";
        }
        notationSuffix = " for the type of this " + kindName;
    } else if (member) {
        unionAlt = member->m_pOwner && member->m_pOwner->IsUnionKind();
        const bool field = member->m_pOwner && member->m_pOwner->AsFielded();
        kindName = unionAlt ? "alternative" : field ? "field" : "member";
        ph.r = kElementPath;
        ph.q = OptionalityWord(member->m_pMbr->nKind) + " data element of the enclosing structure";
    } else if (arrayElem) {
        kindName = "element";
        after = " of";
        ph.r = kElementPath;
        ph.q = "data element of the enclosing sequential type";
    }
    ph.n = "name of this " + (arrayElem ? CString("enclosing data element") : kindName);
    ph.p = "the " + KindWord(dtd) + " type";
    const CString dtdKind = dtd ? dtd->GetKindName() : CString();

    b.Title(kindName);
    b.W(after + " \"");
    b.Name(name);
    b.W("\" " + relation + " ");
    b.W(dtdKind, true);
    b.W(" type.");

    b.NotationStart("ASN.1-like notation", notationSuffix);
    CString suffix;
    if (member) {
        const bool opt = member->m_pMbr->nKind != ZU_MBR_MANDATORY && !unionAlt;
        if (opt) suffix = " OPTIONAL";
        if (member->m_pMbr->GetAttrs().pDefault) suffix += " DEFAULT ...";
    }
    if (arrayElem) {
        b.N("... ");
        b.N("OF", true);
    } else if (member) {
        b.N(ZuDashedId(name, false));
    } else if (!element) {
        b.N(ZuDashedId(name, true));
    }
    b.N(element ? " " : " ::= ");
    const CZuPCO::CRegisteredType* regOfMember =
        member && dtd && t.GetContext() ? t.GetContext()->FindRegisteredType(dtd) : nullptr;
    if (regOfMember) {
        const CString typeForm = ZuDashedId(regOfMember->GetId(), true);
        b.N(typeForm);
        b.N(suffix, true);
        b.N(",");
        b.W("\n  ...\n  ");
        b.N(typeForm + " ::= ");
    }
    b.N(dtdKind, true);
    const bool brace = dtd && (dtd->AsStruct() || dtd->AsUnion() || (dtd->AsInteger() && dtd->GetNamedValCount() > 0));
    if (brace) b.N(" {");
    if (dtd && dtd->AsArray()) b.N(" ... ");
    if (element && !regOfMember) {
        if (brace) b.N(" ... }");
        if (member) b.N(suffix, true);
        b.N(",");
    }
    b.NotationEnd();
    b.Closing(ph);
}

void Named(CBuilder& b, const CItemDataIdentified& item, const CString& kind, bool hasNumber, int64_t number)
{
    b.Title("Named " + kind);
    b.W(" \"");
    b.Name(item.GetId());
    b.W("\".");
    if (hasNumber) {
        b.NotationStart("ASN.1 notation");
        CString line;
        line.Format("%s (%d),", static_cast<const char*>(ZuDashedId(item.GetId(), false)), static_cast<int>(number));
        b.N(line);
        b.NotationEnd();
    }
    CPhrases ph;
    ph.n = kind == "range" ? CString("literal numeric value of the range's left bound") : "name of the " + kind;
    ph.r = "insert the value of this " + CString(kind == "constant" ? "constant"
                                                 : kind == "bit"    ? "named bit position"
                                                                    : "range's right bound");
    ph.p = "named " + kind;
    b.Closing(ph);
}

void Extension(CBuilder& b, const CItemDataExtension& x)
{
    b.Title("extension marker");
    b.W(".");
    b.NotationStart("ASN.1 notation");
    CString line = "...";
    if (x.m_pExt && x.m_pExt->exceptionVal) {
        CZuFormatted piece;
        ZuValToFormattedLine(x.m_pExt->exceptionVal, piece, 0, nullptr);
        line += "!" + (piece.IsLeaf() ? ZuValToStr(x.m_pExt->exceptionVal, 0) : CString("..."));
    }
    b.N(line + ",");
    b.NotationEnd();
    b.W("\n  The ");
    b.W("extension marker", false, 0, true);
    b.W(" is a point where additional members can be inserted in the future versions of the protocol. In the "
        "current version, presence of any foreign material at this point does not lead to a decoding error (as it "
        "happens usually).");
    CPhrases ph;
    ph.n = "name of the extension marker";
    ph.q = "optional data element of the enclosing structure";
    ph.p = "extension marker";
    b.Closing(ph);
}

CString Bracket(DWORD typeWord)
{
    const bool opt = (typeWord & CZuFunRegistry::argOptional) != 0;
    const bool rep = (typeWord & CZuFunRegistry::argRepeatable) != 0;
    if (!opt && !rep) return CString();
    return CString(" [") + (opt && rep ? "optional, repeatable" : opt ? "optional" : "repeatable") + "]";
}

void Function(CBuilder& b, const CItemDataRegFun& f)
{
    const CZuFunRegistry::CRegisteredFun& fun = *f.m_pFun;
    const bool hasRet = (fun.GetFunFlags() & CZuFunRegistry::funHasRetVal) != 0;
    CPhrases ph;
    ph.n = "name of this API call";
    ph.r = "insert a call to this API";
    ph.e = " Then replace the names of formal arguments with the actual arguments.";
    ph.q = (fun.GetFunFlags() & CZuFunRegistry::funPrimary) ? "an API call used to send/receive data to/from a network"
                                                            : "an API call";
    ph.p = "that this API call returns " + (hasRet ? KindPhrase(fun.GetRetVal().GetTypeWord()) : CString("no value"));
    b.Closing(ph);

    b.Add(ZU_ANNOT_DESCRIPTION, "\n\n");
    b.Add(ZU_ANNOT_DESCRIPTION, "Return value\n", true, 0, true, 0, 70);
    if (hasRet) {
        const CZuFunRegistry::CRegFunArg& ret = fun.GetRetVal();
        b.Add(ZU_ANNOT_DESCRIPTION, "Type: " + ret.GetTypeName() + ".");
        b.Add(ZU_ANNOT_DESCRIPTION, "\n");
        b.Add(ZU_ANNOT_DESCRIPTION, Capitalised(ret.GetFullDescription()));
    } else {
        b.Add(ZU_ANNOT_DESCRIPTION, "None.");
    }
    b.Add(ZU_ANNOT_DESCRIPTION, "\n\n");
    b.Add(ZU_ANNOT_DESCRIPTION, "Arguments\n", true, 0, true, 0, 70);
    if (fun.GetArgCount() == 0) b.Add(ZU_ANNOT_DESCRIPTION, "None.\n\n");
    for (int32_t i = 0; i < fun.GetArgCount(); ++i) {
        const CZuFunRegistry::CRegFunArg& arg = fun.GetArg(i);
        b.Add(ZU_ANNOT_DESCRIPTION, arg.GetId(), true);
        b.Add(ZU_ANNOT_DESCRIPTION, Bracket(arg.GetTypeWord()) + "\n");
        b.Add(ZU_ANNOT_DESCRIPTION, "Type: " + arg.GetTypeName() + ".\n", false, 0, false, 144);
        b.Add(ZU_ANNOT_DESCRIPTION, arg.GetFullDescription() + "\n\n", false, 0, false, 144);
    }
}

void Argument(CBuilder& b, const CItemDataRegFunArg& a)
{
    const bool opt = (a.m_pArg->GetTypeWord() & CZuFunRegistry::argOptional) != 0;
    const CString article = opt ? "an optional" : "a mandatory";
    b.Title("API call argument");
    b.W(".");
    b.W("\n  ");
    b.Name(a.GetId());
    b.W(" is " + article + " argument of the \"");
    b.Name(a.m_pFun->GetId());
    b.W("\" API call.");
    CPhrases ph;
    ph.n = "name of the API call argument";
    ph.q = article + " API call argument";
    ph.p = "that this argument is " + KindPhrase(a.m_pArg->GetTypeWord());
    b.Closing(ph);

    b.Add(ZU_ANNOT_DESCRIPTION, a.GetId(), true, kZuAnnotGreen);
    b.Add(ZU_ANNOT_DESCRIPTION, Bracket(a.m_pArg->GetTypeWord()) + "\n\nType: " + a.m_pArg->GetTypeName() + ".\n\n");
    b.Add(ZU_ANNOT_DESCRIPTION, a.m_pArg->GetFullDescription());
}

void MemberProps(CBuilder& b, const CItemDataMemberProps& m)
{
    const CZuDTDMembered::CMbr& mbr = *m.m_pMbr;
    const CZuMbrAttrs& attrs = mbr.GetAttrs();
    CString title, sentence;
    CPhrases ph;
    const bool isDefault = dynamic_cast<const CItemDataMemberDefVal*>(&m) != nullptr;
    if (isDefault) {
        title = "Default value";
        sentence = "has the shown value either after decoding, if it were not included in the encoding, or "
                   "immediately after creation of a variable containing it";
        ph.q = Lower(title);
        ph.p = "the value or part of it";
    } else if (dynamic_cast<const CItemDataMemberCondition*>(&m)) {
        title = "Presence condition";
        sentence = "is present only if the shown constraint is satisfied";
        if (mbr.nKind == ZU_MBR_CONDITIONAL && attrs.nCtrlMbr >= 0 && attrs.nCtrlMbr < m.m_pOwner->GetMbrCount())
            sentence += " for \"" + m.m_pOwner->GetMbr(attrs.nCtrlMbr).GetId() + "\"";
        ph.q = Lower(title);
        ph.p = "constraint";
    } else {
        title = "Size dependency";
        sentence = "has size equal to \"";
        if (attrs.nSizeHolder >= 0 && attrs.nSizeHolder < m.m_pOwner->GetMbrCount())
            sentence += m.m_pOwner->GetMbr(attrs.nSizeHolder).GetId();
        sentence += "\"";
        ph.p = Lower(title);
    }
    b.W("  ");
    b.W(title, true, 0, true);
    b.W(" for member \"");
    b.Name(mbr.GetId());
    b.W("\".");
    if (isDefault && attrs.pDefault) {
        CZuFormatted piece;
        ZuValToFormattedLine(attrs.pDefault, piece, 0, nullptr);
        if (piece.IsLeaf()) {
            b.NotationStart("ASN.1 notation");
            b.N("DEFAULT", true);
            b.N(" " + ZuValToStr(attrs.pDefault, 0) + ",");
            b.NotationEnd();
        }
    }
    b.W("\n  The \"" + mbr.GetId() + "\" " + sentence + ".");
    b.Closing(ph);
}

void Constraint(CBuilder& b, const CItemDataConstraint& c)
{
    b.W("  ");
    b.W("Constraint", true, 0, true);
    b.W(".");
    CZuFormattedList list;
    if (c.m_pDC) ZuDescribeDCInto(c.m_pDC, list);
    if (list.GetSize() == 1 && list[0].IsLeaf()) {
        b.NotationStart("ASN.1 notation");
        for (CZuAnnotRun& r : ZuConstraintNotationRuns(list[0].GetText()))
            b.N(r.text, r.bold);
        b.NotationEnd();
    }
    b.W("\n  The ");
    b.W("constraint", false, 0, true);
    b.W(" is a restriction placed on the set of possible values of the ");
    b.W("data element", false, 0, true);
    b.W(".");
    CPhrases ph;
    ph.p = "constraint";
    b.Closing(ph);
}

} // namespace

std::vector<CZuAnnotRun> ZuConstraintNotationRuns(const CString& description)
{
    std::string s = description.str();
    if (s.find("bits wide") != std::string::npos) {
        const size_t d = s.find("d: ");
        if (d != std::string::npos) s.erase(0, d + 3);
    }
    if (const size_t e = s.find(", enumerated"); e != std::string::npos) s.erase(e);
    if (s.rfind("= ", 0) == 0) s.erase(0, 2);
    std::vector<CZuAnnotRun> runs;
    auto add = [&runs](const std::string& text, bool bold) {
        if (!runs.empty() && runs.back().bold == bold) {
            runs.back().text += CString(text);
            return;
        }
        CZuAnnotRun r;
        r.text = CString(text);
        r.bold = bold;
        r.colour = kZuAnnotNavy;
        runs.push_back(std::move(r));
    };
    static const char* const kWords[] = {"MIN", "MAX", "SIZE", "FROM"};
    for (size_t i = 0; i < s.size();) {
        bool word = false;
        for (const char* w : kWords) {
            const size_t n = std::char_traits<char>::length(w);
            if (s.compare(i, n, w) == 0) {
                add(w, true);
                i += n;
                word = true;
                break;
            }
        }
        if (!word) add(std::string(1, s[i++]), false);
    }
    return runs;
}

CZuAnnotation ZuBuildAnnotation(const CDTBItemData* payload, const CZuAnnotItem& item)
{
    CZuAnnotation out;
    if (!payload) return out;
    CBuilder b(out, item);
    const CZuIdentified* ident = nullptr;
    if (const auto* identified = dynamic_cast<const CItemDataIdentified*>(payload))
        ident = &identified->GetIdentified();

    if (const auto* fun = dynamic_cast<const CItemDataRegFun*>(payload)) {
        Function(b, *fun);
        return out;
    }
    if (const auto* arg = dynamic_cast<const CItemDataRegFunArg*>(payload)) {
        Argument(b, *arg);
        return out;
    }
    if (const auto* family = dynamic_cast<const CItemDataDomain*>(payload)) {
        b.Title("Family");
        b.W(" \"");
        b.Name(family->GetId());
        b.W("\".\n  A family is just a visual clue to get PCOs sorted. It is not used in scripts.");
    } else if (const auto* pco = dynamic_cast<const CItemDataPCO*>(payload)) {
        b.Title("PCO");
        b.W(" \"");
        b.Name(pco->GetId());
        b.W("\".\n  PCO (Point of Control and Observation) is a common term in formal testing lexicon. It is a point "
            "in the protocol stack where the tester (the script) can intercept, send or receive PDUs (protocol "
            "messages). A PCO usually corresponds to one layer of the stack, and the PDUs shown below this item "
            "are said to be exchanged 'at this PCO'.");
        CPhrases ph;
        ph.n = "name of this PCO";
        ph.r = "generate a block of code that receives a PDU at this PCO";
        ph.e = " This can be used as a starting point in your programming.";
        ph.sl = "add a Send step that sends a PDU at this PCO";
        ph.sr = "add a Receive step that expects any PDU at this PCO";
        ph.q = pco->m_pPCO->IsUserVisible()
                   ? "a PCO containing actual PDUs transmitted and received on the wire"
                   : "a PCO whose PDUs do not travel on the wire, and usually are local service primitives for "
                     "inter-layer exchange";
        ph.p = "a PCO";
        b.Closing(ph);
    } else if (const auto* x = dynamic_cast<const CItemDataExtension*>(payload)) {
        Extension(b, *x);
    } else if (const auto* typed = dynamic_cast<const CItemDataIdentifiedTyped*>(payload)) {
        Typed(b, *typed);
    } else if (const auto* nc = dynamic_cast<const CItemDataNamedConst*>(payload)) {
        const auto* num = dynamic_cast<const CZuDVInteger*>(nc->m_pRec->GetVal());
        Named(b, *nc, "constant", num != nullptr, num ? num->GetVal() : 0);
    } else if (const auto* nr = dynamic_cast<const CItemDataNamedRange*>(payload)) {
        Named(b, *nr, "range", false, 0);
    } else if (const auto* nb = dynamic_cast<const CItemDataNamedBit*>(payload)) {
        Named(b, *nb, "bit", true, nb->m_pRec->nBit);
    } else if (const auto* props = dynamic_cast<const CItemDataMemberProps*>(payload)) {
        MemberProps(b, *props);
        ident = &props->m_pMbr->ident;
    } else if (const auto* dc = dynamic_cast<const CItemDataConstraint*>(payload)) {
        Constraint(b, *dc);
        if (const auto* restricted = dynamic_cast<const CItemDataIdentified*>(dc->m_pRestricted))
            ident = &restricted->GetIdentified();
    }
    b.DescriptionAndReference(ident);
    return out;
}
