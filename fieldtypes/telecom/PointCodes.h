// SS7 signalling point codes: the 14-bit code of ITU-T Q.704, the 24-bit code of ANSI T1.111
// whose three octets (network identifier, network cluster, cluster member) are named sub-values
// that can be read and set one by one, and a code of a width the definition chooses. Given a
// point-code display format, the display line also shows the structured form (2-154-2, 8-8-8)
// or a name given to the code.
#pragma once

#include "fieldtypes/wrappers/StructKinds.h"

#include "datatypes/model/DVKinds.h"
#include "foundation/text/PointCode.h"

#include <array>

// What a caller of a value text passes for point codes: the display settings (may be absent:
// then no point-code text is shown) and whether codes of other widths are shown as 8-8-8.
struct CSS7PointCodeContext
{
    const CZuPointCodeSettings* settings = nullptr;
    bool otherWidthsAs888 = false;

    // The context of the capture decoding: the point-code settings in force.
    static CSS7PointCodeContext FromDecodingSettings(bool otherWidthsAs888 = false)
    {
        return CSS7PointCodeContext{&ZuGetPointCodeSettings(), otherWidthsAs888};
    }
};

class CSS7SPC : public CZuDTDInteger
{
public:
    enum EKind : int32_t
    {
        itu14 = 0,
        ansi24 = 1,
        anyWidth = 2
    };

    // kind 2 with a width other than -1 takes that width; kind 0 is 14 bits; anything else 24.
    CSS7SPC(int32_t kind, int32_t order, int32_t width);
    CSS7SPC(const CSS7SPC& src) = default;

    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }

    // The integer decorations, then, with a context that holds settings, " (" point-code text ")"
    // unless that text is plain; with the compact flag 0x1000 the line becomes the text.
    void FormatPointCodeDecorations(const CZuDV* val, CString& text, DWORD dispFlags,
                                    const CSS7PointCodeContext* ctx) const;

    static CSS7SPC* GetShared();

    int32_t m_nKind;
};

// One octet of a 24-bit point-code value: reads and writes the parent's number.
class CSS7SPCPart : public CZuDVInteger
{
public:
    CSS7SPCPart(CZuDVInteger* parent, int32_t idx, int32_t shift);
    void DoSetVal(int64_t number) override;
    int64_t DoGetVal() const override;
    BOOL IsUndefined() const override { return FALSE; }

    static const char* PartName(int32_t idx);
    static CZuDTDInteger* GetOctetDTD();

private:
    CZuDVInteger* m_pOwner;
    int32_t m_nShift;
};

template <class T> class CSS7SPCValBase : public T
{
public:
    template <class... Args>
    explicit CSS7SPCValBase(CSS7SPC* dtd, Args&&... args) : T(dtd, std::forward<Args>(args)...), m_pSPC(dtd)
    {
        if (dtd->m_nKind == CSS7SPC::ansi24)
            for (int32_t i = 0; i < 3; ++i)
                m_parts[static_cast<size_t>(i)] = std::make_unique<CSS7SPCPart>(this, i, 8 * i);
    }

    CZuDTD* DoGetDTD() const override { return m_pSPC; }
    CString GetPseudoSubValName(int32_t idx) const override
    {
        if (HasParts() && idx >= 0 && idx < 3) return CSS7SPCPart::PartName(idx);
        return T::GetPseudoSubValName(idx);
    }
    void SetEncPos(const CZuDV::EncPos& pos) override
    {
        T::SetEncPos(pos);
        if (!HasParts() || pos.valuePos.first < 0) return;
        const int32_t s = std::min(pos.valuePos.first, pos.valuePos.last);
        for (int32_t i = 0; i < 3; ++i)
            m_parts[static_cast<size_t>(i)]->SetEncPos(CZuDV::EncPos(s + 8 * i, s + 8 * i + 7));
    }
    int32_t GetSubValCount() const override
    {
        if (this->HoldsRawData()) return T::GetSubValCount();
        return HasParts() ? 3 : 0;
    }
    CString GetSubValName(int32_t idx, BOOL scriptForm) const override
    {
        if (this->HoldsRawData()) return T::GetSubValName(idx, scriptForm);
        return HasParts() && idx >= 0 && idx < 3 ? CString(CSS7SPCPart::PartName(idx)) : CString();
    }
    int32_t GetSubValIdxByName(const char* name) const override
    {
        if (this->HoldsRawData()) return T::GetSubValIdxByName(name);
        if (!HasParts() || !name) return -1;
        for (int32_t i = 0; i < 3; ++i)
            if (CString(name) == CSS7SPCPart::PartName(i)) return i;
        return -1;
    }
    CZuDV* GetSubValAt(int32_t idx) const override
    {
        if (this->HoldsRawData()) return T::GetSubValAt(idx);
        return HasParts() && idx >= 0 && idx < 3 ? m_parts[static_cast<size_t>(idx)].get() : nullptr;
    }
    CZuDTD* GetSubValDTD(int32_t idx) const override
    {
        if (this->HoldsRawData()) return T::GetSubValDTD(idx);
        return HasParts() && idx >= 0 && idx < 3 ? CSS7SPCPart::GetOctetDTD() : nullptr;
    }

    bool HasParts() const { return m_parts[0] != nullptr; }

private:
    CSS7SPC* m_pSPC;
    std::array<std::unique_ptr<CSS7SPCPart>, 3> m_parts;
};

class CSS7SPCVal : public CSS7SPCValBase<CZuDVInteger>
{
public:
    CSS7SPCVal(CSS7SPC* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CSS7SPCValBase<CZuDVInteger>(dtd, creationFlags, parent, idx)
    {
    }
};

class CSS7SPCFieldVal : public CSS7SPCValBase<CZuDVIntegerField>
{
public:
    CSS7SPCFieldVal(CSS7SPC* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* storage,
                    int32_t bitOffset)
        : CSS7SPCValBase<CZuDVIntegerField>(dtd, creationFlags, parent, idx, storage, bitOffset)
    {
    }
};
