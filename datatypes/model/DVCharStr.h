// Character-string values: narrow text until a character above 255 arrives.
#pragma once

#include "datatypes/model/DVKinds.h"

class CZuDVCharStr : public CZuDV, public CZuDVSized
{
public:
    CZuDV* SizedDV() override { return this; }
    // A text of the shared default character-string descriptor (dtd null) or of the given one.
    explicit CZuDVCharStr(const CZuCharString& text, CZuDTDCharStr* dtd = nullptr);
    // A C string taken character by character.
    CZuDVCharStr(const char* text, CZuDTDCharStr* dtd);
    CZuDVCharStr(CZuDTDCharStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);

    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    BOOL IsEqualTo(const CZuDV* other, DWORD eqFlags) const override;
    uint64_t GetHash() const override;
    CZuDTD* DoGetDTD() const override { return m_pDTD; }
    int32_t GetSize() const override { return m_text.GetLength(); }
    void SetSize(int32_t size) override;

    // Sets the text when it differs: checks the large-value limit, copies, marks changed (also
    // while notification is suspended).
    void SetChars(const CZuCharString& text);
    // The same for count characters of a text from start, copied once (decoders set a value
    // from the part of the text they read).
    void SetCharsMid(const CZuCharString& text, int32_t start, int32_t count);
    // The characters become count characters of the source from start (-1: to its end).
    void SetMid(const CZuDVCharStr* source, int32_t start, int32_t count);
    const CZuCharString& GetChars() const { return m_text; }
    // The escaped text of the characters (body in datatypes/text/).
    CString GetText() const;

protected:
    const CZuDCSize* LastSizeDC() const;
    CZuCharString m_text;
    CZuDTDCharStr* m_pDTD;
};

class CZuDVCharStrField : public CZuDVComplexField, public CZuDVCharStr
{
public:
    CZuDVCharStrField(CZuDTDCharStr* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* storage,
                      int32_t bitOffset)
        : CZuDVComplexField(storage, bitOffset), CZuDVCharStr(dtd, creationFlags, parent, idx)
    {
        SetKind(ZuDVKind::charStrField);
    }
    void MarkChanged(BOOL deep) override;
};
