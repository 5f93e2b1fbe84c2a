#include "tests/ip/IPTestSupport.h"

#include "datatypes/encoding/WireCoding.h"
#include "foundation/bits/TextStyle.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace iptest {

CFamily::CFamily(bool newNaming) : m_oldStyle(ZuIsLowercaseTextStyle())
{
    ZuSetTextStyle(newNaming ? 1 : 0);
    CPr_IPFamily::ConstructIPFamily(ip, 0);
}

CFamily::~CFamily()
{
    ZuSetTextStyle(m_oldStyle ? 1 : 0);
}

namespace {

std::unique_ptr<CZuDV> DecodeAll(const CZuDTD* type, const CZuBitString& bits, std::vector<std::string>& errors)
{
    std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
    CZuExceptions found;
    int32_t pos = 0;
    try {
        type->Decode(v.get(), bits, pos, &found, 0);
    } catch (const CExceptionEx& e) {
        errors.push_back(static_cast<const char*>(e.GetErrorText()));
    }
    for (CExceptionEx* e : found)
        errors.push_back(static_cast<const char*>(e->GetErrorText()));
    return v;
}

CZuBitString Joined(const CArrayEx<CZuDV*>& parts)
{
    CZuBitString bits;
    for (CZuDV* p : parts) {
        if (const auto* b = dynamic_cast<const CZuBitString*>(p))
            bits.Append(*b, 0);
        else
            ZuEncodeSpecific(p, bits, ZU_ENC_SPECIFIC);
    }
    return bits;
}

} // namespace

std::vector<CLayer> Walk(CZuPCO* root, const Bytes& frame, std::string* problem)
{
    std::vector<CLayer> layers;
    CZuBitString bits(frame.data(), static_cast<int>(frame.size()));
    CZuPCO* pco = root;
    CZuPCO::CTransformer* via = nullptr;
    for (int depth = 0; depth < 16 && pco; ++depth) {
        CLayer layer;
        layer.pco = pco;
        layer.via = via;
        CZuDTD* type = pco->ChooseTypeOfData(bits);
        if (!type) {
            layers.push_back(std::move(layer));
            break;
        }
        layer.val = DecodeAll(type, bits, layer.errors);
        CZuPCO::CTransformer* chosen = nullptr;
        for (CZuPCO::CTransformer* t : pco->GetTransformersUp()) {
            if (!t->AppliesTo(layer.val.get(), nullptr)) continue;
            if (chosen && problem) *problem = std::string("two transformers apply above ") + pco->GetIdText();
            if (!chosen) chosen = t;
        }
        if (!chosen) {
            layers.push_back(std::move(layer));
            break;
        }
        CArrayEx<CArrayEx<CZuDV*>> sdus;
        chosen->GetSDUs(layer.val.get(), nullptr, sdus);
        layers.push_back(std::move(layer));
        if (sdus.GetSize() != 1) break;
        bits = Joined(sdus[0]);
        via = chosen;
        pco = const_cast<CZuPCO*>(chosen->GetUpper());
    }
    return layers;
}

std::vector<std::string> Chain(const std::vector<CLayer>& layers)
{
    std::vector<std::string> ids;
    for (const CLayer& l : layers)
        ids.emplace_back(l.pco->GetIdText());
    return ids;
}

namespace {

CZuDV* At(const CZuDV* val, const char* path)
{
    CZuValPath steps;
    if (!val || !ZuSplitValPathText(path, steps)) return nullptr;
    return CZuDVRef(val, 1).FindByPathReadOnly(steps);
}

} // namespace

int64_t Num(const CZuDV* val, const char* path)
{
    CZuDV* m = At(val, path);
    return m ? CZuDVRef(m, 1).GetVal64() : -1;
}

bool Has(const CZuDV* val, const char* path)
{
    return At(val, path) != nullptr;
}

Bytes Octets(const CZuDV* val, const char* path)
{
    const auto* b = dynamic_cast<const CZuBitString*>(At(val, path));
    return b ? Bytes(b->GetData(), b->GetData() + b->GetLengthInBytes()) : Bytes();
}

Bytes Stray(const CZuDV* val)
{
    CZuDV* stray = val ? val->GetPseudoSubVal(ZU_IDX_STRAY) : nullptr;
    if (auto* any = dynamic_cast<CZuDVAny*>(stray)) stray = any->GetContained();
    const auto* b = dynamic_cast<const CZuBitString*>(stray);
    return b ? Bytes(b->GetData(), b->GetData() + b->GetLengthInBytes()) : Bytes();
}

Bytes Encode(const CZuDV* val)
{
    CZuBitString bits;
    ZuEncodeSpecific(val, bits, ZU_ENC_SPECIFIC | ZU_ENC_WITH_SENDER_OPTS);
    return Bytes(bits.GetData(), bits.GetData() + bits.GetLengthInBytes());
}

Bytes Hex(const char* text)
{
    Bytes out;
    int half = -1;
    for (const char* p = text; *p; ++p) {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else
            continue;
        if (half < 0) {
            half = d;
        } else {
            out.push_back(static_cast<uint8_t>(half << 4 | d));
            half = -1;
        }
    }
    return out;
}

std::string Colons(const Bytes& b)
{
    std::string s;
    char buf[4];
    for (uint8_t c : b) {
        snprintf(buf, sizeof buf, "%s%02x", s.empty() ? "" : ":", c);
        s += buf;
    }
    return s;
}

std::string DataDir()
{
    if (const char* d = std::getenv("MARLOWIN_TEST_DATA")) return d;
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/data";
}

std::vector<CScapyFrame> ParseScapyFrames(const std::string& out, std::map<std::string, std::string>* others)
{
    std::vector<CScapyFrame> frames;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "FRAME") {
            CScapyFrame f;
            std::string hex;
            in >> f.name >> hex;
            f.octets = Hex(hex.c_str());
            frames.push_back(f);
        } else if (tag == "F" && !frames.empty()) {
            std::string name, value;
            in >> name;
            std::getline(in >> std::ws, value);
            frames.back().fields.emplace_back(name, value);
        } else if (others && !tag.empty()) {
            std::string rest;
            std::getline(in >> std::ws, rest);
            (*others)[tag] = rest;
        }
    }
    return frames;
}

} // namespace iptest
