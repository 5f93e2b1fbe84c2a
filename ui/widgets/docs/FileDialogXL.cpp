#include "ui/widgets/docs/FileDialogXL.h"

#include "foundation/system/FileHelpers.h"
#include "platform/MessageBoxStyles.h"
#include "ui/widgets/images/EnBitmap.h"

#include <wx/icon.h>

#include <dlfcn.h>

namespace {
// The few calls of the toolkit's own chooser that wxWidgets does not wrap, taken by name from
// the toolkit library the program already runs on. Missing calls leave the plain dialog.
struct ChooserCalls
{
    int (*addShortcut)(void* chooser, const char* folder, void** error) = nullptr;
    char* (*currentFolder)(void* chooser) = nullptr;
    int (*setCurrentFolder)(void* chooser, const char* folder) = nullptr;
    unsigned long (*connect)(void* instance, const char* signal, void (*handler)(), void* data, void* destroy,
                             int flags) = nullptr;
    void (*disconnect)(void* instance, unsigned long id) = nullptr;
    void (*freeText)(void* p) = nullptr;
    void (*freeError)(void* error) = nullptr;
};

const ChooserCalls& Calls()
{
    static const ChooserCalls calls = [] {
        ChooserCalls c;
        void* gtk = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD);
        void* gobject = dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        void* glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!gtk || !gobject || !glib) return c;
        c.addShortcut = reinterpret_cast<decltype(c.addShortcut)>(dlsym(gtk, "gtk_file_chooser_add_shortcut_folder"));
        c.currentFolder =
            reinterpret_cast<decltype(c.currentFolder)>(dlsym(gtk, "gtk_file_chooser_get_current_folder"));
        c.setCurrentFolder =
            reinterpret_cast<decltype(c.setCurrentFolder)>(dlsym(gtk, "gtk_file_chooser_set_current_folder"));
        c.connect = reinterpret_cast<decltype(c.connect)>(dlsym(gobject, "g_signal_connect_data"));
        c.disconnect = reinterpret_cast<decltype(c.disconnect)>(dlsym(gobject, "g_signal_handler_disconnect"));
        c.freeText = reinterpret_cast<decltype(c.freeText)>(dlsym(glib, "g_free"));
        c.freeError = reinterpret_cast<decltype(c.freeError)>(dlsym(glib, "g_error_free"));
        return c;
    }();
    return calls;
}

CString ChooserFolder(void* chooser)
{
    const ChooserCalls& c = Calls();
    if (!chooser || !c.currentFolder) return CString();
    char* folder = c.currentFolder(chooser);
    CString text(folder ? folder : "");
    if (folder && c.freeText) c.freeText(folder);
    return text;
}

void OnFolderChanged(void* chooser, void* data)
{
    static_cast<CFileDialogXL*>(data)->RefreshButtons(ChooserFolder(chooser));
}
} // namespace

long CFileDialogXL::Style(BOOL open, DWORD flags)
{
    long style = open ? wxFD_OPEN : wxFD_SAVE;
    if (!open && (flags & OFN_OVERWRITEPROMPT)) style |= wxFD_OVERWRITE_PROMPT;
    if (open && (flags & OFN_FILEMUSTEXIST)) style |= wxFD_FILE_MUST_EXIST;
    if (open && (flags & OFN_ALLOWMULTISELECT)) style |= wxFD_MULTIPLE;
    return style;
}

CFileDialogXL::CFileDialogXL(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                             const char* filter, wxWindow* parent)
    : wxFileDialog(parent, openFileDialog ? "Open" : "Save As", wxEmptyString,
                   wxString::FromUTF8(fileName ? fileName : ""),
                   filter && *filter ? wxString::FromUTF8(filter) : wxString(wxFileSelectorDefaultWildcardStr),
                   Style(openFileDialog, flags)),
      m_dwFlags(flags | OFN_ENABLESIZING)
{
    (void)defaultExt;
    const CString initial = ZuInitialDialogFolder(fileName, ZuGetProgramFolders().workspace);
    if (!initial.IsEmpty()) SetDirectory(wxString::FromUTF8(initial.GetString()));
    if (fileName && *fileName) SetFilename(wxString::FromUTF8(ZuGetFileName(fileName).GetString()));
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, &CFileDialogXL::OnTimer, this);
    OnInit();
}

CFileDialogXL::~CFileDialogXL()
{
    m_timer.Stop();
    const ChooserCalls& c = Calls();
    if (m_bSignal && c.disconnect) c.disconnect(GetHandle(), m_nSignalId);
}

void CFileDialogXL::SetInitialFolder(const CString& folder)
{
    if (!folder.IsEmpty()) SetDirectory(wxString::FromUTF8(folder.GetString()));
}

void CFileDialogXL::SetFilterIndex1(int index)
{
    if (index > 0) SetFilterIndex(index - 1);
}

void CFileDialogXL::OnInit()
{
    m_buttons = ZuFolderButtons(ZuGetProgramFolders());
    m_pressed.assign(m_buttons.size(), false);
    if (m_buttons.empty()) return;
    const ChooserCalls& c = Calls();
    void* chooser = GetHandle();
    if (chooser && c.addShortcut)
        for (const CZuFolderButton& b : m_buttons) {
            void* error = nullptr;
            c.addShortcut(chooser, b.path, &error);
            if (error && c.freeError) c.freeError(error);
        }
    if (chooser && c.connect) {
        m_nSignalId = c.connect(chooser, "current-folder-changed", reinterpret_cast<void (*)()>(&OnFolderChanged), this,
                                nullptr, 0);
        m_bSignal = m_nSignalId != 0;
    }
}

void CFileDialogXL::OnTimer(wxTimerEvent&)
{
    RefreshButtons(ChooserFolder(GetHandle()));
}

void CFileDialogXL::RefreshButtons(const CString& currentFolder)
{
    std::vector<bool> pressed = ZuPressedFolderButtons(m_buttons, currentFolder);
    if (pressed == m_pressed) return;
    m_pressed = std::move(pressed);
    if (m_onPressedChanged) m_onPressedChanged(*this);
}

void CFileDialogXL::Navigate(UINT command)
{
    for (const CZuFolderButton& b : m_buttons) {
        if (b.command != command) continue;
        if (!ZuDirExists(b.path)) return;
        const ChooserCalls& c = Calls();
        if (GetHandle() && c.setCurrentFolder)
            c.setCurrentFolder(GetHandle(), b.path);
        else
            SetDirectory(wxString::FromUTF8(b.path.GetString()));
        RefreshButtons(b.path);
        return;
    }
}

int CFileDialogXL::DoModal()
{
    if (m_nIconId) {
        const wxBitmap bitmap = LoadIconOfSize(m_nIconId, wxSize(16, 16));
        if (bitmap.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(bitmap);
            wxFileDialog::SetIcon(icon);
        }
    }
    // Without the folder signal the buttons follow the folder on a 100 ms timer.
    if (!m_bSignal && !m_buttons.empty()) m_timer.Start(100);
    const int answer = ShowModal();
    m_timer.Stop();
    return answer == wxID_OK ? IDOK : IDCANCEL;
}

std::vector<CString> CFileDialogXL::GetPathNames() const
{
    std::vector<CString> paths;
    if (HasFlag(wxFD_MULTIPLE)) {
        wxArrayString all;
        GetPaths(all);
        for (const wxString& p : all)
            paths.emplace_back(p.utf8_str().data());
    } else if (!GetPath().empty())
        paths.emplace_back(GetPath().utf8_str().data());
    return paths;
}

CString CFileDialogXL::GetPathName() const
{
    const std::vector<CString> paths = GetPathNames();
    return paths.empty() ? CString() : paths.front();
}
