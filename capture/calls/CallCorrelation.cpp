// Call correlation keys: ties the messages of request-and-answer protocols (DNS, FTP, QUIC,
// L2CAP, DIAMETER, LDAP) and address-matched frames to calls by key text, socket address or
// sub-PDU connection identifiers caught into the hook data while the frame was decoded.
#include "capture/calls/CallIntake.h"
#include "capture/calls/PartyField.h"
#include "capture/hooks/IPHookData.h"
#include "capture/parser/MsgHeader.h"

#include <sys/socket.h>

#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <unordered_map>

using namespace zu_msg_header;

namespace {
constexpr uint32_t kSwitchLdap = 0x10;
constexpr uint32_t kSwitchDns = 0x100;
constexpr uint32_t kSwitchOther = 0x200;

std::string Text(const CString& s)
{
    return std::string(s.GetString(), static_cast<size_t>(s.GetLength()));
}
// The text of a socket address with its port. The keys of request-and-answer calls name both
// addresses of every message: the texts of the addresses met last are kept (by all 32 bytes of
// the address, which decide its text), so that one is formatted once. An address with a port is
// kept with port 0 ("...:0"), its own port written after the text without that "0": the clients
// of one host that each take another port share one kept text.
class CAddressTexts
{
public:
    void AppendTo(std::string& out, const CSockAddr& a)
    {
        const int port = a.GetPort();
        if (port < 0) {
            out += Of(a);
            return;
        }
        CSockAddr base(a);
        base.SetPort(0);
        const std::string& text = Of(base);
        out.append(text, 0, text.size() - 1);
        char digits[8];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, port).ptr);
    }

private:
    // The text stays valid until the next call.
    const std::string& Of(const CSockAddr& a)
    {
        CRaw raw;
        std::memcpy(raw.data(), a.GetRawBytes(), raw.size());
        const auto it = m_texts.find(raw);
        if (it != m_texts.end()) return it->second;
        if (m_texts.size() >= kMaxKept) m_texts.clear();
        return m_texts.emplace(raw, Text(a.ToString(true))).first->second;
    }

    static constexpr size_t kMaxKept = 4096;
    using CRaw = std::array<BYTE, sizeof(CSockAddr)>;
    struct CRawHash
    {
        size_t operator()(const CRaw& r) const
        {
            uint64_t h = 1469598103934665603ull;
            for (size_t i = 0; i < r.size(); i += 8) {
                uint64_t w;
                std::memcpy(&w, r.data() + i, 8);
                h = (h ^ w) * 1099511628211ull;
                h ^= h >> 29;
            }
            return static_cast<size_t>(h);
        }
    };
    std::unordered_map<CRaw, std::string, CRawHash> m_texts;
};

void AppendAddr(std::string& out, const CSockAddr& a)
{
    thread_local CAddressTexts t_texts;
    t_texts.AppendTo(out, a);
}
std::string Addr(const CSockAddr& a)
{
    std::string text;
    AppendAddr(text, a);
    return text;
}
void AppendNumber(std::string& out, int32_t v)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end);
}
void SetParty(stock_call* call, int offset, const std::string& text)
{
    FormatPartyField(call->m_CallData + offset, text.c_str());
}
// The first value caught for an element of the path, in the path's order.
template <class V> const V* Caught(const std::map<CZuSubPDUIdx, V>& map, const std::vector<CZuSubPDUIdx>& path)
{
    for (const CZuSubPDUIdx& idx : path) {
        const auto it = map.find(idx);
        if (it != map.end()) return &it->second;
    }
    return nullptr;
}
// A caught text; an empty one counts as absent.
const CString* CaughtText(const std::map<CZuSubPDUIdx, CString>& map, const std::vector<CZuSubPDUIdx>& path)
{
    const CString* text = Caught(map, path);
    return text && text->GetLength() > 0 ? text : nullptr;
}
void TakeCallId(stock_msg& msg, const stock_call* call)
{
    if (call) msg.SetCallId(call->GetId());
}
void MapSubPdu(stock_msg& msg, const CCorrelationNode& node, const stock_call* call)
{
    if (call && !node.m_Path.empty())
        msg.Extras().m_CallOfSubPdu.SetAt(node.m_Path.front(), static_cast<uint32_t>(call->GetId()));
}
} // namespace

unsigned ZuCorrelationCodes(const stock_msg& msg)
{
    using namespace zu_correlation_codes;
    unsigned seen = 0;
    for (int i = 0; i < stock_msg::kCodeCount && msg.m_Codes[i] != -1; ++i) {
        const uint32_t c = static_cast<uint32_t>(msg.m_Codes[i]);
        if (c < 277) continue; // every set lies above
        if (c < 0x4200) {
            if (c == 277) seen |= firstAddress;
            if (c == 278) seen |= secondAddress;
            if (c == 2194) seen |= l2cap;
            if (c >= 0x2F00 && c <= 0x30FF) seen |= diameter;
            if (c >= 11152 && c <= 11155) seen |= dns;
            continue;
        }
        if (c <= 0x42FF) seen |= ftp;
        if (c >= 20480 && c <= 20495) seen |= firstAddress;
        if (c >= 21760 && c <= 22015) seen |= ldap;
        if (c == 23148) seen |= googleQuic;
        if (c >= 24832 && c <= 25087) seen |= secondAddress;
        if (c >= 31360 && c <= 31375) seen |= quic;
        if (c == 1006608) seen |= addressCall;
    }
    return seen;
}

stock_call* CCallIntake::FindCallByKey(const std::string& key, int highestState) const
{
    const auto it = m_byKey.find(key);
    return it != m_byKey.end() && it->second->m_State <= highestState ? it->second : nullptr;
}

stock_call* CCallIntake::FindCallByAddress(const CSockAddr& first, const CSockAddr& second, int highestState) const
{
    for (const CSockAddr* address : {&first, &second}) {
        const auto it = m_byAddress.find(*address);
        if (it != m_byAddress.end() && it->second->m_State <= highestState) return it->second;
    }
    return nullptr;
}

void CCallIntake::RegisterKey(stock_call* call, const std::string& key)
{
    call->m_KeyRecord.m_Key = CString(key.c_str());
    m_byKey[key] = call;
}

void CCallIntake::RegisterExtraKey(stock_call* call, const std::string& key)
{
    m_byKey[key] = call;
    m_extraKeys[call].push_back(key);
}

void CCallIntake::AddCallAddress(stock_call* call, const CSockAddr& address)
{
    auto& list = call->m_KeyRecord.m_Addresses;
    bool listed = false;
    for (int64_t i = 0; i < list.GetSize() && !listed; ++i)
        listed = list[i] == address;
    if (!listed) list.Add(address);
    m_byAddress[address] = call;
}

stock_call* CCallIntake::NewKeyedCall(stock_msg& msg, int callClass)
{
    stock_call* call = NewCall(msg, true, callClass);
    call->m_KeyRecord = stock_call::CKeyRecord();
    return call;
}

void CCallIntake::Expire(const stock_msg& msg)
{
    ExpireCalls(U32(msg, timeSeconds), U32(msg, timeNanoseconds));
}

void CCallIntake::CorrelateCalls(stock_msg& msg, const CIPHookData& data, const std::vector<CCorrelationNode>* nodes)
{
    using namespace zu_correlation_codes;
    if (!m_bSequential) return;
    const uint32_t switches = m_settings.m_LimitMask;
    static const std::vector<CCorrelationNode> none;
    const auto& tree = nodes ? *nodes : none;
    // The steps change no code of the message: the sets are taken once.
    const unsigned codes = ZuCorrelationCodes(msg);
    if ((switches & kSwitchDns) && (codes & dns)) CorrelateDns(msg, data);
    if (switches & kSwitchOther) {
        if (codes & ftp) CorrelateFtp(msg, data);
        if (codes & addressCall) {
            Expire(msg);
            TakeCallId(msg, FindCallByAddress(data.m_srcSockAddr, data.m_dstSockAddr, 0));
        }
        if (codes & googleQuic) CorrelateGoogleQuic(msg, data, tree);
        if (codes & l2cap) CorrelateL2cap(msg, data, tree);
        if (codes & quic) CorrelateQuic(msg, data, tree);
        if (codes & diameter) CorrelateDiameter(msg, data);
    }
    if ((switches & kSwitchLdap) && (codes & ldap)) CorrelateLdap(msg, data);
    CorrelateByAddress(msg, data, codes);
}

void CCallIntake::CorrelateDns(stock_msg& msg, const CIPHookData& data)
{
    // "<IP protocol> <address> <address> <identifier>", made in one buffer; the ends of the two
    // address texts in it are noted for the parties of a new call.
    size_t ends[4] = {};
    const auto key = [&](const CSockAddr& a, const CSockAddr& b) {
        std::string k;
        k.reserve(64);
        AppendNumber(k, data.m_nIPProtocol);
        k += ' ';
        ends[0] = k.size();
        AppendAddr(k, a);
        ends[1] = k.size();
        k += ' ';
        ends[2] = k.size();
        AppendAddr(k, b);
        ends[3] = k.size();
        k += ' ';
        AppendNumber(k, data.m_nIdentifier);
        return k;
    };
    if (msg.FindAnyCode(11152, 11154) != -1) {
        const std::string k = key(data.m_srcSockAddr, data.m_dstSockAddr);
        Expire(msg);
        stock_call* call = FindCallByKey(k, 0);
        if (!call) {
            call = NewKeyedCall(msg, 17);
            RegisterKey(call, k);
            // The parties are the address texts of the key.
            SetParty(call, zu_call_data::callingParty, k.substr(ends[0], ends[1] - ends[0]));
            SetParty(call, zu_call_data::calledParty, k.substr(ends[2], ends[3] - ends[2]));
        }
        // The query joins its call (the intake finds a call by the message's call id).
        TakeCallId(msg, call);
    } else {
        const std::string k = key(data.m_dstSockAddr, data.m_srcSockAddr);
        Expire(msg);
        if (stock_call* call = FindCallByKey(k, 0)) {
            TakeCallId(msg, call);
            CloseCall(call, msg);
        }
    }
}

void CCallIntake::CorrelateFtp(stock_msg& msg, const CIPHookData& data)
{
    const bool command = data.m_strCommand.GetLength() > 0;
    const CSockAddr& first = command ? data.m_srcSockAddr : data.m_dstSockAddr;
    const CSockAddr& second = command ? data.m_dstSockAddr : data.m_srcSockAddr;
    const std::string k = Addr(first) + " " + Addr(second);
    Expire(msg);
    stock_call* call = FindCallByKey(k, 0);
    if (!call) {
        call = NewKeyedCall(msg, 26);
        RegisterKey(call, k);
        SetParty(call, zu_call_data::callingParty, Addr(first));
        SetParty(call, zu_call_data::calledParty, Addr(second));
    }
    TakeCallId(msg, call);
    // Only an IPv4 host of a host-port is added.
    if (data.m_hostNumber.GetLengthInBytes() == 4 && data.m_nHostPort != -1) {
        CSockAddr address(AF_INET, TRUE);
        address.SetAddress(data.m_hostNumber.GetData(), AF_INET);
        address.SetPort(data.m_nHostPort);
        AddCallAddress(call, address);
    }
}

void CCallIntake::CorrelateByAddress(stock_msg& msg, const CIPHookData& data, unsigned codes)
{
    if (!(codes & (zu_correlation_codes::firstAddress | zu_correlation_codes::secondAddress))) return;
    Expire(msg);
    TakeCallId(msg, FindCallByAddress(data.m_srcSockAddr, data.m_dstSockAddr, 0));
}

stock_call* CCallIntake::FindConnectionCall(const CString* dcid, const CString* scid) const
{
    stock_call* call = dcid ? FindCallByKey(Text(*dcid), 0) : nullptr;
    return !call && scid ? FindCallByKey(Text(*scid), 0) : call;
}

stock_call* CCallIntake::NewConnectionCall(stock_msg& msg, const CIPHookData& data, const std::string& key,
                                           const CString* calling, const CString* called)
{
    stock_call* call = NewKeyedCall(msg);
    RegisterKey(call, key);
    AddCallAddress(call, data.m_srcSockAddr);
    AddCallAddress(call, data.m_dstSockAddr);
    if (calling) SetParty(call, zu_call_data::callingParty, Text(*calling));
    if (called) SetParty(call, zu_call_data::calledParty, Text(*called));
    return call;
}

void CCallIntake::CorrelateGoogleQuic(stock_msg& msg, const CIPHookData& data,
                                      const std::vector<CCorrelationNode>& nodes)
{
    for (const CCorrelationNode& node : nodes) {
        msg.m_Header[zu_call_header::callClass] = 24;
        Expire(msg);
        const BYTE* type = Caught(data.m_longHeaderTypes, node.m_Path);
        const CString* dcid = CaughtText(data.m_dcids, node.m_Path);
        const CString* scid = CaughtText(data.m_scids, node.m_Path);
        stock_call* call = FindConnectionCall(dcid, scid);
        if (!call && (!type || *type != 0)) {
            const CString* version = CaughtText(data.m_versions, node.m_Path);
            const int64_t* cid = Caught(data.m_cids, node.m_Path);
            if (!version || Text(*version).find("Q0") == std::string::npos || !cid) continue;
            call = NewConnectionCall(msg, data, std::to_string(static_cast<int32_t>(static_cast<uint32_t>(*cid))),
                                     nullptr, nullptr);
        } else if (!call) {
            call = NewConnectionCall(msg, data, dcid ? Text(*dcid) : std::string(), dcid, scid);
        }
        MapSubPdu(msg, node, call);
    }
}

void CCallIntake::CorrelateQuic(stock_msg& msg, const CIPHookData& data, const std::vector<CCorrelationNode>& nodes)
{
    for (const CCorrelationNode& node : nodes) {
        msg.m_Header[zu_call_header::callClass] = 23;
        Expire(msg);
        const BYTE* type = Caught(data.m_packetTypes, node.m_Path);
        const CString* dcid = CaughtText(data.m_dstConnectionIds, node.m_Path);
        const CString* scid = CaughtText(data.m_srcConnectionIds, node.m_Path);
        stock_call* call = FindConnectionCall(dcid, scid);
        if (!call && type && *type == 0)
            call = NewConnectionCall(msg, data, dcid ? Text(*dcid) : std::string(), dcid, scid);
        MapSubPdu(msg, node, call);
    }
}

void CCallIntake::CorrelateL2cap(stock_msg& msg, const CIPHookData& data, const std::vector<CCorrelationNode>& nodes)
{
    const auto pair = [](unsigned a, unsigned b) { return std::to_string(a) + " " + std::to_string(b); };
    for (const CCorrelationNode& node : nodes) {
        msg.m_Header[zu_call_header::callClass] = 25;
        Expire(msg);
        const uint16_t* handle = Caught(data.m_connectionHandles, node.m_Path);
        stock_call* call = nullptr;
        if (node.m_EventCode >= 2195 && node.m_EventCode <= 2303) {
            const BYTE* code = Caught(data.m_codes, node.m_Path);
            const uint16_t* scid = Caught(data.m_srcCids, node.m_Path);
            const uint16_t* dcid = Caught(data.m_dstCids, node.m_Path);
            const uint16_t* status = Caught(data.m_statuses, node.m_Path);
            const uint16_t* psm = Caught(data.m_psms, node.m_Path);
            if (code && *code == 2 && handle && scid && psm) {
                const std::string request = pair(*handle, *scid) + " " + std::to_string(U32(msg, timeNanoseconds)) +
                                            " " + std::to_string(msg.m_Direction);
                call = FindCallByKey(request, 0);
                if (!call) {
                    call = NewKeyedCall(msg);
                    RegisterKey(call, request);
                    RegisterExtraKey(call, pair(*handle, *scid));
                    SetParty(call, zu_call_data::callingParty, std::to_string(*scid));
                    call->m_CallData[zu_call_data::psmValue] = static_cast<BYTE>(*psm);
                    call->m_CallData[zu_call_data::psmValue + 1] = static_cast<BYTE>(*psm >> 8);
                    call->m_CallData[zu_call_data::answeredFlag] = 0;
                }
            } else if (code && *code == 3 && handle && scid && dcid && status) {
                call = FindCallByKey(pair(*handle, *scid), 0);
                if (call) {
                    BYTE* called = call->m_CallData + zu_call_data::calledParty;
                    BYTE* calling = call->m_CallData + zu_call_data::callingParty;
                    if (!call->m_CallData[zu_call_data::answeredFlag]) {
                        SetParty(call, zu_call_data::calledParty, std::to_string(*dcid));
                        call->m_CallData[zu_call_data::statusValue] = static_cast<BYTE>(*status);
                        call->m_CallData[zu_call_data::statusValue + 1] = static_cast<BYTE>(*status >> 8);
                        call->m_CallData[zu_call_data::answeredFlag] = 1;
                        RegisterExtraKey(call, pair(*handle, *dcid));
                    } else {
                        const auto differs = [](const BYTE* field, const std::string& text) {
                            return field[0] != '@' &&
                                   std::string(reinterpret_cast<const char*>(field),
                                               strnlen(reinterpret_cast<const char*>(field), kPartyFieldSize)) != text;
                        };
                        if (differs(called, std::to_string(*dcid)) || differs(calling, std::to_string(*scid)))
                            call->m_CallData[zu_call_data::conflictFlag] = 1;
                    }
                }
            }
        } else if (node.m_EventCode == 2194) {
            const uint16_t* channel = Caught(data.m_channelIds, node.m_Path);
            if (handle && channel) call = FindCallByKey(pair(*handle, *channel), 0);
        }
        MapSubPdu(msg, node, call);
    }
}

void CCallIntake::CorrelateDiameter(stock_msg& msg, const CIPHookData& data)
{
    msg.m_Header[zu_call_header::callClass] = 22;
    const auto d = [](uint32_t v) { return std::to_string(static_cast<int32_t>(v)); };
    const std::string k = d(data.m_dwCommandCode) + " " + d(data.m_dwApplicationId) + " " + d(data.m_dwHopByHopId) +
                          " " + d(data.m_dwEndToEndId);
    Expire(msg);
    const std::string origin = Text(data.m_strOriginHost), destination = Text(data.m_strDestinationHost);
    stock_call* call = nullptr;
    if (data.m_nRequestFlag == 1) {
        call = NewKeyedCall(msg);
        RegisterKey(call, k);
        if (!origin.empty()) SetParty(call, zu_call_data::callingParty, origin);
        if (!destination.empty()) SetParty(call, zu_call_data::calledParty, destination);
    } else {
        call = FindCallByKey(k, 0);
        if (!call) return;
        if (!origin.empty()) SetParty(call, zu_call_data::calledParty, origin);
        if (!destination.empty()) SetParty(call, zu_call_data::callingParty, destination);
    }
    TakeCallId(msg, call);
    if (data.m_nRequestFlag == 0) {
        call->m_KeyRecord.m_State = 2;
        CloseCall(call, msg);
    }
}

void CCallIntake::CorrelateLdap(stock_msg& msg, const CIPHookData& data)
{
    msg.m_Header[zu_call_header::callClass] = 8;
    const std::string k = std::to_string(data.m_nMessageId);
    Expire(msg);
    stock_call* call = nullptr;
    if (msg.FindAnyCode(21856, 21858, 21859, 21862, 21864) != -1 ||
        msg.FindAnyCode(21866, 21868, 21870, 21872, 21879) != -1) {
        call = NewKeyedCall(msg);
        RegisterKey(call, k);
    } else {
        call = FindCallByKey(k, 0);
    }
    if (!call) return;
    TakeCallId(msg, call);
    if (msg.FindAnyCode(21857, 21861, 21863, 21865, 21867) != -1 || msg.FindAnyCode(21869, 21871, 21880) != -1) {
        call->m_KeyRecord.m_State = 2;
        CloseCall(call, msg);
    }
}
