#include "flowchart/compile/Includes.h"

#include "operations/names/ScriptPaths.h"

#include "flowchart/model/ModelArchive.h"
#include "foundation/errors/ExceptionEx.h"
#include "foundation/system/FileHelpers.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>

namespace {

constexpr const char* kDisabledNote =
    ".\nDue to unsuccessful preprocessing, all assignments and operations involving variables defined in failed "
    "include(s) may become disabled!";

// Include nesting deeper than this is reported as an error instead of recursing on.
constexpr size_t kMaxIncludeDepth = 256;

// A failure of one resolution step: the message and the file it lies in.
struct PreprocFailure
{
    CString message;
    CString file;
};

bool IsWindowsOnlyPath(const CString& s)
{
    return (s.GetLength() >= 2 && s[1] == ':') || (s.GetLength() >= 2 && s[0] == '\\' && s[1] == '\\');
}

bool TryAt(const CString& dir, const CString& name, bool mustExist, CString& out)
{
    CString full = name;
    if (!ZuMakeFullPath(dir, full)) return false;
    if (mustExist && !ZuFileExists(full)) return false;
    out = full;
    return true;
}

} // namespace

int32_t ResolveScriptPath(CString& path, const char* referrer, const CArrayEx<CString>& dirs, int32_t* foundNext,
                          bool mustExist)
{
    if (foundNext) *foundNext = 0;
    const CString cleaned = ZuCleanPathText(path);
    path = cleaned;
    if (IsWindowsOnlyPath(cleaned)) return 0;
    CString name = cleaned;
    name.Replace("\\", "/");
    if (name.IsEmpty()) return 0;
    if (name[0] == '/') {
        if (mustExist && !ZuFileExists(name)) return 0;
        path = name;
        return 1;
    }
    CString out;
    if (TryAt(ZuGetFileDir(referrer ? referrer : ""), name, mustExist, out)) {
        path = out;
        if (foundNext) *foundNext = 1;
        return 1;
    }
    for (const CString& dir : dirs) {
        CString d = dir;
        d.Replace("\\", "/");
        if (TryAt(d, name, mustExist, out)) {
            path = out;
            return 1;
        }
    }
    return 0;
}

std::string ZuFileIdentity(const char* path)
{
    struct stat st;
    if (path && stat(path, &st) == 0) {
        char id[48];
        std::snprintf(id, sizeof id, "#%llu:%llu", static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        return id;
    }
    return std::string(path ? path : "");
}

namespace {

int32_t Preprocess(const CArrayEx<CString>& includes, const CArrayEx<CZuTextInclude>& textIncludes,
                   const CZuEngineRecords::CUDVars& vars, const CZuTIDArray<CZuSDLNodeProcStart>& procs,
                   const CString& path, const ZuIncludeContext& ctx, CZuSDLVars& defs, CZuArrayIndirect<CZuSDL>& loaded,
                   std::vector<std::string>& already, const std::vector<std::string>& chain, const CString& tableName,
                   const CZuSDL* model)
{
    const bool top = chain.empty();
    const CString ownFile = top ? CString() : path;
    const int32_t fileIndex = static_cast<int32_t>(defs.m_IncPaths.GetSize()) - 1;
    const CString tableDir = ZuGetFileDir(tableName, true);

    // Variables.
    int32_t counted = 0;
    for (int32_t i = 0; i < vars.GetCount(); ++i) {
        const CZuEngineRecords::CUDVar& v = vars.GetAt(i);
        if (top) {
            defs.m_AllVars.Add(v);
            ++counted;
            continue;
        }
        const int32_t at = defs.m_AllVars.Find(v.GetName());
        if (at >= 0) {
            CZuEngineRecords::CUDVar& first = defs.m_AllVars.GetAt(at);
            if (!first.IsSameDefinition(v)) {
                CString msg;
                msg.Format("include \"%s\" redefines variable \"%s\" which was first defined with different properties",
                           tableName.GetString(), v.GetName().GetString());
                const int32_t src = first.m_defSrc.m_nValue;
                if (src >= 0 && src < defs.m_IncPaths.GetSize())
                    msg.AppendFormat(" by include \"%s\"", defs.m_IncPaths[src].GetString());
                throw PreprocFailure{msg, ownFile};
            }
            first.m_defSrcs.Add(CZuSDLDefSrc(fileIndex));
            first.m_indices.Add(v.m_nOrigin);
        } else {
            CZuEngineRecords::CUDVar copy(v);
            copy.m_defSrc = CZuSDLDefSrc(fileIndex);
            defs.m_AllVars.Add(copy);
            ++counted;
        }
    }

    // Text includes.
    if (textIncludes.GetSize() > 0) {
        CZuEngineRecords::CTextIncludesGroupCompiled g;
        g.m_nValue = -1;
        g.m_nValue2 = -1 + counted;
        defs.m_TextIncludeGroups.Add(g);
    }

    // Procedures.
    if (top) {
        defs.m_IncProcStarts.Copy(procs);
        for (int32_t i = 0; i < defs.m_IncProcStarts.GetSize(); ++i)
            defs.m_IncProcStarts[i]->m_LocalRefCount = 0;
    } else {
        for (int32_t i = 0; i < procs.GetSize(); ++i) {
            const CZuSDLNodeProcStart& p = *procs[i];
            for (int32_t j = 0; j < defs.m_IncProcStarts.GetSize(); ++j) {
                const CZuSDLNodeProcStart& q = *defs.m_IncProcStarts[j];
                if (q.m_Name != p.m_Name) continue;
                CString msg;
                msg.Format("include \"%s\" redefines procedure \"%s\"", tableName.GetString(), p.m_Name.GetString());
                const int32_t src = q.m_DefSrc.m_nValue;
                if (src >= 0 && src < defs.m_IncPaths.GetSize())
                    msg.AppendFormat(" already defined by include \"%s\"", defs.m_IncPaths[src].GetString());
                throw PreprocFailure{msg, ownFile};
            }
            CTID tid;
            tid.Generate();
            CZuSDLNodeProcStart* added = defs.m_IncProcStarts.AddCopy(tid, p);
            added->m_DefSrc = CZuSDLDefSrc(fileIndex);
            const auto countRefs = ZuGetSDLFileHooks().countRefs;
            added->m_LocalRefCount = (countRefs && model) ? countRefs(model->m_Nodes, p) : 0;
        }
    }

    // Includes.
    std::vector<std::string> newChain = chain;
    newChain.push_back(ZuFileIdentity(path));
    int32_t result = 1;
    for (const CString& entry : includes) {
        CString resolved = entry;
        int32_t next = 0;
        if (!ResolveScriptPath(resolved, path, ctx.includeDirs, &next, true)) {
            CString dirs;
            for (int64_t d = 0; d < ctx.includeDirs.GetSize(); ++d) {
                if (d > 0) dirs += " or ";
                dirs += "\"" + ctx.includeDirs[d] + "\"";
            }
            CString msg;
            msg.Format("invalid path \"%s\" specified in QDL Includes; path shall be either absolute or relative to "
                       "script's own directory or %s directory",
                       entry.GetString(), dirs.GetString());
            throw PreprocFailure{msg, ownFile};
        }
        const std::string id = ZuFileIdentity(resolved);
        for (const std::string& c : newChain)
            if (c == id) {
                CString msg;
                msg.Format("circular including via \"%s\" - file directly or indirectly includes itself",
                           entry.GetString());
                throw PreprocFailure{msg, ownFile};
            }
        bool seen = false;
        for (const std::string& a : already)
            seen = seen || a == id;
        if (seen) continue;
        if (newChain.size() >= kMaxIncludeDepth) {
            CString msg;
            msg.Format("include \"%s\" is nested too deeply", entry.GetString());
            throw PreprocFailure{msg, ownFile};
        }
        already.push_back(id);
        auto doc = std::make_unique<CZuSDL>();
        try {
            const auto load = ZuGetSDLFileHooks().loadFlowchartFile;
            if (!load) AfxThrowNotSupportedException();
            load(resolved, *doc);
        } catch (const CException& e) {
            throw PreprocFailure{ZuGetExceptionText(e), ownFile};
        }
        CZuSDL* docPtr = loaded.Add(std::move(doc));
        CString incTable = next ? tableDir + entry : entry;
        defs.m_IncPaths.Add(incTable);
        const int32_t r =
            Preprocess(docPtr->m_Nodes.m_Includes, docPtr->m_Nodes.m_TextIncludes, docPtr->m_Nodes.m_UDVars,
                       docPtr->m_Nodes.m_ProcStarts, resolved, ctx, defs, loaded, already, newChain, incTable, docPtr);
        result = result && r;
    }
    return result;
}

} // namespace

int32_t ZuPreprocessIncludes(const CArrayEx<CString>& includes, const CArrayEx<CZuTextInclude>& textIncludes,
                             const CZuEngineRecords::CUDVars& vars, const CZuTIDArray<CZuSDLNodeProcStart>& procs,
                             const CString& path, const ZuIncludeContext& ctx, CZuSDLVars& defs,
                             CZuArrayIndirect<CZuSDL>& loaded, std::vector<std::string>* alreadyIncluded,
                             const std::vector<std::string>& chain, const CString& tableName, const CZuSDL* model)
{
    const bool top = chain.empty();
    std::map<CString, int32_t> remembered;
    std::vector<std::string> fresh;
    std::vector<std::string>& already = (top || !alreadyIncluded) ? fresh : *alreadyIncluded;
    if (top) {
        for (int32_t i = 0; i < defs.m_IncProcStarts.GetSize(); ++i) {
            const CZuSDLNodeProcStart& p = *defs.m_IncProcStarts[i];
            remembered[p.m_Name] = p.m_RefCount - p.m_LocalRefCount;
        }
        defs.RemoveAll();
        loaded.RemoveAll();
    }
    int32_t result = 0;
    try {
        result =
            Preprocess(includes, textIncludes, vars, procs, path, ctx, defs, loaded, already, chain, tableName, model);
    } catch (const PreprocFailure& f) {
        CString msg = f.message;
        while (!msg.IsEmpty() && (msg.Right(1) == "\n" || msg.Right(1) == "." || msg.Right(1) == "\r"))
            msg = msg.Left(msg.GetLength() - 1);
        ZuReportError(ctx.log, ctx.logData, CZuFormatted(msg + kDisabledNote), nullptr, -1, 0, f.file, -1, -1, -1);
        result = 0;
    }
    if (top) {
        for (int32_t i = 0; i < defs.m_IncProcStarts.GetSize(); ++i) {
            CZuSDLNodeProcStart& p = *defs.m_IncProcStarts[i];
            const auto it = remembered.find(p.m_Name);
            p.m_RefCount = (it == remembered.end() ? 0 : it->second) + p.m_LocalRefCount;
        }
    }
    return result;
}

int32_t ZuPreprocessIncludes(CZuSDL& model, const CString& path, const ZuIncludeContext& ctx)
{
    return ZuPreprocessIncludes(model.m_Nodes.m_Includes, model.m_Nodes.m_TextIncludes, model.m_Nodes.m_UDVars,
                                model.m_Nodes.m_ProcStarts, path, ctx, model.m_IncludeDefs, model.m_IncludedSDLs,
                                nullptr, {}, CString(), nullptr);
}
