// A sub-value discriminator that answers from a few bits of its PDUs by a table of the full
// decode's own answers. Key says which data it answers for and how: Key::kCount answers, worked
// out once by the full decode of Key::Input(i) each; Key::Index(bits) is the answer that data
// takes (-1: none, the full decode answers). Key must hold only where the owner type's decode
// reads its key from those bits and writes it no more afterwards. An input that finds no
// alternative (its error text), a decode nested near the depth limit and an owner type that has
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

template <class Base, class Key> class CZuPrecomputedDiscr final : public Base
{
public:
    template <class... Args> explicit CZuPrecomputedDiscr(Args&&... args) : Base(std::forward<Args>(args)...) {}
    CZuPrecomputedDiscr(const CZuPrecomputedDiscr& src) : Base(src) {}

    int32_t Get(const CZuBitString& bits, CString* error) override
    {
        if (CZuDecodeDepthGuard::Depth() + 2 < kZuMaxDecodeDepth) {
            const int32_t i = Key::Index(bits);
            const CAnswers* answers = i >= 0 ? Answers() : nullptr;
            if (answers) {
                const int32_t alt = answers->alts[i];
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
    std::unique_ptr<CZuTypeDiscr> Clone() const override { return std::make_unique<CZuPrecomputedDiscr>(*this); }

private:
    struct CAnswers
    {
        const CZuDTD* owner = nullptr;
        int32_t mbrCount = -1;
        int32_t alts[Key::kCount] = {}; // -1: the full decode answers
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
            for (int32_t i = 0; i < static_cast<int32_t>(Key::kCount); ++i) {
                int32_t alt = -1;
                try {
                    alt = this->GetByFullDecode(Key::Input(i), nullptr);
                } catch (const CException&) {
                    alt = -1;
                } catch (const std::exception&) {
                    alt = -1;
                }
                answers->alts[i] = alt < 0 ? -1 : alt;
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

// The key in the first octet: data of at least one octet takes the full decode's answer on its
// first octet alone.
struct CZuFirstOctetKey
{
    static constexpr size_t kCount = 256;
    static int32_t Index(const CZuBitString& bits)
    {
        return bits.GetLengthInBits() >= 8 ? static_cast<int32_t>(bits.GetBits(0, 8, 0)) : -1;
    }
    static CZuBitString Input(int32_t i)
    {
        const BYTE one = static_cast<BYTE>(i);
        return CZuBitString(&one, 1);
    }
};

template <class Base> using CZuFirstOctetDiscr = CZuPrecomputedDiscr<Base, CZuFirstOctetKey>;
