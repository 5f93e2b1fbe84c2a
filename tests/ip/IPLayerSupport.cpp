#include "tests/ip/IPLayerSupport.h"

#include "stack/provider/ProviderState.h"

#include <fstream>

namespace iptest {

const CZuDV* CDecodedFrame::Find(const std::string& pco, size_t occurrence) const
{
    for (const CPdu& p : pdus)
        if (p.pco == pco && occurrence-- == 0) return p.val;
    return nullptr;
}

bool CDecodedFrame::HasError(const char* text) const
{
    for (const std::string& e : errors)
        if (e.find(text) != std::string::npos) return true;
    return false;
}

CStackDecoder::CStackDecoder(CFamily& f) : m_f(f)
{
    if (!f.reg.IsFinished()) f.reg.Finish();
    ZuSetCurrentRegistry(&f.reg);
}

CStackDecoder::~CStackDecoder()
{
    ZuSetCurrentRegistry(nullptr);
}

namespace {

void Collect(const CZuPDUNode* v, const CZuTree<CZuPCO*>* p, int32_t depth, CDecodedFrame& out)
{
    if (v->GetValue() && p->GetValue()) out.pdus.push_back(CPdu{p->GetValue()->GetIdText(), v->GetValue(), depth});
    for (int64_t i = 0; i < v->GetChildCount() && i < p->GetChildCount(); ++i)
        Collect(v->GetChild(i), p->GetChild(i), depth + 1, out);
}

} // namespace

const CDecodedFrame& CStackDecoder::Decode(CZuPCO* root, const Bytes& frame)
{
    auto rec = std::make_unique<CZuProvider::CDecodedMessage>();
    const CZuBitString bits(frame.data(), static_cast<int>(frame.size()));
    CZuCaptureDecodeIn in;
    in.pRegistry = &m_f.reg;
    in.pCache = &m_cache;
    in.nMsgNum = m_nMsg++;
    CViewList rows;
    CZuDumpReceivers r;
    r.pRows = &rows;
    CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, 0x40, nullptr, root, in, r, rec.get());
    auto out = std::make_unique<CDecodedFrame>();
    Collect(&rec->values, &rec->pcos, 0, *out);
    const CZuTree<CZuPCO*>* node = &rec->pcos;
    while (node) {
        if (node->GetValue()) out->chain.emplace_back(node->GetValue()->GetIdText());
        node = node->GetChildCount() > 0 ? node->GetChild(0) : nullptr;
    }
    for (const view_data& row : rows)
        if (row.kind == view_data::kindError) out->errors.emplace_back(static_cast<const char*>(row.text));
    m_records.push_back(std::move(rec));
    m_frames.push_back(std::move(out));
    return *m_frames.back();
}

std::vector<Bytes> ReadPcapRecords(const std::string& path, uint32_t& linkType)
{
    std::ifstream in(path, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Bytes> records;
    if (all.size() < 24) return records;
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(all[at] | all[at + 1] << 8 | all[at + 2] << 16 | uint32_t(all[at + 3]) << 24);
    };
    if (le32(0) != 0xA1B2C3D4) return records;
    linkType = le32(20);
    for (size_t at = 24; at + 16 <= all.size();) {
        const uint32_t caplen = le32(at + 8);
        if (at + 16 + caplen > all.size()) break;
        records.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at + 16),
                             all.begin() + static_cast<std::ptrdiff_t>(at + 16 + caplen));
        at += 16 + caplen;
    }
    return records;
}

void WritePcap(const std::string& path, uint32_t linkType, const std::vector<Bytes>& records)
{
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>(v >> (8 * i)));
    };
    put32(0xA1B2C3D4);
    put32(0x00040002);
    put32(0);
    put32(0);
    put32(65535);
    put32(linkType);
    uint32_t sec = 1;
    for (const Bytes& r : records) {
        put32(sec++);
        put32(0);
        put32(static_cast<uint32_t>(r.size()));
        put32(static_cast<uint32_t>(r.size()));
        out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
    }
}

} // namespace iptest
