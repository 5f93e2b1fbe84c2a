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

const CPdu* CDecodedFrame::FindPdu(const std::string& pco, size_t occurrence) const
{
    for (const CPdu& p : pdus)
        if (p.pco == pco && occurrence-- == 0) return &p;
    return nullptr;
}

bool CDecodedFrame::HasError(const char* text) const
{
    for (const std::string& e : errors)
        if (e.find(text) != std::string::npos) return true;
    return false;
}

CStackDecoder::CStackDecoder(CZuDataTypeRegistry& reg) : m_reg(reg)
{
    if (!reg.IsFinished()) reg.Finish();
    ZuSetCurrentRegistry(&reg);
}

CStackDecoder::~CStackDecoder()
{
    ZuSetCurrentRegistry(nullptr);
}

namespace {

// The trees of one decoded message at one node.
struct CNodes
{
    const CZuPDUNode* v;
    const CZuTree<CZuPCO*>* p;
    const CZuTree<CZuProvider::CEvsAtPCO>* ev;
    const CZuTree<CEventList>* codes;
    const CZuTree<CZuReassInfo>* reass;
    template <typename T> static const CZuTree<T>* Child(const CZuTree<T>* t, int64_t i)
    {
        return t && i < t->GetChildCount() ? t->GetChild(i) : nullptr;
    }
};

void Collect(const CNodes& n, int32_t depth, CDecodedFrame& out)
{
    if (n.v->GetValue() && n.p->GetValue()) {
        CPdu pdu;
        pdu.pco = n.p->GetValue()->GetIdText();
        pdu.val = n.v->GetValue();
        pdu.depth = depth;
        if (n.codes)
            for (uint32_t c : n.codes->GetValue())
                pdu.eventCodes.push_back(c);
        if (n.ev)
            for (const CString& e : n.ev->GetValue().otherSetEvents)
                pdu.otherEvents.emplace_back(static_cast<const char*>(e));
        if (n.reass) {
            pdu.retransmissions = static_cast<int32_t>(n.reass->GetValue().m_retrans.GetSize());
            pdu.reassembledOrPartial = n.reass->GetValue().m_nReassembledOrPartial != 0;
        }
        out.pdus.push_back(std::move(pdu));
    }
    for (int64_t i = 0; i < n.v->GetChildCount() && i < n.p->GetChildCount(); ++i)
        Collect(CNodes{n.v->GetChild(i), n.p->GetChild(i), CNodes::Child(n.ev, i), CNodes::Child(n.codes, i),
                       CNodes::Child(n.reass, i)},
                depth + 1, out);
}

} // namespace

const CDecodedFrame& CStackDecoder::Decode(CZuPCO* root, const Bytes& frame)
{
    auto rec = std::make_unique<CZuProvider::CDecodedMessage>();
    const CZuBitString bits(frame.data(), static_cast<int>(frame.size()));
    CZuCaptureDecodeIn in;
    in.pRegistry = &m_reg;
    in.pCache = &m_cache;
    in.nMsgNum = m_nMsg++;
    if (!m_allowed.IsEmpty()) in.pAllowed = &m_allowed;
    CViewList rows;
    CZuDumpReceivers r;
    r.pRows = &rows;
    CZuProvider::DecodeMessage(nullptr, bits, 0, nullptr, 0x40, nullptr, root, in, r, rec.get());
    auto out = std::make_unique<CDecodedFrame>();
    Collect(CNodes{&rec->values, &rec->pcos, &rec->events, &rec->eventLists, &rec->reass}, 0, *out);
    const CZuTree<CZuPCO*>* node = &rec->pcos;
    while (node) {
        if (node->GetValue()) out->chain.emplace_back(node->GetValue()->GetIdText());
        node = node->GetChildCount() > 0 ? node->GetChild(0) : nullptr;
    }
    for (const view_data& row : rows) {
        if (row.kind == view_data::kindError) out->errors.emplace_back(static_cast<const char*>(row.text));
        if (row.kind == view_data::kindPCO) {
            out->pcoRows.emplace_back(static_cast<const char*>(row.text));
            out->pcoRowBits.emplace_back(row.nFirstBit, row.nLastBit);
        }
    }
    m_records.push_back(std::move(rec));
    m_frames.push_back(std::move(out));
    return *m_frames.back();
}

int64_t CTreeDecoder::Decode(CZuPCO* root, const Bytes& frame, CZuDecodeTrees& trees, int64_t* ambiguities)
{
    const CZuBitString bits(frame.data(), static_cast<int>(frame.size()));
    CZuVisitCounters visits;
    CZuExceptions ambiguous;
    CZuDecodeRequest req;
    req.pRegistry = &m_f.reg;
    req.pCache = &m_cache;
    req.pResult = &m_result;
    req.pVisits = &visits;
    req.pAmbiguities = &ambiguous;
    req.nMsgNum = m_nMsg++;
    const CZuDTD* type = root->ChooseTypeOfData(bits);
    std::unique_ptr<CZuDV> value(type->CreateDV(3, nullptr, -1));
    CZuExceptions errors;
    int32_t pos = 0;
    type->Decode(value.get(), bits, pos, &errors, 0);
    CZuDecodeLevel level;
    level.pPCO = root;
    level.pValue = value.release(); // the decode tree takes it over
    level.nodes = trees.Roots();
    level.dwFlags = 0x7 | ZU_DECODE_RECORD_SEGPOS;
    CZuProvider::DecodeAtPCO(req, level);
    if (ambiguities) *ambiguities = ambiguous.GetSize();
    return errors.GetSize();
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
