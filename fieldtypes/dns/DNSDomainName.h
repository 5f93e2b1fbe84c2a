// CDNSDomainName: DNS domain names, an array of labels (8-bit character strings) with the wire
// form of RFC 1035 section 3.1 and the message compression of section 4.1.4. Decoding follows
// compression pointers, which must lead strictly backwards (error 62023 otherwise); encoding
// writes names in full, except that a name decoded with "Preserve" (flag 0x2000) is written
// again with the pointer it arrived with when the message still holds the same labels there.
// The value also shows and accepts the dotted text.
#pragma once

#include "fieldtypes/wrappers/StructKinds.h"

#include "datatypes/model/DVKinds.h"

class CDNSDomainName : public CZuDTDArray
{
public:
    // Sender options of a decoded name: the compression pointer it arrived with.
    class CXSenderOpts : public CZuDTD::CXSenderOpts
    {
    public:
        void EncodeGeneric(CZuBitString& bits) const override;
        void DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version) override;
        std::unique_ptr<CZuDTD::CXSenderOpts> Clone() const override;

        int32_t TailLabelIdx = -1; // labels written in full before the pointer; -1: none recorded
        uint32_t TailOffset = 0;   // the octet offset the pointer holds
    };

    // maxLabelLen > 0 permits labels of 1 to maxLabelLen characters; restrictAlphabet permits
    // only 0-9, A-Z, a-z, '-' and '_' in labels.
    CDNSDomainName(int32_t rootTerminated, int32_t keepTail, int32_t maxLabelLen, int32_t lengthPrefixBase,
                   int32_t restrictAlphabet);
    CDNSDomainName(const CDNSDomainName& src);
    ~CDNSDomainName() override;

    void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override;
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    CString GetKindDescr() const override;
    CString GetSyntaxDescr() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    std::unique_ptr<CZuDTD::CXSenderOpts> NewXSenderOpts() const override;
    CZuDTDArray* AsArray() override { return this; }

    // The bit at which pointer offsets count: 16 when lengthPrefixBase is set and the value's
    // outermost value has a present member "Length" (DNS over TCP), else 0.
    int32_t GetPointerBase(const CZuDV* val) const;

    // The program-wide instance (1, 1, 63, 0, 1), made on first use.
    static CDNSDomainName* GetShared();

    int32_t rootTerminated;
    int32_t keepTail;
    int32_t lengthPrefixBase;

private:
    void DecodeName(CZuDVArray* val, const CZuBitString& bits, int32_t& pos, DWORD opts, int32_t base) const;
    void EncodeLabels(const CZuDVArray* val, int32_t count, CZuBitString& bits, DWORD opts) const;
    bool TryCompression(const CZuDVArray* val, const CXSenderOpts& xso, CZuBitString& bits, DWORD opts) const;
};

// What the two value classes of a domain name share: the dotted text both ways.
class CDNSDomainNameValBase
{
public:
    virtual ~CDNSDomainNameValBase() = default;
    // The labels' texts joined with "." (no trailing dot; the root name gives the empty text).
    static CString GetNameText(const CZuDVArray* val);
    // The labels cut from the text at each "."; the text after the last "." is a label only
    // when it is not empty ("a.b." two labels, "a..b" three, "." one empty label, "" none).
    static void SetNameText(CZuDVArray* val, const char* text);
};

class CDNSDomainNameVal : public CZuDVArray, public CDNSDomainNameValBase
{
public:
    CDNSDomainNameVal(CDNSDomainName* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    void FormatVal(CString& text, DWORD dispFlags) const override;
    void ToVariant(VARIANT& var) const override;
    BOOL FromStr(const char* text, CString* error) override;
    CString GetKindName() const override;
    CString GetNameText() const { return CDNSDomainNameValBase::GetNameText(this); }
};

class CDNSDomainNameFieldVal : public CZuDVArrayField, public CDNSDomainNameValBase
{
public:
    CDNSDomainNameFieldVal(CDNSDomainName* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* storage,
                           int32_t bitOffset);
    void FormatVal(CString& text, DWORD dispFlags) const override;
    void ToVariant(VARIANT& var) const override;
    BOOL FromStr(const char* text, CString* error) override;
    CString GetKindName() const override;
    CString GetNameText() const { return CDNSDomainNameValBase::GetNameText(this); }
};
