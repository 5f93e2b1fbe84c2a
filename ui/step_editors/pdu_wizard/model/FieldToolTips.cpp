// The texts that explain the field tree: cell tooltips with their titles, the value-entry
// tooltip of the in-place editors, the documentation text of an identification record and the
// one-line tooltips of the wizard's and the choosers' controls.
#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/model/DTD.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "foundation/script/Identified.h"
#include "foundation/text/StringHelpers.h"
#include "stack/model/PCO.h"
#include "stack/registry/DataTypeRegistry.h"
#include "ui/step_editors/pdu_wizard/model/PacketTreeCore.h"

namespace {

constexpr const char* kSeeDefinition = "\n\nSee type definition for the full description.";
constexpr const char* kComplexConstraints =
    "\nThere are some rather complex constraints placed on this value, see type definition.";

// Descriptors of this system carry no ASN.1 kinds.
bool IsASN1(const CZuDTD*)
{
    return false;
}

// "\nConstraints: %s." when the sets have a one-line text, the complex sentence when not.
CString ConstraintSentence(const CZuDTD* type)
{
    CString line;
    if (!ZuGetSubtypeDescrLine(type, line)) return kComplexConstraints;
    if (line.IsEmpty()) return CString();
    return ZuFormat("\nConstraints: %s.", line.GetString());
}

const CZuIdentified* MemberIdent(const CZuDV* parent, int32_t index)
{
    const CZuDTDMembered* membered = parent->GetDTD()->AsMembered();
    if (!membered || index < 0 || index >= membered->GetMbrCount()) return nullptr;
    return &membered->GetMbr(index).ident;
}

} // namespace

CString ZuFormatTypeDoc(const CZuIdentified& ident)
{
    CString text;
    const CString id = ident.GetId(), alias = ident.GetAlias(), description = ident.GetDescription();
    if (!alias.IsEmpty() && alias.CompareNoCase(id) != 0)
        text = ZuFormat("\"%s\" is also known as \"%s\".", id.GetString(), alias.GetString());
    // A documented identification names the document its description comes from.
    const CString source = ident.GetDocName();
    if (!description.IsEmpty()) {
        if (!text.IsEmpty()) text += "\n\n";
        text += ZuFormat("\"%s\" description", id.GetString());
        if (!source.IsEmpty()) text += ZuFormat(" from %s", source.GetString());
        text += ZuFormat(":\n%s", description.GetString());
    }
    return text;
}

CString CZuPacketParasiticCore::GetEditorToolTip(const CZuDTD* type) const
{
    if (!type) return CString();
    CString text = ZuFormat("Specify a value of '%s' type:\nenter %s.", type->GetKindName().GetString(),
                            type->GetSyntaxDescr().GetString());
    if (type->GetEnumValCount() > 0) text += "\nAlternatively, you can select a value from the combobox.";
    return text + ConstraintSentence(type);
}

CString CZuPacketParasiticCore::GetColumnToolTip(HTREEITEM row, int column, UINT hitFlags, CString& title) const
{
    title.Empty();
    if (!row) return CString();
    const CZuDTD* type = RowType(row);
    const CZuDV* value = RowValue(row);
    int32_t index = -1;
    const CZuDV* parent = ParentValue(row, &index);
    if (column == 0) {
        if (hitFlags & HT_RIGHTIMAGE) {
            switch (PresenceIconId(row)) {
            case ZU_ICON_ALTERNATIVE_ON:
                title = "Selected radio-button denotes a currently selected alternative.";
                return "This alternative is currently selected.\nYou can switch to other alternative by selecting a "
                       "radio-button of any sibling item.";
            case ZU_ICON_ALTERNATIVE_OFF:
                title = "Non-selected radio-button denotes a currently not selected alternative.";
                return "This alternative is currently not selected.\nYou can select it by clicking here.";
            case ZU_ICON_CONDITIONAL_PRESENT:
                title = "Checkbox with a green question mark denotes a present conditional member.";
                return "This conditional member is currently present\ndue to the appropriate values of controlling "
                       "field(s).";
            case ZU_ICON_CONDITIONAL_ABSENT:
                title = "Checkbox with a red question mark denotes an absent conditional member.";
                return "This conditional member is currently absent\ndue to the values of controlling field(s).\nIn "
                       "the next column you can see the conditions required to make it present.";
            case ZU_ICON_OPTIONAL_PRESENT:
                title = "Checked checkbox denotes a present optional field.";
                return "This optional field is currently present.\nYou can make the field absent by unchecking it.";
            case ZU_ICON_OPTIONAL_ABSENT:
                title = "Clear checkbox denotes an absent optional field.";
                return "This optional field is currently absent.\nYou can the field present by checking it.";
            default: return CString();
            }
        }
        if (hitFlags & TVHT_ONITEMICON) {
            if (!type) return CString();
            const CString kindType = ZuFormat("\"%s\" type", type->GetKindName().GetString());
            const auto* integer = dynamic_cast<const CZuDTDInteger*>(type);
            if (integer && integer->IsConfinedToNamed()) {
                const CString enumerated = "enumerated type";
                title = ZuFormat(
                    "Image denotes %s%s.", IsASN1(type) ? "ASN.1 " : "",
                    ZuFormat("%s (i.e., %s limited to named values only)", enumerated.GetString(), kindType.GetString())
                        .GetString());
                return ZuFormat("A value of %s is %s.", enumerated.GetString(), type->GetKindDescr().GetString());
            }
            title = ZuFormat("Image denotes %s%s.", IsASN1(type) ? "ASN.1 " : "", kindType.GetString());
            return ZuFormat("A value of %s is %s.", kindType.GetString(), type->GetKindDescr().GetString());
        }
        if (IsRootRow(row)) {
            if (!(m_dwFlags & ZU_WZ_CHANGE_TYPE) || !m_pRegistry || !GetValue()) return CString();
            const CZuPCO::CRegisteredType* reg = m_pRegistry->FindRegisteredType(GetValue()->GetDTD());
            if (!reg || !reg->GetPCO()) return CString();
            const CZuPCO* pco = reg->GetPCO();
            const CZuIdentified* typeIdent = reg->GetIdentified();
            title = ZuFormat("\"%s\" PDU at \"%s\" PCO.", typeIdent ? typeIdent->GetIdText() : "", pco->GetIdText());
            CZuIdentified pcoIdent(*static_cast<const CZuIdentified*>(pco));
            if (pco->GetFlags() & 0x20)
                pcoIdent = CZuIdentified(pco->GetId(), CString(), pco->GetDescription(), pco->GetDocRef());
            CString text = ZuFormatTypeDoc(pcoIdent);
            if (typeIdent) {
                const CString doc = ZuFormatTypeDoc(*typeIdent);
                if (!doc.IsEmpty()) text += "\n\n" + doc;
            }
            return text + kSeeDefinition;
        }
        if (!parent || index < 0) return CString();
        const CZuDTD* parentType = parent->GetDTD();
        const CString memberName = parent->GetSubValName(index, FALSE);
        const CString parentKind = parentType->GetKindName();
        const CZuDTDMembered* membered = parentType->AsMembered();
        const bool extensionPlace = membered && index == membered->GetMbrCount();
        CString phrase, note;
        if (dynamic_cast<const CZuDTDArray*>(parentType)) {
            phrase = ZuFormat("an element #%d", index);
        } else if (dynamic_cast<const CZuDTDUnion*>(parentType)) {
            if (extensionPlace) {
                phrase = "an extension alternative";
                note =
                    ZuFormat("\nExtension can hold the data that is not directly described in the protocol "
                             "specification,\nand therefore cannot be held in any of the regular alternatives of the "
                             "\"%s\".\nE.g., it can be data coming from the newer version of the protocol.",
                             parentKind.GetString());
            } else {
                phrase = "an alternative";
            }
        } else if (dynamic_cast<const CZuDTDAny*>(parentType)) {
            phrase = ZuFormat("an alternative \"%s\"", memberName.GetString());
        } else if (dynamic_cast<const CZuDTDStruct*>(parentType)) {
            if (extensionPlace) {
                phrase = "an extension array";
                note = ZuFormat("\nExtension can hold the data that is not directly described in the protocol "
                                "specification,\nand therefore cannot be held in any of the regular members of the "
                                "\"%s\".\nE.g., it can be data coming from the newer version of the protocol.\nAll "
                                "extensions in \"%s\" are accessible as elements of this \"array\" field.",
                                parentKind.GetString(), parentKind.GetString());
            } else {
                phrase = "a member";
            }
        } else if (parentType->AsFielded()) {
            phrase = ZuFormat("a directly mapped field \"%s\"", memberName.GetString());
        }
        if (membered && !extensionPlace) title = ZuFormat("Field \"%s\".", memberName.GetString());
        CString text = ZuFormat("This field is %s inside a containing \"%s\".%s", phrase.GetString(),
                                parentKind.GetString(), note.GetString());
        if (const CZuIdentified* ident = MemberIdent(parent, index)) {
            const CString doc = ZuFormatTypeDoc(*ident);
            if (!doc.IsEmpty()) text += "\n\n" + doc;
        }
        if (!title.IsEmpty()) text += kSeeDefinition;
        return text;
    }
    if (column != 1) return CString();
    if (IsRootRow(row)) return (m_dwFlags & ZU_WZ_CHANGE_TYPE) ? CString("Click here to change PDU type.") : CString();
    CString text;
    if (!value) {
        if (!parent) return CString();
        text = "This field is currently absent.";
        if (parent->IsSubValConditional(index))
            text += "\nThe condition specified here must be fulfilled for this field to become present.";
    } else if (value->HoldsRawData()) {
        text =
            "This field is overwritten with raw data, which is substituted instead of field's normal encoding.\nEdit "
            "the raw data under this item.";
    } else {
        text = "This is the value of the field.";
        if (value->IsPrimitive())
            text += "\nClick here to edit it.";
        else if (value->GetSubValCount() > 0 && row->firstChild)
            text += "\nSince this is a value of a complex type and thus contains other fields inside, you can click "
                    "here to expand or collapse it.";
        if (GetOverwriteKind(value) != 0)
            text += "\nRed color emphasizes that the value entered here can be overwritten.";
    }
    if (type) text += ConstraintSentence(type);
    return text;
}

CString ZuPDUWizardControlToolTip(UINT id)
{
    switch (id) {
    case 1025: return "PDU's encoding in hexadecimal form";
    case 1026: return "PDU's encoding as text";
    case 1066: return "Decode fields";
    case 1067: return "Insert a zero byte into encoding at the current position";
    case 1068: return "Restore original encoding";
    case 1149: return "Edit PDU's fields";
    case 1150: return "Edit PDU's encoding as a whole";
    case 1151: return "Represent offsets in hexadecimal form";
    case 1152: return "Represent offsets in decimal form";
    case 1153: return "Represent encoding as text for a text-based PCO";
    case 1154: return "Highlight children of the selected item";
    case 1157: return "Show tooltips, like this one";
    default: return CString();
    }
}

CString ZuTypeChooserControlToolTip(UINT id)
{
    switch (id) {
    case 1087: return "PCO (layer) to which the PDU belongs";
    case 1088: return "Particular PDU type within the selected PCO";
    default: return CString();
    }
}
