// Helpers of the DNS tests: octets and bit strings, values by path, the reason of a failed check,
// the oracle script runner.
#pragma once

#include "datatypes/datatypes.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/OctetBits.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace dnstest {

using testsupport::FromOctets;
using testsupport::Octets;
using Bytes = std::vector<uint8_t>;

inline std::string DataDir()
{
    if (const char* d = std::getenv("MARLOWIN_TEST_DATA")) return d;
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/data";
}

inline Bytes FromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::string ToHex(const CZuBitString& bits)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (int o : Octets(bits)) {
        out += digits[o >> 4];
        out += digits[o & 15];
    }
    return out;
}

inline CZuBitString Bits(const Bytes& octets)
{
    CZuBitString bits;
    for (uint8_t o : octets)
        bits.AppendBits(o, 8, 0);
    return bits;
}

inline std::unique_ptr<CZuDV> NewDV(const CZuDTD& dtd, DWORD flags = 0)
{
    return std::unique_ptr<CZuDV>(dtd.CreateDV(flags, nullptr, -1));
}

inline CZuDV* At(const CZuDV* v, const std::string& path)
{
    CZuValPath steps;
    if (!v || !ZuSplitValPathText(path.c_str(), steps)) return nullptr;
    return CZuDVRef(v, 1).FindByPathReadOnly(steps);
}

inline int64_t Num(const CZuDV* v, const std::string& path)
{
    CZuDV* found = At(v, path);
    return found ? CZuDVRef(found, 1).GetVal64() : -1;
}

inline int32_t Size(const CZuDV* v, const std::string& path)
{
    auto* sized = ZuAsSizedDV(At(v, path));
    return sized ? sized->GetSize() : -1;
}

// The value as its line shows it.
inline std::string Shown(const CZuDV* v, DWORD flags = 0)
{
    if (!v) return "<none>";
    CString text;
    v->FormatVal(text, flags);
    return text.GetString();
}

// The reason the value fails its check, empty when it passes.
inline std::string CheckFailure(const CZuDV* v)
{
    std::unique_ptr<CZuExceptionDV> e = CZuDVRef(v, 1).Validate(0, FALSE);
    return e ? std::string(e->GetErrorText().GetString()) : std::string();
}

// Runs the oracle script with the arguments; false (the test skips) when it cannot run here.
inline bool RunOracle(const std::vector<std::string>& args, std::string& out, int& rc)
{
    if (!ZuTestToolAvailable("/usr/bin/python3")) return false;
    std::vector<std::string> all = {DataDir() + "/dns_oracle.py"};
    all.insert(all.end(), args.begin(), args.end());
    rc = ZuTestRunTool("/usr/bin/python3", all, "", out);
    return rc != 77;
}

} // namespace dnstest
