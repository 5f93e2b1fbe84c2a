// A sub-value discriminator whose key lies in the first octet of its PDUs, and whose owner type's
// decode takes that octet before anything else and writes the key no more afterwards: the
// alternative of data of at least one octet is the full decode's answer on its first octet
// alone, worked out once for each of the 256 octets. An octet that finds no alternative (its
// error text), shorter data, a decode nested near the depth limit and an owner type that has
// grown since go to the full decode. Base is the sub-value discriminator class (plain or
// ordinal).
#pragma once

#include "datatypes/discrimination/TypeDiscr.h"
#include "datatypes/encoding/DecodeDepth.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

template <class Base> class CZuFirstOctetDiscr final : public Base
{
public:
    template <class... Args> explicit CZuFirstOctetDiscr(Args&&... args) : Base(std::forward<Args>(args)...) {}
    CZuFirstOctetDiscr(const CZuFirstOctetDiscr& src) : Base(src) {}

    int32_t Get(const CZuBitString& bits, CString* error) override
    {
        if (bits.GetLengthInBits() >= 8 && CZuDecodeDepthGuard::Depth() + 2 < kZuMaxDecodeDepth) {
            if (const CAnswers* answers = Answers()) {
                const int32_t alt = answers->alts[bits.GetBits(0, 8, 0)];
                if (alt >= 0 && this->m_pOwnerDTD == answers->owner && OwnerMbrCount() == answers->mbrCount) return alt;
            }
        }
        return Base::Get(bits, error);
    }
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal) override
    {
        Base::AddAlternative(alt, idx, ordinal);
        std::lock_guard<std::mutex> lock(m_lock);
        m_pAnswers.reset();
        m_nState.store(0, std::memory_order_release);
    }
    std::unique_ptr<CZuTypeDiscr> Clone() const override { return std::make_unique<CZuFirstOctetDiscr>(*this); }

private:
    struct CAnswers
    {
        const CZuDTD* owner = nullptr;
        int32_t mbrCount = -1;
        int32_t alts[256] = {}; // -1: the full decode answers
    };

    int32_t OwnerMbrCount() const
    {
        const CZuDTDMembered* m = this->m_pOwnerDTD ? this->m_pOwnerDTD->AsMembered() : nullptr;
        return m ? m->GetMbrCount() : -1;
    }

    const CAnswers* Answers()
    {
        if (m_nState.load(std::memory_order_acquire) == 1) return m_pAnswers.get();
        // The answers' own full decodes need room below the nesting limit.
        if (!this->m_pOwnerDTD || CZuDecodeDepthGuard::Depth() > kZuMaxDecodeDepth / 2) return nullptr;
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_nState.load(std::memory_order_relaxed) == 0) {
            auto answers = std::make_unique<CAnswers>();
            answers->owner = this->m_pOwnerDTD;
            answers->mbrCount = OwnerMbrCount();
            for (uint32_t octet = 0; octet < 256; ++octet) {
                const BYTE one = static_cast<BYTE>(octet);
                int32_t alt = -1;
                try {
                    alt = this->GetByFullDecode(CZuBitString(&one, 1), nullptr);
                } catch (const CException&) {
                    alt = -1;
                } catch (const std::exception&) {
                    alt = -1;
                }
                answers->alts[octet] = alt < 0 ? -1 : alt;
            }
            m_pAnswers = std::move(answers);
            m_nState.store(1, std::memory_order_release);
        }
        return m_pAnswers.get();
    }

    std::atomic<int> m_nState{0}; // 0: not worked out yet, 1: m_pAnswers holds them
    std::unique_ptr<CAnswers> m_pAnswers;
    std::mutex m_lock;
};
