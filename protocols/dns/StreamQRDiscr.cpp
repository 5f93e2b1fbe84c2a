#include "protocols/dns/StreamQRDiscr.h"

#include "datatypes/encoding/DecodeDepth.h"

#include <exception>

namespace {

// The length prefix and the message header up to and with the octet of "QR": "ID" (two octets),
// then "QR" as the top bit of the third.
constexpr UINT kLengthBits = 16;
constexpr UINT kQRBit = kLengthBits + 16;
// The smallest whole message: the 12-octet header with every count zero.
constexpr UINT kHeaderOctets = 12;
// A length shorter than this leaves "QR" out of the message.
constexpr UINT kLengthReachingQR = 3;

} // namespace

CDNSStreamQRDiscr::CDNSStreamQRDiscr()
    : CZuTypeDiscrBySubval(CZuValPath("QR"), static_cast<int32_t>(kQRBit), CArrayEx<CZuValPath>(), CArrayEx<int64_t>(),
                           nullptr, 0, CArrayEx<int64_t>())
{
}

int32_t CDNSStreamQRDiscr::Get(const CZuBitString& bits, CString* error)
{
    const UINT n = bits.GetLengthInBits();
    if (n >= kQRBit + 8 && n % 8 == 0 && CZuDecodeDepthGuard::Depth() + 2 < kZuMaxDecodeDepth) {
        const UINT length = static_cast<UINT>(bits.GetBits(0, kLengthBits, 0));
        if (length >= kLengthReachingQR && kLengthBits + 8 * length <= n) {
            if (const CAnswers* answers = Answers()) {
                const int32_t alt = answers->alts[bits.GetBits(kQRBit, 1, 0) & 1];
                if (alt >= 0 && m_pOwnerDTD == answers->owner && OwnerMbrCount() == answers->mbrCount) return alt;
            }
        }
    }
    return CZuTypeDiscrBySubval::Get(bits, error);
}

void CDNSStreamQRDiscr::AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal)
{
    CZuTypeDiscrBySubval::AddAlternative(alt, idx, ordinal);
    std::lock_guard<std::mutex> lock(m_lock);
    m_pAnswers.reset();
    m_nState.store(0, std::memory_order_release);
}

std::unique_ptr<CZuTypeDiscr> CDNSStreamQRDiscr::Clone() const
{
    return std::make_unique<CDNSStreamQRDiscr>(*this);
}

int32_t CDNSStreamQRDiscr::OwnerMbrCount() const
{
    const CZuDTDMembered* m = m_pOwnerDTD ? m_pOwnerDTD->AsMembered() : nullptr;
    return m ? m->GetMbrCount() : -1;
}

const CDNSStreamQRDiscr::CAnswers* CDNSStreamQRDiscr::Answers()
{
    if (m_nState.load(std::memory_order_acquire) == 1) return m_pAnswers.get();
    // The answers' own full decodes need room below the nesting limit.
    if (!m_pOwnerDTD || CZuDecodeDepthGuard::Depth() > kZuMaxDecodeDepth / 2) return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_nState.load(std::memory_order_relaxed) == 0) {
        auto answers = std::make_unique<CAnswers>();
        answers->owner = m_pOwnerDTD;
        answers->mbrCount = OwnerMbrCount();
        for (BYTE qr = 0; qr < 2; ++qr) {
            BYTE message[2 + kHeaderOctets] = {0, static_cast<BYTE>(kHeaderOctets)};
            message[4] = static_cast<BYTE>(qr << 7);
            int32_t alt = -1;
            try {
                alt = GetByFullDecode(CZuBitString(message, static_cast<int>(sizeof message)), nullptr);
            } catch (const CException&) {
                alt = -1;
            } catch (const std::exception&) {
                alt = -1;
            }
            answers->alts[qr] = alt < 0 ? -1 : alt;
        }
        m_pAnswers = std::move(answers);
        m_nState.store(1, std::memory_order_release);
    }
    return m_pAnswers.get();
}
