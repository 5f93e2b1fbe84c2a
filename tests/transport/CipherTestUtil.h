// Small helpers of the record-cipher tests: hex texts, byte vectors, and the independent oracles
// (openssl kdf, python's cryptography package) they compare against.
#pragma once

#include "foundation/bits/OctetString.h"

#include "../support/ExternalTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctest {

using Bytes = std::vector<BYTE>;

inline Bytes Hex(const std::string& text)
{
    Bytes out;
    int hi = -1;
    for (char ch : text) {
        int v;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        else
            continue;
        if (hi < 0)
            hi = v;
        else {
            out.push_back(static_cast<BYTE>(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

inline std::string ToHex(const Bytes& b)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (BYTE x : b) {
        s += d[x >> 4];
        s += d[x & 15];
    }
    return s;
}

inline Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline CZuOctetString Bits(const Bytes& b)
{
    return CZuOctetString(b.data(), static_cast<int>(b.size()));
}

// Runs "openssl kdf" and gives its output as lower-case hex without separators.
inline std::string OpenSSLKdf(std::vector<std::string> args)
{
    args.insert(args.begin(), {"10", "openssl", "kdf"});
    std::string out;
    EXPECT_EQ(ZuTestRunTool("timeout", args, "", out), 0);
    return ToHex(Hex(out));
}

// AES-GCM sealing by python's cryptography package: ciphertext followed by the 16-octet tag.
inline Bytes GcmSealRef(const Bytes& key, const Bytes& nonce, const Bytes& aad, const Bytes& plain)
{
    const std::string script = "import sys\n"
                               "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
                               "k,n,a,p=[bytes.fromhex(x) for x in sys.stdin.read().split(',')]\n"
                               "print(AESGCM(k).encrypt(n,p,a).hex())\n";
    std::string out;
    EXPECT_EQ(ZuTestRunTool("/usr/bin/python3", {"-c", script},
                            ToHex(key) + "," + ToHex(nonce) + "," + ToHex(aad) + "," + ToHex(plain), out),
              0);
    return Hex(out);
}

} // namespace ctest
