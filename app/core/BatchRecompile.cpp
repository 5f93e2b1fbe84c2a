#include "app/core/BatchRecompile.h"

#include "app/core/ProductInfo.h"
#include "app/core/RunDriver.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/system/FileHelpers.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool IsFlowchartPath(const CString& path)
{
    return path.GetLength() >= 4 && path.Right(4).CompareNoCase(".qdl") == 0;
}

CZuFindLine Line(const CString& text, int32_t type, int32_t number, const CString& file)
{
    CZuFindLine l;
    l.text = text;
    l.type = type;
    l.number = number;
    l.file = file;
    return l;
}

CString ExceptionReason(const CException& e)
{
    CString reason = ZuGetExceptionText(e);
    return reason.IsEmpty() ? CString("unknown error") : reason;
}

} // namespace

CArrayEx<CString> ZuListFilesToRecompile(const CString& folder)
{
    CArrayEx<CString> list;
    ZuFindFiles(ZuFolderWithoutSeparators(folder), list, "", true);
    return list;
}

bool ZuWriteFlowchartReplacing(CZuSDL& model, const CString& path, CString& reason)
{
    const int slash = path.ReverseFind('/');
    const std::string dir = slash >= 0 ? std::string(path.Left(slash + 1).GetString()) : std::string("./");
    const std::string base = slash >= 0 ? std::string(path.Mid(slash + 1).GetString()) : std::string(path.GetString());
    std::string temp = dir + "." + base + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    close(fd);
    // The new file takes the permissions of the one it replaces.
    struct stat st;
    const bool hadFile = stat(path, &st) == 0;
    if (hadFile) chmod(temp.c_str(), st.st_mode & 07777);
    // A file the user may not write is not replaced behind the user's back.
    if (hadFile && ((st.st_mode & 0222) == 0 || access(path, W_OK) != 0)) {
        reason = std::strerror(EACCES);
        unlink(temp.c_str());
        return false;
    }
    try {
        CFile file(temp.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store, 4096);
        model.Serialize(ar);
        ar.Close();
        file.Flush();
        if (fsync(file.GetHandle()) != 0) throw CFileException(CFileException::genericException, errno, temp.c_str());
        file.Close();
    } catch (const CException& e) {
        reason = ExceptionReason(e);
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), path) != 0) {
        reason = std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

CZuRecompileResult ZuRecompileFiles(const CArrayEx<CString>& paths, CZuRunDriver& driver, IZuRunEngine& engine,
                                    IZuFindOutput& output)
{
    CZuRecompileResult r;
    driver.SetRunState(1);
    output.StartSession(driver.GetDocument() ? driver.GetIncludeFolders().documentPath : CString());
    output.ShowBar();
    engine.ResetEventCounter();
    for (const CString& path : paths) {
        if (CZuRunDriver::EnginePollProc(&driver, 0x82, nullptr) == 2) {
            r.stopped = true;
            break;
        }
        if (!IsFlowchartPath(path)) continue;
        ++r.processed;
        const int32_t number = SetEventCounter(0) + 1;
        SetEventCounter(number);
        CString text;
        text.Format("Recompiling '%s'...", path.GetString());
        output.AddLine(Line(text, 0, number, path));

        CZuSDL model;
        try {
            ZuLoadSDLFile(path, model);
        } catch (const CException& e) {
            text.Format("cannot read file \"%s\", %s", path.GetString(),
                        ZuReasonOnOneLine(ExceptionReason(e)).GetString());
            output.AddLine(ZuFileErrorLine(text, path));
            r.allWell = false;
            continue;
        } catch (const std::bad_alloc&) {
            text.Format("cannot read file \"%s\", %s", path.GetString(), "out of memory");
            output.AddLine(ZuFileErrorLine(text, path));
            r.allWell = false;
            continue;
        }
        int32_t changed = 0;
        int32_t ok = 0;
        try {
            ok = engine.Compile(model, path, driver.m_aIncludeDirs, &CZuRunDriver::EngineEventProc,
                                &CZuRunDriver::EnginePollProc, &driver, changed);
        } catch (const CException&) {
            ok = 0;
        }
        if (!ok) {
            text.Format("failed to compile file \"%s\"", path.GetString());
            output.AddLine(ZuFileErrorLine(text, path));
            r.allWell = false;
            continue;
        }
        CString result = "unchanged";
        if (changed) {
            model.m_Compiled.strText1 = ZuGetProductInfo().productName;
            model.m_Compiled.strText2 = ZuGetVersionInfo().GetText();
            CString reason;
            if (!ZuWriteFlowchartReplacing(model, path, reason)) {
                text.Format("cannot write file \"%s\", %s", path.GetString(), ZuReasonOnOneLine(reason).GetString());
                output.AddLine(ZuFileErrorLine(text, path));
                r.allWell = false;
                continue;
            }
            ++r.rewritten;
            result = "recompiled (or compiled part otherwise binary changed), file rewritten";
        }
        output.AddLine(Line(result, 0, number, path));
    }
    output.AddLine(Line("--------------------", 0, -1, CString()));
    CString summary;
    if (r.allWell)
        summary.Format("%d files successfully processed, %d files rewritten", r.processed, r.rewritten);
    else
        summary.Format("Attempted to recompile %d files, %d files successfully rewritten. Error(s) encountered",
                       r.processed, r.rewritten);
    output.AddLine(Line(summary, r.allWell ? 1 : 0, -1, CString()));
    driver.SetRunState(3);
    return r;
}
