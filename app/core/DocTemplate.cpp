#include "app/core/DocTemplate.h"

#include "engine/records/UserVariables.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "foundation/errors/ExceptionEx.h"
#include "platform/Exceptions.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
bool g_firstFrameUpdatePending = true;

// The path's extension with its dot, from the last "." of its last name; empty without one.
CString ExtensionOf(const char* path)
{
    const CString p = path ? path : "";
    const int slash = p.ReverseFind('/');
    const int dot = p.ReverseFind('.');
    return dot > slash ? p.Mid(dot) : CString();
}
} // namespace

CString ZuFlowchartFilterName()
{
    CString s;
    s.Format("%s (%s)", (CString(kZuFlowchartKindName) + "s").GetString(),
             (CString("*") + kZuFlowchartExt).GetString());
    return s;
}

int32_t ZuRefineFlowchartMatch(int32_t baseAnswer, const char* path)
{
    if (baseAnswer != kZuMatchForeign) return baseAnswer;
    CString ext = ExtensionOf(path);
    ext.MakeLower();
    return IsQdlExtension(ext) ? kZuMatchForeign : kZuMatchNo;
}

bool ZuNeedsFlowchartLoadCheck(bool frameExists, const char* path, bool makeVisible)
{
    return frameExists && path && *path && makeVisible;
}

bool ZuCheckFlowchartLoad(const char* path, CString& message)
{
    CString text;
    try {
        CZuSDL model;
        ZuLoadSDLFile(path, model);
        return true;
    } catch (const CException& e) {
        text = ZuGetExceptionText(e);
    } catch (const std::bad_alloc&) {
        text = "Out of memory";
    }
    if (text.IsEmpty())
        message.Format("Cannot open \"%s\", file corrupted or missing.", path);
    else
        message = text + ".";
    return false;
}

int32_t ZuPickNewDocumentTemplate(int32_t languageKind, const std::vector<bool>& isFlowchartTemplate)
{
    for (size_t i = 0; i < isFlowchartTemplate.size(); ++i)
        if (isFlowchartTemplate[i] == (languageKind == 0)) return static_cast<int32_t>(i);
    return -1;
}

void ZuOnDocumentShown(const CZuDocumentShownServices& s, bool flowchartKind, bool saveAfterLoad)
{
    if (s.objectBrowserEmpty && s.fillObjectBrowser && s.objectBrowserEmpty()) s.fillObjectBrowser();
    if (s.showPaletteBar) s.showPaletteBar(flowchartKind);
    if (flowchartKind && s.importClipboardSequence) s.importClipboardSequence();
    if (saveAfterLoad && s.saveDocument) s.saveDocument();
    if (g_firstFrameUpdatePending) {
        if (s.setOutputLayout) s.setOutputLayout(flowchartKind);
        g_firstFrameUpdatePending = false;
    }
}

bool ZuIsFirstFrameUpdatePending()
{
    return g_firstFrameUpdatePending;
}

void ZuSetFirstFrameUpdatePending(bool pending)
{
    g_firstFrameUpdatePending = pending;
}

bool ZuIsReadOnlyFile(const char* path)
{
    struct stat st
    {
    };
    if (!path || !*path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The permission bits count also for a user whom the system lets write anyway.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::access(path, W_OK) != 0;
}

bool ZuSaveDocument(const CString& path, const CZuSaveServices& s)
{
    const bool hadPath = !path.IsEmpty();
    const CString target = hadPath && ZuIsReadOnlyFile(path) ? CString() : path;
    const bool ok = s.frameworkSave && s.frameworkSave(target);
    if (ok && !hadPath && s.setScriptPath && s.documentPath) s.setScriptPath(s.documentPath());
    return ok;
}
