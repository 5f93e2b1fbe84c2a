#include "capture/export/ExportDialog.h"

#include "platform/String.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

CLog2VRKExportDlg::CLog2VRKExportDlg(const CaptureAddressList* addresses, void* parent)
    : m_addresses(addresses), m_parent(parent)
{
}

void CLog2VRKExportDlg::LoadFrom(const CaptureExportOptions& o)
{
    m_bLoopbackSimulation = o.m_bLoopbackSimulation;
    m_bAddSleeps = o.m_bAddSleeps;
    m_nSleepThreshold = o.m_nSleepThreshold;
    m_bUseSocketAPI = o.m_bUseSocketAPI;
    m_bSubstituteLoopback = o.m_bSubstituteLoopback;
    m_selected = o.m_SelectedAddress;
}

void CLog2VRKExportDlg::StoreTo(CaptureExportOptions& o) const
{
    o.m_bAddressSelected = m_nComboIndex != 0 ? 1 : 0;
    o.m_bLoopbackSimulation = m_bLoopbackSimulation;
    o.m_bAddSleeps = m_bAddSleeps;
    o.m_nSleepThreshold = m_nSleepThreshold;
    o.m_bUseSocketAPI = m_bUseSocketAPI;
    o.m_bSubstituteLoopback = m_bSubstituteLoopback;
    o.m_SelectedAddress = m_selected;
}

void CLog2VRKExportDlg::OnInitDialog()
{
    m_addressTexts.clear();
    if (m_addresses && !m_addresses->IsEmpty()) {
        m_addressTexts.emplace_back("All");
        for (int32_t i = 0; i < m_addresses->GetCount(); ++i)
            m_addressTexts.push_back(m_addresses->GetAt(i).ToString(true));
        m_nComboIndex = 1;
    }
    m_caption = kCaption;
    ReadBack();
    BuildEffect();
}

void CLog2VRKExportDlg::OnChange()
{
    ReadBack();
    BuildEffect();
}

bool CLog2VRKExportDlg::SetThresholdText(const CString& text)
{
    const char* s = text.GetString();
    while (*s == ' ')
        ++s;
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s, &end, 10);
    while (*end == ' ')
        ++end;
    if (*end || errno == ERANGE || v > 0xFFFFFFFFull) return false;
    m_nSleepThreshold = static_cast<uint32_t>(v);
    return true;
}

void CLog2VRKExportDlg::ReadBack()
{
    const bool listed = m_addresses && m_nComboIndex >= 1 && m_nComboIndex <= m_addresses->GetCount();
    if (listed)
        m_selected = m_addresses->GetAt(m_nComboIndex - 1);
    else
        m_selected.Empty();
}

void CLog2VRKExportDlg::BuildEffect()
{
    CString outgoing;
    if (m_bLoopbackSimulation)
        outgoing = m_bAddSleeps ? "'Sleep' (possibly), 'Send' and 'Receive' steps" : "'Send' and 'Receive' steps";
    else
        outgoing = m_bAddSleeps ? "'Sleep' (possibly) and 'Send' steps" : "'Send' step";
    const CString incoming = m_bLoopbackSimulation ? "nothing" : "'Receive' step";
    m_effect.Empty();
    if (!m_addresses || m_addresses->IsEmpty()) return;
    if (m_nComboIndex >= 1) {
        const CString address = m_selected.ToString(true);
        m_effect = ZuFormat("IP packet from %s => %s;\n", address.GetString(), outgoing.GetString()) +
                   ZuFormat("IP packet to %s => %s;\n", address.GetString(), incoming.GetString());
    } else if (m_nComboIndex == 0) {
        m_effect = ZuFormat("Packet => %s;\n", outgoing.GetString());
    }
}
