// Include names as flowcharts store them, over arbitrary text: the input is cut at NUL octets
// into a name, the document's file name (without "\\") and up to three include directories, all below a private
// folder that holds a file for the name's last component beside the document and in the first
// directory. Resolving a stored name never crashes: it gives the name itself (absolute, drive
// letter or UNC names, and names found nowhere that cannot be placed), or a path below the
// document's folder or one of the directories. Shortening a path for storing gives a tail of the
// path, and a path beside the document, shortened and resolved again, is the same path.
#include "app/core/IncludePaths.h"
#include "fuzz/FuzzInputFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

const std::string& Folder()
{
    static const std::string s_folder = [] {
        static const fuzzing::CFuzzFolder s_dir("incl");
        const std::string& dir = s_dir.Path();
        ::mkdir((dir + "/doc").c_str(), 0700);
        ::mkdir((dir + "/inc").c_str(), 0700);
        return dir;
    }();
    return s_folder;
}

bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// A text for a path component: no "/" and no NUL, at most 40 characters.
std::string Component(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (c != '/' && out.size() < 40) out += c;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    std::vector<std::string> parts = fuzzing::WordsAtNul(data, size);
    parts.resize(std::max<size_t>(parts.size(), 2));
    const std::string& root = Folder();
    const std::string name = parts[0];
    CZuIncludeFolders folders;
    // The document's own name comes from the file system, not from a file: it holds no "\\" (the
    // path helpers split at both separators).
    std::string document = Component(parts[1]);
    document.erase(std::remove(document.begin(), document.end(), '\\'), document.end());
    folders.documentPath = (root + "/doc/" + document + ".qdl").c_str();
    folders.includeDirs.Add((root + "/inc").c_str());
    for (size_t i = 2; i < parts.size() && i < 5; ++i)
        folders.includeDirs.Add(parts[i].c_str());

    // A file for the name's last component beside the document and in the first directory.
    const std::string leaf =
        Component(name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1));
    const bool placeable = !leaf.empty() && leaf != "." && leaf != "..";
    if (placeable) {
        std::ofstream(root + "/doc/" + leaf) << "x";
        std::ofstream(root + "/inc/" + leaf) << "x";
    }

    const std::string resolved = ZuResolveIncludePath(name.c_str(), folders).GetString();
    if (resolved != name) {
        bool below = StartsWith(resolved, root + "/doc/");
        for (const CString& d : folders.includeDirs)
            below = below || (!d.IsEmpty() && StartsWith(resolved, d.GetString()));
        Check(below || resolved[0] == '/');
    }

    // Shortening keeps a tail of the path; beside the document it is the name again.
    const std::string path = (root + "/doc/" + leaf).c_str();
    const std::string stored = ZuMakeRelativePath(path.c_str(), CString(), folders).GetString();
    Check(path.size() >= stored.size() && path.compare(path.size() - stored.size(), stored.size(), stored) == 0);
    // (Unless the name reads as a drive's path, "C:x" (any character before the colon), which is
    // never resolved here, or holds what a stored name loses when it is cleaned: white space and
    // quotes around it, "\\".)
    const bool driveLike = leaf.size() >= 2 && leaf[1] == ':';
    const bool cleaned = std::any_of(leaf.begin(), leaf.end(), [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == '\\';
    });
    if (placeable && !driveLike && !cleaned) {
        Check(stored == leaf);
        Check(ZuResolveIncludePath(stored.c_str(), folders).GetString() == path);
    }
    if (placeable) {
        ::unlink((root + "/doc/" + leaf).c_str());
        ::unlink((root + "/inc/" + leaf).c_str());
    }
    return 0;
}
