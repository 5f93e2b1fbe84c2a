// Script paths and the include resolution: a flowchart's "QDL Includes" are resolved, loaded and
// merged into its definitions (variables, procedures, text-include groups, source files).
#pragma once

#include "engine/core/Engine.h"
#include "flowchart/model/SDL.h"

#include <string>
#include <vector>

// Resolves a script path named in a file: the text is cleaned (blanks and quotes around it, "\\"
// made "/"); a drive-letter or UNC path is not resolvable here (answer 0); an absolute path is
// taken when the file exists (or must-exist is off); a relative one is tried next to the referring
// file (foundNext set to 1), then in each directory in order. Answers 1 with the path resolved,
// else 0 with the cleaned text.
int32_t ResolveScriptPath(CString& path, const char* referrer, const CArrayEx<CString>& dirs, int32_t* foundNext,
                          bool mustExist);

// The identity of a file for duplicate and cycle checks: two paths name the same file when they
// resolve to the same file on disk (symbolic links and "..") ; a path that does not exist stands
// for itself.
std::string ZuFileIdentity(const char* path);

// The shared state of one resolution.
struct ZuIncludeContext
{
    CArrayEx<CString> includeDirs;
    CZuEngine::CEventCallback log = nullptr;
    void* logData = nullptr;
    CZuEngine::CPollCallback poll = nullptr;
    void* pollData = nullptr;
};

// Processes one document (the main flowchart when chain is empty): answers 1 when it and
// everything it includes were resolved, 0 when one error event was emitted.
int32_t ZuPreprocessIncludes(const CArrayEx<CString>& includes, const CArrayEx<CZuTextInclude>& textIncludes,
                             const CZuEngineRecords::CUDVars& vars, const CZuTIDArray<CZuSDLNodeProcStart>& procs,
                             const CString& path, const ZuIncludeContext& ctx, CZuSDLVars& defs,
                             CZuArrayIndirect<CZuSDL>& loaded, std::vector<std::string>* alreadyIncluded,
                             const std::vector<std::string>& chain, const CString& tableName, const CZuSDL* model);

// The whole resolution for a model: its own includes, variables and procedures, into its
// m_IncludeDefs and m_IncludedSDLs.
int32_t ZuPreprocessIncludes(CZuSDL& model, const CString& path, const ZuIncludeContext& ctx);
