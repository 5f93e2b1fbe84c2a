#include "protocols/http/HTTP2Preface.h"

#include "protocols/http/HTTPSegLength.h"

CH2C_ClientConnectionPrefaceMsg* CH2C_ClientConnectionPrefaceMsg::Default()
{
    static CH2C_ClientConnectionPrefaceMsg instance;
    return &instance;
}

CH2C_ClientConnectionPrefaceMsg::CH2C_ClientConnectionPrefaceMsg() : CZuTextTypeToken(8, TRUE)
{
    AddLiteral(nullptr, CZuCharString(ZuH2CPrefaceOctets), FALSE);
}

CHTTP2TypeDiscr::CHTTP2TypeDiscr()
    : CZuTypeDiscrBySubval(CZuValPath("Type"), -1, CArrayEx<CZuValPath>(), CArrayEx<int64_t>(), nullptr, 0,
                           CArrayEx<int64_t>())
{
}

int32_t CHTTP2TypeDiscr::Get(const CZuBitString& bits, CString* error)
{
    if (bits.GetLengthInBits() == ZuH2CPrefaceLength * 8) {
        bool preface = true;
        for (size_t i = 0; i < ZuH2CPrefaceLength && preface; ++i)
            preface = bits.GetBits(static_cast<UINT>(i * 8), 8, 0) == static_cast<uint8_t>(ZuH2CPrefaceOctets[i]);
        if (preface) return m_nPrefaceIdx;
    }
    return CZuTypeDiscrBySubval::Get(bits, error);
}

void CHTTP2TypeDiscr::AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal)
{
    if (alt && alt->AsTextType()) {
        m_nPrefaceIdx = idx;
        if (ordinal) *ordinal = kTypeKeys;
        return;
    }
    CZuTypeDiscrBySubval::AddAlternative(alt, idx, ordinal);
}
