// What the trace store's tests share: a stand-in for the capture import's set-up record and a
// captured message record with every part of its flat form filled.
#pragma once

#include "decoding_settings/trace/StockMsg.h"
#include "decoding_settings/trace/TraceHeader.h"
#include "stack/capture/DecodedMessage.h"

#include <memory>

// A stand-in for the capture import's set-up record: 32 entries of 40 bytes.
class ZuFakeCaptureSetup : public CZuCaptureSetupRecord
{
public:
    BYTE m_Entries[32 * 40] = {};
    std::unique_ptr<CZuCaptureSetupRecord> Clone() const override
    {
        return std::make_unique<ZuFakeCaptureSetup>(*this);
    }
    bool Serialize(CFile& file, bool storing) override
    {
        if (storing) {
            file.Write(m_Entries, sizeof m_Entries);
            return true;
        }
        return file.Read(m_Entries, sizeof m_Entries) == sizeof m_Entries;
    }
};

// Message 7: raw bytes, two codes, reassembly and snapshot blocks, addresses, values, one
// application selector, one call of a sub-PDU and the first pair entry.
inline std::unique_ptr<stock_msg> ZuSampleStockMsg()
{
    auto m = std::make_unique<stock_msg>();
    m->SetMessageNumber(7);
    const BYTE raw[] = {0x12, 0x34, 0x81, 0x80, 0, 1};
    m->SetRaw(raw, sizeof raw, false);
    m->AddCode(35);
    m->AddCode(4000);
    m->m_Reass = {1, 2, 3};
    m->m_Block2 = {9};
    m->Extras().m_HasBlock3 = true;
    m->Extras().m_Block3 = {};
    m->Extras().m_HasBlock4 = true;
    m->Extras().m_Block4 = {4, 4};
    m->m_Short1 = 5;
    m->m_Addr1.FromString("192.0.2.1:53");
    m->m_Addr2.FromString("[2001:db8::2]:40000");
    m->m_ExtraFlag = 1;
    m->m_HeaderLength = 2;
    m->m_MsgValue2 = 3;
    m->Extras().m_ApSelectors[CZuSubPDUIdx{1, 2}] = ITUAPSelector_Data{7, 9};
    m->Extras().m_CallOfSubPdu[CZuSubPDUIdx{0, -1}] = 0x80000001u;
    m->m_Pair[0] = 11;
    return m;
}
