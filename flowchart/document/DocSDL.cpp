#include "flowchart/document/DocSDL.h"

#include "flowchart/model/ModelArchive.h"
#include "foundation/errors/ArchiveException.h"
#include "foundation/errors/ExceptionEx.h"
#include "platform/File.h"
#include "platform/StringResources.h"

#include <cctype>

namespace {

ZuDocSDLHooks g_hooks;

const ZuStringResource kStrings[] = {
    {ZU_IDS_FAILED_TO_OPEN, "Failed to open document."},
    {ZU_IDS_FAILED_TO_SAVE, "Failed to save document."},
    {ZU_IDS_SAVE_CHANGES, "Save changes to %1?"},
    {ZU_IDS_UNEXPECTED_FORMAT, "Unexpected file format."},
    {ZU_IDS_FILE_NOT_FOUND, "%1\nCannot find this file.\nVerify that the correct path and file name are given."},
    {ZU_IDS_DISK_FULL, "Destination disk drive is full."},
    {ZU_IDS_SHARING, "Unable to read from %1, it is opened by someone else."},
};

CString Resource(UINT id)
{
    static ZuStringTableRegistrar registrar(kStrings);
    const char* s = ZuFindStringResource(id);
    return s ? CString(s) : CString();
}

CString WithPath(UINT id, const CString& q)
{
    CString s = Resource(id);
    s.Replace("%1", q);
    return s;
}

constexpr UINT kMbOk = 0x0;
constexpr UINT kMbOkCancel = 0x1;
constexpr UINT kMbYesNoCancel = 0x3;
constexpr UINT kMbIconError = 0x10;
constexpr UINT kMbIconWarning = 0x30;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;

} // namespace

ZuDocSDLHooks ZuSetDocSDLHooks(const ZuDocSDLHooks& hooks)
{
    ZuDocSDLHooks old = g_hooks;
    g_hooks = hooks;
    return old;
}

CString ZuFormatLoadError(const char* path, const CException* e, const CString& compiledProduct,
                          const CString& compiledVersion, const CString& fileProduct, const CString& fileVersion)
{
    const CString q = "\"" + CString(path ? path : "") + "\"";
    CString d;
    UINT m = ZU_IDS_FAILED_TO_OPEN;
    if (const auto* ze = dynamic_cast<const CZuArchiveException*>(e)) {
        d = ZuGetExceptionText(*ze) + ".";
    } else if (const auto* ae = dynamic_cast<const CArchiveException*>(e)) {
        const int c = ae->m_cause;
        if (c == CArchiveException::endOfFile || c == CArchiveException::badIndex || c == 6 || c == 7)
            m = ZU_IDS_UNEXPECTED_FORMAT;
    } else if (const auto* fe = dynamic_cast<const CFileException*>(e)) {
        CFileException copy(*fe);
        if (copy.m_strFileName.IsEmpty()) copy.m_strFileName = q;
        d = copy.GetErrorMessage().Left(259);
        if (d.IsEmpty()) {
            switch (copy.m_cause) {
            case 2:
            case 3: m = ZU_IDS_FILE_NOT_FOUND; break;
            case 5: m = ZU_IDS_SHARING; break;
            case 13: m = ZU_IDS_DISK_FULL; break;
            default: break;
            }
        }
    } else if (e) {
        d = WithPath(ZU_IDS_FAILED_TO_OPEN, q) + "\n" + ZuGetExceptionText(*e) + ".";
    }
    if (d.IsEmpty()) d = WithPath(m, q);
    CString trimmed = d;
    trimmed.TrimLeft();
    if (trimmed.Left(q.GetLength()) == q) {
        CString rest = trimmed.Mid(q.GetLength());
        rest.TrimLeft();
        if (!rest.IsEmpty()) rest.SetAt(0, static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0]))));
        d = rest;
    }
    CString msg;
    msg.Format("Failed to open %s.\n", q.GetString());
    msg += d;
    const bool compiled = !compiledProduct.IsEmpty() || !compiledVersion.IsEmpty();
    const CString& product = compiled ? compiledProduct : fileProduct;
    const CString& version = compiled ? compiledVersion : fileVersion;
    if (!product.IsEmpty() || !version.IsEmpty())
        msg.AppendFormat("\nThe file was last edited by %s %s.", product.GetString(), version.GetString());
    return msg;
}

CZuDocSDL::CZuDocSDL()
{
    m_SelectionAtDragStart.GetIndexMap();
    m_Selection.GetIndexMap();
}

void CZuDocSDL::DeleteContents()
{
    m_SDL = CZuSDL();
    // The hover feedback names places in the old model's sheets: drop it with them.
    m_HoverLinkSheet = -1;
    m_HoverLinkOffset = -1;
    m_HoverPoint = CZuPoint{-1, -1};
    m_HoverPointSheet = -1;
}

bool CZuDocSDL::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    m_bModified = false;
    if (g_hooks.setProgramKind) g_hooks.setProgramKind(0);
    if (g_hooks.setupProtocols) g_hooks.setupProtocols();
    m_SDL = CZuSDL();
    return true;
}

bool CZuDocSDL::OnOpenDocument(const char* path)
{
    if (g_hooks.setupProtocols) g_hooks.setupProtocols();
    m_FileVersion.Empty();
    m_FileProduct.Empty();
    try {
        CFile file(path, CFile::modeRead);
        DeleteContents();
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
        ar.Close();
    } catch (const CException& e) {
        DeleteContents();
        ReportSaveLoadException(path, &e, false, ZU_IDS_FAILED_TO_OPEN);
        return false;
    }
    m_strPathName = path;
    m_bModified = false;
    if (g_hooks.setProgramKind) g_hooks.setProgramKind(0);
    return true;
}

bool CZuDocSDL::OnSaveDocument(const char* path)
{
    m_SDL.m_Compiled.strText1 = g_hooks.productName ? g_hooks.productName() : CString("Marlowin");
    m_SDL.m_Compiled.strText2 = g_hooks.productVersion ? g_hooks.productVersion() : CString();
    try {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        Serialize(ar);
        ar.Close();
        file.Close();
    } catch (const CException& e) {
        ReportSaveLoadException(path, &e, true, ZU_IDS_FAILED_TO_SAVE);
        return false;
    }
    m_strPathName = path;
    m_bModified = false;
    if (g_hooks.hasSheetView && g_hooks.hasSheetView() && g_hooks.markSaved) g_hooks.markSaved();
    return true;
}

bool CZuDocSDL::DoFileSave()
{
    if (g_hooks.saveDocument) return g_hooks.saveDocument();
    if (m_strPathName.IsEmpty()) return false;
    return OnSaveDocument(m_strPathName);
}

bool CZuDocSDL::SaveModified()
{
    if (g_hooks.isScriptRunning && g_hooks.isScriptRunning()) {
        if (ZuMessageBox("This action will stop script execution!", kMbOkCancel | kMbIconWarning, kIdOk) != kIdOk)
            return false;
        if (g_hooks.stopScript) g_hooks.stopScript();
    }
    if (!m_bModified) return true;
    CString title = m_strPathName.IsEmpty() ? CString("Untitled") : m_strPathName;
    CString q = Resource(ZU_IDS_SAVE_CHANGES);
    q.Replace("%1", title);
    const int answer = ZuMessageBox(q, kMbYesNoCancel, kIdCancel);
    if (answer == kIdCancel) return false;
    if (answer == kIdYes) return DoFileSave();
    return true;
}

void CZuDocSDL::Serialize(CArchive& ar)
{
    const auto fn = ZuGetSDLFileHooks().serializeModel;
    if (!fn) AfxThrowNotSupportedException();
    try {
        fn(ar, m_SDL);
    } catch (const CException&) {
        if (ar.IsLoading()) {
            m_FileProduct = m_SDL.m_Compiled.strText1;
            m_FileVersion = m_SDL.m_Compiled.strText2;
        }
        throw;
    }
}

void CZuDocSDL::ReportSaveLoadException(const char* path, const CException* e, bool saving, UINT defaultId)
{
    if (saving) {
        CString text = e ? e->GetErrorMessage() : CString();
        if (text.IsEmpty()) text = Resource(defaultId);
        ZuMessageBox(text, kMbOk | kMbIconError, kIdOk);
        return;
    }
    const CString msg =
        ZuFormatLoadError(path, e, m_SDL.m_Compiled.strText1, m_SDL.m_Compiled.strText2, m_FileProduct, m_FileVersion);
    ZuMessageBox(msg, kMbOk | kMbIconError, kIdOk);
}

void CZuDocSDL::SetModifiedFlag(bool modified)
{
    m_bModified = modified;
    if (g_hooks.hasSheetView && g_hooks.hasSheetView() && g_hooks.sheetViewVisible && g_hooks.sheetViewVisible() &&
        g_hooks.updateFrameTitle)
        g_hooks.updateFrameTitle();
}

void CZuDocSDL::OnIdle()
{
    if (g_hooks.hasSheetView && g_hooks.hasSheetView() && g_hooks.idleUpdate) g_hooks.idleUpdate();
}

CZuSDLCell* CZuDocSDL::GetSelectedCell() const
{
    if (m_Selection.GetSize() == 0) return nullptr;
    return m_SDL.m_Nodes.m_Cells.GetByTID(m_Selection[0]);
}

int32_t CZuDocSDL::CountSelectedIn(const CZuSDLSheet& sheet) const
{
    int32_t n = 0;
    for (int32_t i = 0; i < m_Selection.GetSize(); ++i)
        if (sheet.m_CellsOnSheet.FindByTID(m_Selection[i]) >= 0) ++n;
    return n;
}

int32_t CZuDocSDL::GetSelectionType() const
{
    if (m_Selection.GetSize() == 0) return -1;
    int32_t type = -1;
    for (int32_t i = 0; i < m_Selection.GetSize(); ++i) {
        const CZuSDLCell* c = m_SDL.m_Nodes.m_Cells.GetByTID(m_Selection[i]);
        if (!c) continue;
        if (type == -1)
            type = c->m_Type;
        else if (type != c->m_Type)
            return 0;
    }
    return type;
}

void CZuDocSDL::TrackLinkHover(int32_t sheet, int32_t col, int32_t row, int32_t which)
{
    const int32_t sheets = static_cast<int32_t>(m_SDL.m_Sheets.GetSize());
    if (m_HoverLinkSheet >= 0 && m_HoverLinkSheet < sheets && m_HoverLinkOffset >= 0 &&
        static_cast<size_t>(m_HoverLinkOffset) < CZuSDLSheet::kLinkMapSize)
        m_SDL.m_Sheets[m_HoverLinkSheet].m_LinkMap[static_cast<size_t>(m_HoverLinkOffset)] &= static_cast<BYTE>(~4);
    m_HoverLinkSheet = -1;
    m_HoverLinkOffset = -1;
    if (sheet < 0 || sheet >= sheets || col < 0 || col >= CZuSDLSheet::kCols || row < 0 || row >= CZuSDLSheet::kRows ||
        which < 0 || which > 1)
        return;
    BYTE& b = m_SDL.m_Sheets[sheet].LinkAt(col, row, which);
    if (!(b & 3)) return;
    b |= 4;
    m_HoverLinkSheet = sheet;
    m_HoverLinkOffset = (col * CZuSDLSheet::kRows + row) * 2 + which;
}
