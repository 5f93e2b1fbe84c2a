// Writes the seed corpora of the fuzz targets with the project's own encoders and text writers:
// generic records and wire encodings of sample values of every fuzzed type, archives written by
// the archive code, value texts, path texts, address texts, command lines, helper texts and
// script arguments; and for the protocol readers, 'TCP/IP Control' and 'DNS Service' primitives in
// both text styles (with the marker octets and in the code-13 form), DNS messages whose names our
// name type wrote (with compression pointers), TLV lists, compressed streams and text messages.
// fuzz/CMakeLists.txt names the corpora that are kept by hand instead. Usage: fuzz_seeds CORPUS_FOLDER
// REGRESSIONS_FOLDER [CAPTURE.pcap]; each target gets a folder named after it in both, each seed a file named after its
// content's digest (so reruns are stable), each reproducer of a fixed fault a file named after the fault.
#include "fuzz/FuzzTypes.h"
#include "fuzz/TLVFuzzTypes.h"
#include "tests/ip/IPTestSupport.h"
#include "tests/text/HttpGrammar.h"
#include "tests/text/MessageGrammar.h"

#include "fieldtypes/compression/Compression.h"
#include "fieldtypes/dns/DNSDomainName.h"
#include "fieldtypes/ip/ControlPrimitives.h"
#include "text/text.h"

#include "foundation/bits/BitString.h"
#include "foundation/cmdline/CmdLineParser.h"
#include "foundation/containers/ArrayEx.h"
#include "foundation/containers/ByteArrayEx.h"
#include "foundation/containers/Map2012.h"
#include "foundation/net/SockAddr.h"
#include "foundation/script/VariantConv.h"
#include "foundation/text/HexText.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Rand.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
std::filesystem::path g_root;
std::filesystem::path g_regressions;
int g_written = 0;

// FNV-1a, for stable file names.
uint64_t Digest(const Bytes& b)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : b)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

void Write(const char* target, const Bytes& bytes)
{
    const std::filesystem::path dir = g_root / target;
    std::filesystem::create_directories(dir);
    char name[32];
    std::snprintf(name, sizeof name, "seed-%016llx", static_cast<unsigned long long>(Digest(bytes)));
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++g_written;
}

void WriteReproducer(const char* target, const char* name, const Bytes& bytes)
{
    const std::filesystem::path dir = g_regressions / target;
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++g_written;
}

Bytes Prefixed(std::initializer_list<uint8_t> head, const Bytes& rest)
{
    Bytes b(head);
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

Bytes Prefixed(std::initializer_list<uint8_t> head, const std::string& rest)
{
    return Prefixed(head, Bytes(rest.begin(), rest.end()));
}

Bytes OctetsOf(const CZuBitString& bits)
{
    Bytes out;
    const UINT n = bits.GetLengthInBits();
    for (UINT p = 0; p < n; p += 8) {
        const UINT take = n - p < 8 ? n - p : 8;
        out.push_back(static_cast<uint8_t>(bits.GetBits(p, take, 0) << (8 - take)));
    }
    return out;
}

// Sample values of a type: the plain sample, random ones, and one with raw data attached.
std::vector<std::unique_ptr<CZuDV>> Samples(const CZuDTD* dtd)
{
    std::vector<std::unique_ptr<CZuDV>> out;
    ZuSRand(7);
    out.emplace_back(dtd->CreateDV(ZU_DV_SAMPLE, nullptr, -1));
    for (int i = 0; i < 3; ++i)
        out.emplace_back(dtd->CreateDV(ZU_DV_SAMPLE | ZU_DV_RANDOM, nullptr, -1));
    std::unique_ptr<CZuDV> withRaw = dtd->CreateDV(ZU_DV_SAMPLE, nullptr, -1);
    CZuDTD* ph = CZuDTD::GetDefaultPlaceHolderShared();
    withRaw->SetPseudoSubVal(ZU_IDX_RAW_DATA,
                             ph->CreateDV(ZU_DV_DEFINED | ZU_DV_SAMPLE, withRaw.get(), ZU_IDX_RAW_DATA));
    out.push_back(std::move(withRaw));
    return out;
}

template <class F> void Try(F&& f)
{
    try {
        f();
    } catch (const CException&) {
        // A type without a sample or an encoding of its own gives no seed.
    }
}

void ValueSeeds(const std::vector<iptypes::CFrame>& frames)
{
    fuzzing::CFuzzTypes& types = fuzzing::CFuzzTypes::Get();
    for (int sel = 0; sel < fuzzing::CFuzzTypes::kCount; ++sel) {
        const CZuDTD* dtd = types.Pick(static_cast<uint8_t>(sel));
        const auto s = static_cast<uint8_t>(sel);
        for (const auto& v : Samples(dtd)) {
            Try([&] {
                CZuBitString generic;
                ZuEncodeValue(v.get(), generic, ZU_ENC_GENERIC);
                Write("GenericDecode", Prefixed({s, 0}, OctetsOf(generic)));
                CZuBitString withOpts;
                ZuEncodeValue(v.get(), withOpts, ZU_ENC_GENERIC | ZU_ENC_WITH_SENDER_OPTS);
                Write("GenericDecode", Prefixed({s, 1}, OctetsOf(withOpts)));
            });
            Try([&] {
                CZuBitString wire;
                ZuEncodeValue(v.get(), wire, 0);
                Write("WireDecode", Prefixed({s, 0}, OctetsOf(wire)));
            });
            Try([&] {
                const CString text = v->GetText();
                Write("ValueText", Prefixed({s, 0}, std::string(text.GetString())));
                Write("ValueText", Prefixed({s, 2}, std::string(text.GetString())));
                CString shown;
                v->ToStr(shown, 0);
                Write("ValueText", Prefixed({s, 1}, std::string(shown.GetString())));
            });
            Try([&] {
                VARIANT var;
                VariantInit(&var);
                v->ToVariant(var);
                if (var.vt == VT_BSTR) {
                    CString text;
                    ZuBstrToStr(var.bstrVal, text);
                    Write("VariantConversion",
                          Prefixed({8, static_cast<uint8_t>(s << 4)}, std::string(text.GetString())));
                }
                VariantClear(&var);
            });
        }
    }
    // Captured packets for the header types (IPv4, then IPv4 and UDP).
    for (const auto& fr : frames) {
        const int32_t at = iptypes::IpOffset(fr);
        if (at < 0) continue;
        const Bytes ip(fr.bytes.begin() + at, fr.bytes.end());
        Write("WireDecode", Prefixed({1, 0}, ip));
        Write("WireDecode", Prefixed({4, 0}, ip));
    }
    // Object identifiers and escaped character strings.
    for (const char* t : {"1.3.6.1.4.1", "{iso(1) member-body(2) 840}", "{ 0 9 2342 19200300 }", "2.999.1"})
        Write("ValueText", Prefixed({11, 3}, std::string(t)));
    for (const char* t : {"plain", "tab\\tnew\\nline", "\\x41\\u263A", "quote\\\"", ""})
        Write("ValueText", Prefixed({12, 4}, std::string(t)));
}

void PathSeeds()
{
    const std::vector<std::vector<const char*>> paths = {{"a", "c"},
                                                         {"list", "1", "c"},
                                                         {"list", ".*", "d"},
                                                         {"u", "y", "c"},
                                                         {"[raw data]"},
                                                         {"a", "..", "kind"},
                                                         {"^li", "0", "c"},
                                                         {"anything", "integer"},
                                                         {"nums", "3"},
                                                         {"INAP-CS1+"},
                                                         {"cond"},
                                                         {"a", ".+"},
                                                         {"trailing_stray_data_"},
                                                         {"opt", "x*"},
                                                         {"(a|q)$", "c"}};
    for (const auto& steps : paths) {
        CZuValPath p;
        for (const char* s : steps)
            p.AddStep(s);
        for (BOOL quote : {FALSE, TRUE}) {
            CString text;
            p.ToStr(text, FALSE, quote, FALSE);
            Write("ValuePath", Prefixed({0x00}, std::string(text.GetString())));
            Write("ValuePath", Prefixed({0x80}, std::string(text.GetString())));
            Write("ValuePath", Prefixed({0x8F}, std::string(text.GetString())));
        }
    }
}

Bytes Archived(const std::function<void(CArchive&)>& store)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        store(ar);
        ar.Close();
    }
    const std::vector<BYTE>& d = file.GetData();
    return Bytes(d.begin(), d.end());
}

void ArchiveSeeds()
{
    Write("ArchiveLoad", Prefixed({0}, Archived([](CArchive& ar) {
                                      ar << CString("name") << CString("") << CString(std::string(300, 'x').c_str());
                                  })));
    Write("ArchiveLoad", Prefixed({0}, Archived([](CArchive& ar) { ar << CString(std::string(65534, 'w').c_str()); })));
    Write("ArchiveLoad", Prefixed({1}, Archived([](CArchive& ar) {
                                      for (ULONGLONG n : {0ull, 0xFEull, 0xFFFFull, 0xFFFFFFFFull, 0x100000000ull})
                                          ar.WriteCount(n);
                                  })));
    Write("ArchiveLoad", Prefixed({2}, Archived([](CArchive& ar) {
                                      CArrayEx<int32_t> a;
                                      for (int i = 0; i < 5; ++i)
                                          a.Add(i * 1000 - 2);
                                      a.Serialize(ar, 0);
                                  })));
    Write("ArchiveLoad", Prefixed({3}, Archived([](CArchive& ar) {
                                      CArrayEx<CString> a;
                                      a.Add("one");
                                      a.Add("");
                                      a.Add("three");
                                      a.Serialize(ar, 0);
                                  })));
    Write("ArchiveLoad", Prefixed({4}, Archived([](CArchive& ar) {
                                      CArrayEx<CArrayEx<uint64_t>> a;
                                      a.SetSize(2);
                                      a[0].Add(1);
                                      a[1].Add(2);
                                      a[1].Add(3);
                                      a.Serialize(ar, 0);
                                  })));
    Write("ArchiveLoad", Prefixed({5}, Archived([](CArchive& ar) {
                                      CByteArrayEx a;
                                      for (int i = 0; i < 16; ++i)
                                          a.Add(static_cast<BYTE>(i * 17));
                                      a.Serialize(ar);
                                  })));
    Write("ArchiveLoad", Prefixed({6}, Archived([](CArchive& ar) {
                                      CZuBitString bits;
                                      bits.FromBinaryText("1011001110001");
                                      bits.Serialize(ar);
                                  })));
    Write("ArchiveLoad", Prefixed({7}, Archived([](CArchive& ar) {
                                      CMap2012<CString, const char*, CString, const char*> m;
                                      m["key"] = "value";
                                      m["other"] = "";
                                      m.Serialize(ar);
                                  })));
    Write("ArchiveLoad", Prefixed({8}, Archived([](CArchive& ar) {
                                      CMap2012<int32_t, int32_t, double, double> m;
                                      m[1] = 0.5;
                                      m[-7] = 1e300;
                                      m.Serialize(ar);
                                  })));
    Write("ArchiveLoad",
          Prefixed({9}, Archived([](CArchive& ar) { ar << 3.25 << 1.5f << true << static_cast<WORD>(0xBEEF); })));
}

void NetAndTextSeeds()
{
    const char* addresses[] = {"127.0.0.1", "192.168.1.20:8080", "::1", "fe80::1%3", "[2001:db8::5]:443",
                               "0.0.0.0:0", "255.255.255.255"};
    for (const char* a : addresses) {
        CSockAddr s;
        if (!s.FromString(a)) continue;
        const CString text = s.ToString(true);
        Write("SockAddrText", Bytes(text.GetString(), text.GetString() + text.GetLength()));
        BYTE packed[20] = {};
        const int n = s.ToBytes(packed);
        Write("SockAddrText", Bytes(packed, packed + n));
    }
    const std::vector<std::vector<std::string>> lines = {
        {"--verbose", "--script=run.js", "--port", "8080", "doc.qdl"},
        {"-v-", "--trace=1", "--trace=2", "--define", "A=1", "--define=B"},
        {"--ver", "--help", "--showhidden", "--version", "--ports=1"},
        {"--script", "x", "--port=65536", "/path/to/file", "--unknown"}};
    for (const auto& words : lines) {
        std::string joined;
        for (size_t i = 0; i < words.size(); ++i) {
            if (i) joined.push_back('\0');
            joined += words[i];
        }
        Write("CmdLineSwitches", Bytes(joined.begin(), joined.end()));
    }
    const BYTE octets[] = {0x00, 0x7F, 0x80, 0xFF, 0x41, 0x0A};
    const CString hex = ZuBytesToHexText(octets, sizeof octets);
    const std::string h(hex.GetString());
    const std::vector<std::pair<std::vector<uint8_t>, std::string>> helpers = {
        {{0, 0}, "-12345"},
        {{0, 0}, "0x7FFFFFFFFFFFFFFF"},
        {{1, 0}, h},
        {{1, 1}, "00 7f 80 ff"},
        {{2, 0x25}, h},
        {{3, 3}, std::string("find the word\0word", 18)},
        {{4, 1}, std::string("a b a b\0a", 9)},
        {{5, 3}, std::string("x, y,,z\0,", 9)},
        {{6, 20}, "a line of words that is cut into pieces of a given width"},
        {{7, 12}, "another,line,of,words"},
        {{8, 1}, "camelCase_and_snake"},
        {{9, 10}, "field \"quoted\", more\r\nnext line"},
        {{10, 1}, h},
        {{11, 2}, std::string("\x08\x03\x03\x08\x00\x00\x12\x34", 8)},
        {{12, 0}, h},
        {{13, 1}, std::string("prefix-text-suffix\0prefix", 25)}};
    for (const auto& [head, text] : helpers) {
        Bytes b(head.begin(), head.end());
        b.insert(b.end(), text.begin(), text.end());
        Write("TextHelpers", b);
    }
    // Script arguments of each scalar type.
    for (uint8_t vt = 0; vt < 19; ++vt) {
        Bytes b{vt, static_cast<uint8_t>(vt * 16)};
        for (uint8_t o : {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F})
            b.push_back(o);
        Write("VariantConversion", b);
    }
    for (const char* t : {"12", "-3.5", "True", "False", "0x10", "1e10", "text"})
        Write("VariantConversion", Prefixed({8, 0x02}, std::string(t)));
}

// Inputs that once crashed, hung or misbehaved; the regression tests replay them.
void Reproducers()
{
    // Generic records of raw data nested 20,000 deep (each level the same prefix before the next).
    CZuDTD* ph = CZuDTD::GetDefaultPlaceHolderShared();
    auto nested = [ph](int depth) {
        std::unique_ptr<CZuDV> root = ph->CreateDV(0, nullptr, -1);
        CZuDV* v = root.get();
        for (int i = 1; i < depth; ++i) {
            std::unique_ptr<CZuDV> made = ph->CreateDV(ZU_DV_DEFINED, v, ZU_IDX_RAW_DATA);
            CZuDV* raw = made.get();
            v->SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(made));
            v = raw;
        }
        CZuBitString bits;
        ZuEncodeGeneric(root.get(), bits, ZU_ENC_GENERIC);
        return bits;
    };
    const CZuBitString one = nested(1);
    const CZuBitString two = nested(2);
    CZuBitString prefix;
    for (UINT p = 0; p < two.GetLengthInBits() - one.GetLengthInBits(); ++p)
        prefix.AppendBits(two.GetBits(p, 1, 0), 1, 0);
    CZuBitString deep;
    for (int i = 0; i < 19999; ++i)
        deep += prefix;
    deep += one;
    WriteReproducer("GenericDecode", "raw-data-nested-20000-deep", Prefixed({7, 0}, OctetsOf(deep)));
    // Size rules that give negative sizes: an IPv4 header length of 4, a TCP data offset of 0.
    WriteReproducer("WireDecode", "ipv4-header-length-below-5", Bytes{1, 0, 0x44, 0x00, 0x00});
    Bytes tcp{3, 0};
    tcp.resize(2 + 14, 0);
    WriteReproducer("WireDecode", "tcp-data-offset-below-5", tcp);
    // Writable path indexes at the top of the 32-bit range, patterns that blow up.
    WriteReproducer("ValuePath", "writable-index-2147483647", Prefixed({0x80}, std::string("list[2147483647].c")));
    WriteReproducer("ValuePath", "writable-index-2147483646", Prefixed({0x80}, std::string("nums[2147483646]")));
    WriteReproducer("ValuePath", "pattern-stacked-plus", Prefixed({0x00}, "a" + std::string(22, '+')));
    WriteReproducer("ValuePath", "pattern-back-references", Prefixed({0x00}, std::string("(a*)*\\1\\1\\1\\1\\1\\1c")));
    WriteReproducer("ValuePath", "match-all-skips-a-level", Prefixed({0x00}, std::string("a[.*].c")));
}

// 'TCP/IP Control' and 'DNS Service' primitives: sample values of every primitive in both text
// styles (the lower-case style writes the marker octet 0x82 first), and 'Data Indication' data in
// the code-13 layout with the marker 0x81 and without one.
void PrimitiveSeeds()
{
    for (const bool lower : {false, true}) {
        iptest::CFamily family(lower);
        ZuSetTextStyle(lower ? 1 : 0);
        for (const bool dns : {false, true}) {
            const CZuPCO* pco = dns ? family.ip.m_pDNSService : family.ip.m_pTCPIPControl;
            if (!pco) continue;
            const auto head = static_cast<uint8_t>((lower ? 1 : 0) | (dns ? 2 : 0));
            for (int32_t i = 0; i < pco->GetRegisteredTypeCount(); ++i) {
                const CZuDTD* type = pco->GetRegisteredType(i)->GetType();
                for (const auto& v : Samples(type))
                    Try([&] {
                        CZuBitString bits;
                        v->Encode(bits, 0);
                        Write("IPControlPrimitives", Prefixed({head, static_cast<uint8_t>(i)}, OctetsOf(bits)));
                    });
            }
            if (dns || !lower) continue;
            const CZuDTD* layout = ZuGetIPCtrlCode13Layout();
            const int32_t indication = pco->FindRegisteredTypeIndexByName("Data Indication");
            if (!layout || indication < 0) continue;
            for (const auto& v : Samples(layout))
                Try([&] {
                    CZuBitString bits;
                    v->EncodeSpecific(bits, 0);
                    Bytes plain = OctetsOf(bits);
                    // The encoder of the lower-case style put its marker first: code-13 data
                    // comes with the marker 0x81 or none.
                    if (!plain.empty() && (plain[0] & 0x80)) plain.erase(plain.begin());
                    Write("IPControlPrimitives", Prefixed({head, static_cast<uint8_t>(indication)}, plain));
                    Write("IPControlPrimitives", Prefixed({head, static_cast<uint8_t>(indication), 0x81}, plain));
                });
        }
    }
    ZuSetTextStyle(1);
}

// DNS messages whose names the DNS name type wrote: a query and an answer whose names point back
// at the question's (the pointers of "Preserve"), over UDP and, for the first name type, over
// TCP after the two-octet length.
void DNSSeeds()
{
    CDNSDomainName name(1, 1, 63, 0, 1);
    auto u16 = [](CZuBitString& b, uint32_t v) { b.AppendBits(v, 16, 0); };
    auto encodeName = [&](CZuBitString& b, const char* text, int32_t tailLabel, uint32_t tailOffset) {
        std::unique_ptr<CZuDV> v = name.CreateDV(0, nullptr, -1);
        v->FromStr(text, nullptr);
        DWORD opts = 0;
        if (tailLabel >= 0) {
            if (auto* x = dynamic_cast<CDNSDomainName::CXSenderOpts*>(ZuGetOrMakeXSenderOpts(v.get()))) {
                x->TailLabelIdx = tailLabel;
                x->TailOffset = tailOffset;
                opts = 0x2000;
            }
        }
        name.EncodeValSpecific(v.get(), b, opts);
    };
    Try([&] {
        CZuBitString m;
        for (uint32_t h : {0x1234u, 0x8180u, 1u, 3u, 0u, 0u})
            u16(m, h);
        encodeName(m, "www.example.com", -1, 0); // at octet 12
        u16(m, 1);
        u16(m, 1);
        // A CNAME of the question's name (a pointer to octet 12), then its A record.
        encodeName(m, "www.example.com", 0, 12);
        u16(m, 5);
        u16(m, 1);
        m.AppendBits(300, 32, 0);
        CZuBitString target;
        encodeName(target, "web.example.com", -1, 0);
        u16(m, target.GetLengthInBytes());
        m += target;
        // "example.com" after the first label of the question.
        encodeName(m, "mail.example.com", 1, 16);
        u16(m, 15);
        u16(m, 1);
        m.AppendBits(300, 32, 0);
        u16(m, 4);
        u16(m, 10);
        encodeName(m, "example.com", 0, 16);
        encodeName(m, "a.example.com", 1, 16);
        u16(m, 1);
        u16(m, 1);
        m.AppendBits(300, 32, 0);
        u16(m, 4);
        m.AppendBits(0x7F000001u, 32, 0);
        const Bytes message = OctetsOf(m);
        for (uint8_t variant = 0; variant < 4; ++variant)
            Write("DNSMessage", Prefixed({static_cast<uint8_t>(variant << 1)}, message));
        Bytes tcp = {static_cast<uint8_t>(message.size() >> 8), static_cast<uint8_t>(message.size())};
        tcp.insert(tcp.end(), message.begin(), message.end());
        Write("DNSMessage", Prefixed({1}, tcp));
    });
}

// TLV lists: sample values of each container, in received and in member order.
void TLVSeeds()
{
    static fuzzing::CTLVTypes types;
    for (uint8_t sel = 0; sel < fuzzing::CTLVTypes::kCount; ++sel)
        for (const auto& v : Samples(&types.Pick(sel)))
            Try([&] {
                CZuBitString bits;
                v->Encode(bits, 0);
                Write("TLVDecode", Prefixed({sel}, OctetsOf(bits)));
            });
}

// Streams our compressors wrote: zlib, gzip, Brotli and zlib fed in blocks.
void CompressedSeeds()
{
    std::string plain;
    for (int i = 0; i < 40; ++i)
        plain += "Marlowin compresses its own seeds, line " + std::to_string(i) + ".\n";
    const std::string texts[] = {std::string(), "a", plain, std::string(4096, 'z')};
    for (const std::string& text : texts) {
        const CZuBitString in(text.data(), static_cast<int>(text.size()));
        for (int format = 0; format < 3; ++format) {
            CZuOctetString packed;
            const BOOL ok = format == 2 ? BrotliCompress(in, packed, 16)
                                        : ZlibCompress(format == 1, in, packed, nullptr, nullptr, 0, 3, 0);
            if (!ok) continue;
            const Bytes octets(packed.GetData(), packed.GetData() + packed.GetLengthInBits() / 8);
            Write("Decompress", Prefixed({static_cast<uint8_t>(format), 0}, octets));
            if (format == 0) Write("Decompress", Prefixed({3, 7}, octets));
        }
    }
}

// Text messages our text encoders wrote: sample values of the head grammar and of the message
// types, in the readings that decode them.
void TextSeeds()
{
    static txttest::CHttpGrammar head;
    static txttest::CMessageGrammar message{false, true};
    static txttest::CMessageGrammar strict{true, false};
    auto write = [](CZuTextType& type, std::initializer_list<uint8_t> readings) {
        for (const auto& v : Samples(type.AsDTD()))
            Try([&] {
                CZuBitString bits;
                type.AsDTD()->Encode(v.get(), bits, 0);
                for (uint8_t r : readings)
                    Write("TextMessage", Prefixed({r}, OctetsOf(bits)));
            });
    };
    write(head.message, {0, 1});
    write(message.message, {2, 3});
    write(strict.message, {4, 5});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS_FOLDER REGRESSIONS_FOLDER [CAPTURE.pcap]\n");
        return 2;
    }
    g_root = argv[1];
    g_regressions = argv[2];
    const std::vector<iptypes::CFrame> frames = argc > 3 ? iptypes::ReadPcap(argv[3]) : std::vector<iptypes::CFrame>{};
    Reproducers();
    ValueSeeds(frames);
    PathSeeds();
    ArchiveSeeds();
    NetAndTextSeeds();
    PrimitiveSeeds();
    DNSSeeds();
    TLVSeeds();
    CompressedSeeds();
    TextSeeds();
    std::printf("wrote %d seeds under %s\n", g_written, g_root.c_str());
    return 0;
}
