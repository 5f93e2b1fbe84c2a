// The export options dialog of a capture import, toolkit-free: its texts, the address choice, the
// effect text and the enabled states; the user interface shows it in a window (or a test answers
// it) and calls its handlers.
#pragma once

#include "capture/export/ExportOptions.h"
#include "platform/String.h"

#include <vector>

class CLog2VRKExportDlg
{
public:
    // Control ids.
    enum EControl
    {
        idAddress = 2054,
        idUseSocketAPI = 2055,
        idSubstituteLoopback = 2056,
        idSegmentationGroup = 2436,
        idPreserve = 2357,
        idIgnore = 2358,
        idLoopbackSimulation = 2053,
        idAddSleeps = 2229,
        idThreshold = 2230,
        idEffect = 2046
    };
    static constexpr const char* kResourceCaption = "Capture => Script export options";
    static constexpr const char* kCaption = "Import Options";

    CLog2VRKExportDlg(const CaptureAddressList* addresses, void* parent = nullptr);

    // The dialog's values from the options, and the options from them (OK).
    void LoadFrom(const CaptureExportOptions& options);
    void StoreTo(CaptureExportOptions& options) const;

    // Initialisation: the address choice ("All" and every address; the first address chosen), the
    // caption and the effect text.
    void OnInitDialog();
    // A change of the address choice or a click on a check or radio box: the values read back,
    // the effect text and the enabled states built again.
    void OnChange();
    // The threshold edit's text; false (the value unchanged) when it is no unsigned number.
    bool SetThresholdText(const CString& text);

    // The combo box's entries (empty and disabled for an empty list) and its index.
    const std::vector<CString>& GetAddressTexts() const { return m_addressTexts; }
    bool IsAddressEnabled() const { return !m_addressTexts.empty(); }
    const CString& GetCaption() const { return m_caption; }
    const CString& GetEffectText() const { return m_effect; }
    bool IsThresholdEnabled() const { return m_bAddSleeps != 0; }
    bool IsSubstituteEnabled() const { return m_bUseSocketAPI != 0; }
    const CSockAddr& GetSelectedAddress() const { return m_selected; }
    void* GetParent() const { return m_parent; }

    // The values the controls show (the window reads and sets them; then OnChange).
    int32_t m_nComboIndex = -1;
    int32_t m_bLoopbackSimulation = 0;
    int32_t m_bAddSleeps = 0;
    uint32_t m_nSleepThreshold = 500;
    int32_t m_bUseSocketAPI = 1;
    int32_t m_bSubstituteLoopback = 0;
    // The radio buttons of the hidden "Upper layer segmentation" group: no effect of their own.
    int32_t m_nSegmentation = 0;

private:
    void ReadBack();
    void BuildEffect();

    const CaptureAddressList* m_addresses;
    void* m_parent;
    std::vector<CString> m_addressTexts;
    CString m_caption = kResourceCaption;
    CString m_effect;
    CSockAddr m_selected;
};
