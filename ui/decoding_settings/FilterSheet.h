// The "Decoding Settings" sheet in which the user reviews the decoding settings before a capture
// is imported: pages given by the caller, then its own Port mapping page over the settings
// record's port-map set. The sheet has no Apply button.
#pragma once

#include "decoding_settings/record/DecodingSettings.h"
#include "ui/decoding_settings/DecodingIPPortMap.h"
#include "ui/widgets/controls/PropertySheetEx2.h"

#include <functional>
#include <vector>

// The help context of the sheet's pages.
constexpr unsigned kZuFilterSheetHelpContext = 0x20170;

// How help is shown for a context; the default opens the product's help page on the decoding
// settings in the desktop's browser. Tests install a recorder.
using ZuHelpOpener = std::function<void(unsigned context)>;
void ZuSetFilterSheetHelpOpener(ZuHelpOpener opener);

class CFilterSheet : public CPropertySheetEx2
{
public:
    // firstPage, when given, stays the caller's: it is shown first and handed back (to its former
    // parent) when the sheet goes.
    CFilterSheet(const CString& caption, CDecodingSettings& settings, wxWindow* parent,
                 CDecodingSettingsPage* firstPage = nullptr);
    ~CFilterSheet() override;

    // Sets the pages up, then shows the sheet modally: wxID_OK or wxID_CANCEL, as the base sheet
    // answers.
    int DoModal();
    // Calls OnSetActive of the active page.
    virtual void RefreshActivePage();
    CDecodingSettingsPage* GetActivePage() const;
    CDecodingIPPortMap* GetPortMapPage() const { return m_pPortMap; }
    // The help command: the help for the active page.
    void OnHelp();

    // The pages before and after the ones the sheet created itself.
    int m_nPagesBefore = 0;
    int m_nPagesAfter = 0;

private:
    void AddSheetPage(CDecodingSettingsPage* page);
    void InitPages();
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnOk(wxCommandEvent& event);

    CDecodingIPPortMap* m_pPortMap = nullptr;
    // The caller's pages with the parents they had.
    std::vector<std::pair<CDecodingSettingsPage*, wxWindow*>> m_callerPages;
    bool m_bPagesInitialised = false;
    int m_nActivePage = -1;
};
