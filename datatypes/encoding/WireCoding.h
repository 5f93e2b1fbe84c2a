// Wire ("specific") encoding and decoding of values: the value-level wrappers with positions,
// raw-data substitutes, error paths and the encoding cache; the wire layouts of the built-in
// kinds; trailing stray data; ordering by encoding position.
#pragma once

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/model/ValueCasts.h"

class CZuExceptions;

// Encoding option word.
constexpr DWORD ZU_ENC_METHOD_MASK = 0xF;
constexpr DWORD ZU_ENC_SPECIFIC = 1;
constexpr DWORD ZU_ENC_GENERIC = 8;
constexpr DWORD ZU_ENC_SENDER_BITS = 0xFF0;
constexpr DWORD ZU_ENC_WITH_SENDER_OPTS = 0x2000;

// A method nibble of 0 is read as 1 (bits 1-3 cleared, bit 0 set).
inline DWORD ZuNormalizeEncOpts(DWORD opts)
{
    return (opts & ZU_ENC_METHOD_MASK) == 0 ? (opts & ~0xEu) | 1 : opts;
}

// The cached wire encoding of a value: the bits and the offset at which they started.
class CZuEncCacheBitStr : public CZuDV::CEncCache
{
public:
    CZuEncCacheBitStr(DWORD opts, int32_t start) : CZuDV::CEncCache(opts & ZU_ENC_METHOD_MASK), m_nStart(start) {}
    const CZuBitString* GetBits() const override { return &m_bits; }
    std::unique_ptr<CEncCache> Clone() const override { return std::make_unique<CZuEncCacheBitStr>(*this); }
    CZuBitString& Bits() { return m_bits; }
    int32_t GetStart() const { return m_nStart; }

private:
    CZuBitString m_bits;
    int32_t m_nStart;
};

// Hook of the open-type binding: before an open value with a parent is decoded, binds it to
// the type that its table constraint selects. Installed by the layer that resolves tables.
using ZuBindOpenValueFn = void (*)(CZuDV* openVal);
void ZuSetBindOpenValueHook(ZuBindOpenValueFn fn);
void ZuBindOpenValue(CZuDV* openVal);
// Hook of the value-path text put in front of decoding errors (default: steps joined by ".").
using ZuValPathTextFn = CString (*)(const CArrayEx<CString>& path);
void ZuSetValPathTextHook(ZuValPathTextFn fn);
CString ZuValPathText(const CArrayEx<CString>& path);

// Wire data nested deeper than kZuMaxDecodeDepth (DecodeDepth.h) raises ZuErr::text, as does a
// size field whose number gives no valid size (decoding errors with their own text that the
// decode entry keeps).

// Value-level wire encoding and decoding (bodies of the CZuDV operations of the same names).
void ZuEncodeSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts);
void ZuDecodeSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts);
// What ZuDecodeSpecific does for a value that neither of its direct paths (a plain integer, a
// plain octet string: PlainIntegerDecode.h) takes, for callers that tried both on the same value
// at the same position just before.
void ZuDecodeSpecificGeneral(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts);
// The cache object when its method matches the option word (nibble 0 matches any), else null.
CZuEncCacheBitStr* ZuGetEncCache(const CZuDV* val, DWORD opts);
// Counts one wire encoding of the value; answers whether this encoding is to be cached.
bool ZuCountForEncCache(const CZuDV* val, DWORD opts);
// The position of an integer field of w bits at start; fields in bit order 1 that are not whole
// octets get each bound mirrored inside its octet.
CZuDV::EncPos ZuIntegerFieldPos(int32_t start, int32_t w, bool lsbFirst);
// Gives the error the value's path and puts the path text and ": " in front of its
// description, unless it was already stamped.
void ZuStampExceptionPath(const CZuDV* val, CExceptionEx& e);

// Wire layouts of the built-in kinds (bodies of CZuDTD::EncodeValSpecific/DecodeValSpecific).
void ZuEncodeValSpecificBuiltin(const CZuDTD* dtd, const CZuDV* val, CZuBitString& bits, DWORD opts);
void ZuDecodeValSpecificBuiltin(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts);
// Character strings: each code in the descriptor's bits per character and bit order; the
// decoder reads as many characters as the value's current size.
void ZuEncodeCharStrSpecific(const CZuDTDCharStr* dtd, const CZuDV* val, CZuBitString& bits);
void ZuDecodeCharStrSpecific(const CZuDTDCharStr* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos);
// Members first .. end-1 of a structured value, with trial decodes of optional members that
// have a presence condition and the update of the conditional members after each member.
void ZuDecodeMbrs(const CZuDTDStructured* dtd, CZuDVStructured* val, int32_t first, int32_t end,
                  const CZuBitString& bits, int32_t& pos, DWORD opts);
// After a structure's decode: when its members were laid out in reversed bit order inside one
// octet, the structure's value range spans from the start of the last member to the end of the
// first.
void ZuSpanReversedMbrs(CZuDV* sv, const CZuDV* firstVal, const CZuDV* lastVal);
// The same from the value ranges of the first and the last member.
void ZuSpanReversedRanges(CZuDV* sv, const CZuEncRange& firstRange, const CZuEncRange& lastRange);
// Creates or removes the conditional members that member ctrlIdx controls.
void ZuUpdateCondMbrs(CZuDVStructured* val, int32_t ctrlIdx, DWORD creationFlags);
void ZuUpdateCondMbrsOf(const CZuDTDMembered* dtd, CZuDVStructured* val, int32_t ctrlIdx, DWORD creationFlags);
// Re-derives the fields of a fielded string from its bits over [from, to].
void ZuDecodeFields(CZuDVFielded* val, UINT from, UINT to, DWORD opts);

// Trailing stray data: index 0 within the PDU, 1 past the PDU end.
bool ZuCanHaveStrayler(const CZuDV* val, int32_t idx);
CZuDV* ZuSetStraylerBits(CZuDV* val, const CZuBitString& bits, int32_t pos, BOOL adjust, int32_t idx, int32_t base);

// Entry points (bodies of CZuDTD::Encode / Decode and of the CZuDV forms).
void ZuEncodeEntry(const CZuDTD* dtd, const CZuDV* val, CZuBitString& bits, DWORD opts);
void ZuDecodeEntry(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors,
                   DWORD opts);
void ZuEncodeInto(const CZuDV* val, CZuBitString& bits, DWORD opts);
CZuBitString& ZuEncodeValue(const CZuDV* val, CZuBitString& out, DWORD opts);
void ZuEncodeAt(const CZuDV* val, CZuBitString& bits, int32_t& pos, DWORD opts);
void ZuDecodeValue(CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts);
void ZuDecodeOrThrow(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts);
// The decoding errors that the decode entry keeps in its error list (decoding goes on after
// them); every other error ends the decode.
inline constexpr int32_t kZuKeptDecodingErrors[] = {
    ZuErr::mandatoryMemberMissing,
    ZuErr::emptyArc,
    ZuErr::insufficientBits,
    ZuErr::insufficientOctets,
    ZuErr::unrecognizedParameters,
    ZuErr::altIndexOutOfRange,
    ZuErr::enumIndexOutOfRange,
    ZuErr::charIndexOutOfRange,
    ZuErr::text,
    ZuErr::tooBigSize,
    ZuErr::badChecksum,
    ZuErr::genericEncoding,
};
// Whether the decode entry keeps an error of this code in its list.
bool ZuIsKeptDecodingError(int32_t code);

// The descriptor's text-type face, or null (also for no descriptor).
inline CZuTextType* ZuAsTextType(CZuDTD* dtd)
{
    return dtd ? dtd->AsTextType() : nullptr;
}

// Ordering of encoding positions: no position first, then by first bit (unsigned).
int32_t CompareEncPos(const CZuDV::EncPos& a, const CZuDV::EncPos& b);
int32_t ZuCompareByEncPos(const CZuDV* a, const CZuDV* b);
