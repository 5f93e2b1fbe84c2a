#include "decoding_settings/file/DecodingSettingsFile.h"

#include "decoding_settings/file/PortMappingSection.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "foundation/system/AppShellHooks.h"
#include "foundation/system/FileHelpers.h"
#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

void SerializeDecodingSettingsFile(CDecodingSettings& s, CZuBlockTextFile& f, bool withPortMap, bool resetDefaults)
{
    if (f.IsLoading() && resetDefaults) {
        s.m_LimitMask = 1023;
        for (int32_t& l : s.m_Limits)
            l = 3600;
    }
    if (withPortMap) {
        ZuSerializePortMapping(f, s.m_IPPortMaps);
        if (f.IsStoring()) f.WriteBlankLine();
    }
    f.BeginBlock("Protocols", "");
    f.BeginBlock("TLS", "");
    f.Field("Key log file", s.m_KeyLogFile, "char string (path to file)");
    f.EndBlock("TLS");
    if (f.GetFormatVersion() == 13) {
        BYTE scratch = 0;
        f.FlagField("Rx is Uplink", scratch);
    }
    f.EndBlock("Protocols");
    if (f.GetFormatVersion() >= 75) {
        int32_t flags = static_cast<int32_t>(s.m_OtherFlags);
        f.IntField("OtherFlags", flags, "", 0, 2147483647, "%d");
        s.m_OtherFlags = static_cast<uint32_t>(flags);
    }
    if (f.GetFormatVersion() < 78) s.m_OtherFlags |= 0x10000000;
}

CString GetDecodingSettingsPath(bool placeholder)
{
    CString base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg == '/')
        base = xdg;
    else
        base = CString(home ? home : "") + "/.config";
    CString path = base + "/" + ZuGetShellMakerName() + "/Marlowin/decoding.conf";
    if (placeholder && home && *home) {
        CString h = home;
        while (h.GetLength() > 1 && h[h.GetLength() - 1] == '/')
            h.Truncate(h.GetLength() - 1);
        if (path.Left(h.GetLength()) == h && path.GetLength() > h.GetLength() && path[h.GetLength()] == '/')
            path = "~" + path.Mid(h.GetLength());
    }
    return path;
}

namespace {

void ApplyDefaults(CDecodingSettings& s)
{
    ZuResetPortMaps(s.m_IPPortMaps, true);
    s.m_SsnMaps[kZuSharedLink].SetDefaults(true);
}

std::string ErrnoText(const char* what, const std::string& path, int error)
{
    return std::string(what) + " \"" + path + "\": " + std::strerror(error);
}

} // namespace

bool ZuLoadDecodingSettings(CDecodingSettings& s, const char* path, CString& error)
{
    error.Empty();
    struct stat st
    {
    };
    if (::stat(path, &st) != 0 && errno == ENOENT) {
        ApplyDefaults(s);
        return true;
    }
    // The file is read into a copy, so that a failure leaves no half-loaded settings.
    CDecodingSettings* loaded = new CDecodingSettings(s);
    std::unique_ptr<CDecodingSettings> owner(loaded);
    try {
        CZuBlockTextFile f;
        f.Open(path, 0);
        SerializeDecodingSettingsFile(*loaded, f, true, true);
    } catch (const CZuBlockTextException& e) {
        error = e.GetErrorMessage();
        ApplyDefaults(s);
        return false;
    } catch (const CException&) {
        throw;
    } catch (const std::exception&) {
        // Whatever else the file's content made go wrong while it was read is a damaged file.
        error.Format("The decoding settings file \"%s\" could not be read: it is damaged", path);
        ApplyDefaults(s);
        return false;
    }
    s.CopyFrom(*loaded);
    s.m_SsnMaps[kZuSharedLink].SetDefaults(true);
    return true;
}

bool ZuSaveDecodingSettings(CDecodingSettings& s, const char* pathText, CString& error)
{
    namespace fs = std::filesystem;
    error.Empty();
    const fs::path path(pathText);
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = ErrnoText("Cannot create the folder", dir.string(), ec.value()).c_str();
        return false;
    }
    // The former file is kept as "<name>.bak".
    if (fs::is_regular_file(path, ec)) {
        fs::copy_file(path, fs::path(path.string() + ".bak"), fs::copy_options::overwrite_existing, ec);
        if (ec) {
            error = ErrnoText("Cannot keep a backup of", path.string(), ec.value()).c_str();
            return false;
        }
    }
    // Written in a private folder beside the file (so that the reference file gets its own name),
    // then renamed into place.
    std::string temp = (dir / ".decoding-save-XXXXXX").string();
    if (!::mkdtemp(temp.data())) {
        error = ErrnoText("Cannot write the settings in", dir.string(), errno).c_str();
        return false;
    }
    const fs::path tempMain = fs::path(temp) / path.filename();
    const fs::path tempRef = fs::path(ZuStripFileExt(tempMain.string().c_str()).GetString() + std::string(".descr"));
    const fs::path ref = fs::path(ZuStripFileExt(pathText).GetString() + std::string(".descr"));
    bool ok = true;
    try {
        CZuBlockTextFile f;
        f.Open(tempMain.string().c_str(), CZuBlockTextFile::modeWrite);
        SerializeDecodingSettingsFile(s, f, true, false);
        f.Close();
    } catch (const CZuBlockTextException& e) {
        error = e.GetErrorMessage();
        ok = false;
    } catch (const CFileException& e) {
        error = e.GetErrorMessage();
        ok = false;
    }
    if (ok) {
        fs::rename(tempMain, path, ec);
        if (ec) {
            error = ErrnoText("Cannot replace", path.string(), ec.value()).c_str();
            ok = false;
        } else {
            fs::rename(tempRef, ref, ec);
            if (ec) {
                error = ErrnoText("Cannot replace", ref.string(), ec.value()).c_str();
                ok = false;
            }
        }
    }
    fs::remove_all(temp, ec);
    return ok;
}

CString ZuDecodingSettingsReadFailureText(const CString& error)
{
    return "The decoding settings could not be read; the defaults are used.\n" + error +
           "\n\nYour file is kept: it is saved as \"decoding.conf.bak\" before the settings are saved again.";
}

CString ZuDecodingSettingsSaveFailureText(const CString& error)
{
    return "The decoding settings could not be saved.\n" + error;
}

bool ZuLoadDecodingSettingsFile(CDecodingSettings& s)
{
    CString error;
    if (ZuLoadDecodingSettings(s, GetDecodingSettingsPath(), error)) return true;
    ZuMessageBox(ZuDecodingSettingsReadFailureText(error), MB_ICONERROR, 0);
    return false;
}

bool ZuSaveDecodingSettingsFile(CDecodingSettings& s)
{
    CString error;
    if (ZuSaveDecodingSettings(s, GetDecodingSettingsPath(), error)) return true;
    ZuMessageBox(ZuDecodingSettingsSaveFailureText(error), MB_ICONERROR, 0);
    return false;
}
