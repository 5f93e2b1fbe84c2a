#include "engine/run/DisplayTexts.h"

#include "foundation/time/HresTime.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/send/SendPDUTree.h"

#include <cstring>
#include <vector>

CString ZuColumnLetters(int32_t column)
{
    CString out;
    if (column >= 0 && column < 26) {
        out += static_cast<char>('A' + column);
    } else {
        out += static_cast<char>(64 + column / 26);
        out += static_cast<char>(65 + column % 26);
    }
    return out;
}

CString CZuSDLCellCoords::Format() const
{
    if (IsNull()) return CString();
    return ZuFormat("S%d:%s-%02d", nSheet + 1, ZuColumnLetters(nCol).GetString(), nRow + 1);
}

namespace {

// A decimal number above 0 at p; advances p.
bool ReadPositive(const char*& p, int32_t& out)
{
    if (*p < '0' || *p > '9') return false;
    int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        if (n > INT32_MAX) return false;
    }
    if (n < 1) return false;
    out = static_cast<int32_t>(n);
    return true;
}

} // namespace

int32_t CZuSDLCellCoords::Parse(const char* text)
{
    if (!text || *text != 'S') return 0;
    const char* p = text + 1;
    int32_t sheet = 0, row = 0;
    if (!ReadPositive(p, sheet) || *p != ':') return 0;
    const char* letters = ++p;
    while (*p >= 'A' && *p <= 'Z')
        ++p;
    const CString name(letters, static_cast<int>(p - letters));
    if (*p != '-') return 0;
    ++p;
    if (!ReadPositive(p, row) || *p) return 0;
    int32_t column = -1;
    for (int32_t c = 0; c < 100 && column < 0; ++c)
        if (ZuColumnLetters(c) == name) column = c;
    if (column < 0) return 0;
    nSheet = sheet - 1;
    nCol = column;
    nRow = row - 1;
    return 1;
}

int32_t CZuSDLCellCoords::Compare(const CZuSDLCellCoords& o) const
{
    for (const auto& [a, b] : {std::pair{nSheet, o.nSheet}, std::pair{nCol, o.nCol}, std::pair{nRow, o.nRow}})
        if (a != b) return a < b ? -1 : 1;
    return 0;
}

CString CZuEngineRecords::CEvent::FormatPrefix() const
{
    if (m_pos.IsNull() && (!m_bHasPos || m_nKind == 15)) return CString();
    CString out;
    if (m_nSeqNo != -1) out.AppendFormat("%05d ", m_nSeqNo);
    const hres_time t{m_nTimeSec, m_nTimeNsec};
    if (!t.is_invalid()) {
        const CString clock = hres_time::to_clock_text(t, false, 2);
        if (!clock.IsEmpty()) out += clock + " ";
    }
    if (m_pos.nIdx1 == -1)
        out += "          ";
    else
        out.AppendFormat("%9s ", ZuFormat("[%d]", m_pos.nIdx1).GetString());
    if (!m_strSource.IsEmpty()) out.AppendFormat("[%s] ", m_strSource.GetString());
    out.AppendFormat("%9s: ", m_pos.coords.Format().GetString());
    return out;
}

CString ZuGetSourceFileName(int32_t index, const CArrayEx<CString>& files)
{
    if (index == -1) return CString();
    if (index < 0 || index >= files.GetSize()) return CString("???");
    return files[index];
}

CString ZuFormatDefSource(int32_t fileIndex, int32_t textIncludeIndex,
                          const CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& groups,
                          const CArrayEx<CString>& files)
{
    if (fileIndex == -1 && textIncludeIndex == -1) return CString("This file");
    CString out = ZuGetSourceFileName(fileIndex, files);
    if (textIncludeIndex == -1) return out;
    if (!out.IsEmpty()) out += " / ";
    // The text includes of all groups, in order.
    CArrayEx<const CZuTextInclude*> all;
    for (const auto& group : groups)
        for (const CZuTextInclude& inc : group.m_includes)
            all.Add(&inc);
    if (textIncludeIndex < 0 || textIncludeIndex >= all.GetSize()) return out + "???";
    const CZuTextInclude& own = *all[textIncludeIndex];
    out += own.strFile;
    for (const CZuTextInclude* other : all)
        if (other != &own && other->strFile == own.strFile && other->strParser != own.strParser) {
            out.AppendFormat(" (%s)", own.strParser.GetString());
            break;
        }
    return out;
}

CString ZuFormatDefSources(const CZuEngineRecords::CUDVar& var,
                           const CArrayEx<CZuEngineRecords::CTextIncludesGroupCompiled>& groups,
                           const CArrayEx<CString>& files)
{
    CString out = ZuFormatDefSource(var.m_defSrc.m_nValue, var.m_nOrigin, groups, files);
    for (int64_t i = 0; i < var.m_defSrcs.GetSize(); ++i) {
        const int32_t origin = i < var.m_indices.GetSize() ? var.m_indices[i] : -1;
        const CString one = ZuFormatDefSource(var.m_defSrcs[i].m_nValue, origin, groups, files);
        if (!out.IsEmpty() && !one.IsEmpty()) out += ", ";
        out += one;
    }
    return out;
}

CString ZuFormatArgPiece(DWORD flags, const CString& text, bool optional, bool notFirst, bool last)
{
    CString piece = text;
    if (!(flags & 0x10) && optional) {
        if (notFirst && last) return " [, " + text + "]";
        piece = "[" + text + "]";
    }
    return notFirst ? ", " + piece : piece;
}

CString ZuFormatRepeatedArgs(DWORD flags, const CArrayEx<CString>& names, int32_t depth)
{
    if (depth >= 3) return CString("...");
    CString out;
    for (int64_t i = 0; i < names.GetSize(); ++i) {
        if (i) out += ", ";
        out.AppendFormat("%s%d", names[i].GetString(), depth);
    }
    const CString rest = ZuFormatRepeatedArgs(flags, names, depth + 1);
    if (flags & 0x10)
        out += ", " + rest;
    else
        out += " [, " + rest + "]";
    return out;
}

CString ZuFormatFunctionArgs(const CZuFunRegistry::CRegisteredFun& fun, DWORD flags)
{
    const int32_t count = fun.GetArgCount();
    std::vector<bool> taken(static_cast<size_t>(count), false);
    // The pieces in order; a repeatable argument takes along the later repeatable ones with the
    // same optional setting.
    struct CPiece
    {
        CString text;
        bool optional;
    };
    std::vector<CPiece> pieces;
    for (int32_t i = 0; i < count; ++i) {
        if (taken[static_cast<size_t>(i)]) continue;
        const DWORD type = fun.GetArg(i).GetTypeWord();
        const bool optional = (type & CZuFunRegistry::argOptional) != 0;
        if (type & CZuFunRegistry::argRepeatable) {
            CArrayEx<CString> names;
            for (int32_t j = i; j < count; ++j) {
                const DWORD t = fun.GetArg(j).GetTypeWord();
                if (taken[static_cast<size_t>(j)] || !(t & CZuFunRegistry::argRepeatable) ||
                    ((t & CZuFunRegistry::argOptional) != 0) != optional)
                    continue;
                taken[static_cast<size_t>(j)] = true;
                names.Add(CString(fun.GetArg(j).GetIdText()));
            }
            pieces.push_back({ZuFormatRepeatedArgs(flags, names, 1), optional});
        } else {
            pieces.push_back({CString(fun.GetArg(i).GetIdText()), optional});
        }
    }
    CString out;
    for (size_t k = 0; k < pieces.size(); ++k)
        out += ZuFormatArgPiece(flags, pieces[k].text, pieces[k].optional, k > 0, k + 1 == pieces.size());
    return out;
}

CZuFormatted ZuFormatPDUNode(const CZuPDUNode* node, CString* displayName, const CZuPCO::CRegisteredType* regType)
{
    CZuFormatted out;
    const CZuDV* pdu = node ? node->GetValue() : nullptr;
    if (!pdu) {
        if (displayName) displayName->Empty();
        return out;
    }
    if (!regType)
        if (CZuDataTypeRegistry* reg = ZuGetCurrentRegistry()) regType = reg->FindRegisteredType(pdu->GetDTD());
    const CString name = regType ? regType->GetQualifiedName() : pdu->GetDTD()->GetKindName();
    pdu->ToFormattedLine(out, 0, name.GetString());
    if (displayName) *displayName = name + FormatSameTypeSuffix(GetSameTypePDUIndex(node));
    return out;
}
