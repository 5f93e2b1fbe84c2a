// HTTP/2 frames that carry a header block (HEADERS, PUSH_PROMISE, CONTINUATION). The frame is a
// TLV PDU whose IEs are HPACK header field representations (RFC 7541); after the IEs were
// decoded as ordinary members, the headers PDU strips the padding, resolves the static and
// dynamic table references in wire order, keeps the dynamic table of the connection direction,
// gives every IE that refers to the dynamic table its resolved text and collects the MIME headers
// that the body decoders need ("Current MIME Headers").
//
// The HTTP definitions own the connection look-up, the static table and the text types of the
// header values; they install them through CHTTP2Services. Without it nothing is resolved and
// the frame decodes as a plain TLV PDU.
#pragma once

#include "fieldtypes/http2/HPACKCondMemo.h"
#include "fieldtypes/http2/HPACKIndexedField.h"
#include "fieldtypes/http2/HPACKResolution.h"
#include "fieldtypes/http2/HPACKValueMemo.h"
#include "fieldtypes/http2/HTTP2EncodePlan.h"
#include "fieldtypes/tlv/TLVPDU.h"
#include "stack/model/PCO.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

// What the headers PDU takes from the HTTP definitions (and, for text-typed header values, from
// the text-protocol engine).
class CHTTP2Services
{
public:
    virtual ~CHTTP2Services() = default;
    // The connection-state element of the direction of the PDU node's lower PDUs (created when
    // asked); with the per-PCO flag the context's first element. Null when there is none.
    virtual CZuDVStruct* HTTP2_GetConnection(CZuDV* encoco, int32_t perPCO, CZuPDUNode* node, BOOL create) const = 0;
    // The header name of static table entry 1 to 61.
    virtual CString StaticName(int64_t index) const = 0;
    // The text of StaticName's answer, kept by the services while they live; null when they keep
    // none (StaticName is asked).
    virtual const char* StaticNameText(int64_t /*index*/) const { return nullptr; }
    // Whether the descriptor is a text type (its values are written and read as text).
    virtual BOOL IsTextType(const CZuDTD* dtd) const = 0;
    // The text form of a value of a text type; false on failure.
    virtual BOOL EncodeText(const CZuDV* val, CString& out, DWORD flags) const = 0;
    // Reads a value of a text type from the whole text; false on failure.
    virtual BOOL DecodeText(CZuDV* val, const CString& text, DWORD flags) const = 0;
    // The text that the string literal at the position carries for a value of the text type (its
    // octets as received, whatever its grammar made of them); false when there is none.
    virtual BOOL ReceivedText(const CZuDTD* /*textType*/, const CZuBitString& /*in*/, int32_t /*pos*/,
                              CString& /*out*/) const
    {
        return FALSE;
    }
    // ReceivedText's answer where it comes without decoding a value (nothing traced); false
    // otherwise (ReceivedText may still find a text).
    virtual BOOL ReadLiteralText(const CZuDTD* /*textType*/, const CZuBitString& /*in*/, int32_t /*pos*/,
                                 CString& /*out*/) const
    {
        return FALSE;
    }
    // Whether the text type reads every text of that many decimal digits, the first not 0, as it
    // reads any other of them but for the number it gives: a lone integer of base 10, without
    // text elements of its own, constraints, confinement to named values or a narrower width,
    // that takes numbers of that many digits, its text in an HPACK string literal.
    virtual bool ReadsNumbersAlike(const CZuDTD* /*textType*/, int32_t /*digits*/) const { return false; }
    // The two halves of the encoding of a value of a text type, given the text flags that its
    // encoding entry passes on: the text written for the value (its rendering, or the received
    // text that a lenient value kept; a value that fails to render throws as its encoding does),
    // and the bits of that text for the value (string literal with the value's kept coding, then
    // any stray data past its end). False when the value is not of a text type.
    virtual BOOL RenderValueText(const CZuDV* /*val*/, CZuCharString& /*out*/, DWORD /*flags*/) const { return FALSE; }
    virtual BOOL EncodeValueText(const CZuDV* /*val*/, const CZuCharString& /*text*/, CZuBitString& /*out*/,
                                 DWORD /*flags*/) const
    {
        return FALSE;
    }
    // For encoding plans: the prefix width of the string literal with which CodeLiteral
    // writes exactly what the value's encoding writes, and the coding options it passes.
    // PlainLiteralOf: a value of the HPACK string literal itself encoded with the options (chars
    // receives its characters); TextLiteralOf: the literal that EncodeValueText writes of the
    // text for the text-typed value with the text flags. 0 when the value's bits are anything
    // else.
    virtual int32_t PlainLiteralOf(const CZuDV* /*val*/, DWORD /*opts*/, DWORD& /*options*/,
                                   CZuCharString& /*chars*/) const
    {
        return 0;
    }
    virtual int32_t TextLiteralOf(const CZuDV* /*val*/, const CZuCharString& /*text*/, DWORD /*flags*/,
                                  DWORD& /*options*/) const
    {
        return 0;
    }
    // Codes the string literal of the octets with the prefix width and options that the two
    // above answered into to (room octets; its first octet holds the H bit and the low bits of
    // the length, the 7 - prefix bits above them 0): the octets written, -2 when room is less
    // than 11 + 4 octets a character, -1 when it cannot be coded.
    virtual int64_t CodeLiteral(int32_t /*prefix*/, const uint8_t* /*chars*/, uint64_t /*length*/, DWORD /*options*/,
                                uint8_t* /*to*/, uint64_t /*room*/) const
    {
        return -1;
    }
};
void ZuSetHTTP2Services(const CHTTP2Services* services);
// The "Current MIME Headers" structure of the HTTP/2 connection record, published by the HTTP
// definitions (its members are the body-describing headers that the decoding collects).
void ZuSetHTTP2CurrentMIMEHeadersType(const CZuDTDStruct* type);
const CZuDTDStruct* ZuGetHTTP2CurrentMIMEHeadersType();

// The body-describing headers per stream: a connection record whose type has "Streams" keeps,
// for each stream whose header blocks carried such headers, {"Stream Id", "MIME Headers"}, so that the DATA of one
// stream decodes with its own content type and coding while other streams interleave. "Current MIME Headers" holds
// those of the stream of the last header block. A stream whose HEADERS end it (no body follows) is dropped; at most
// kHTTP2MaxStreamRecords are kept, the oldest going first.
inline constexpr int32_t kHTTP2MaxStreamRecords = 256;
// The "MIME Headers" of the stream in the record, or null.
CZuDVStructured* ZuHTTP2StreamMIMEHeaders(CZuDVStructured* record, int64_t streamId);
// Drops the stream's entry (its body ended).
void ZuHTTP2EndStream(CZuDVStructured* record, int64_t streamId);
const CHTTP2Services* ZuGetHTTP2Services();

// The value of a header IE: a structure with the text that HPACK resolution found for it
// (name, " = ", value), shown for indexed fields that refer to the dynamic table.
class CHTTP2HeaderVal final : public CZuDVStruct
{
public:
    CHTTP2HeaderVal(CZuDTDStruct* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDVStruct(dtd, creationFlags, parent, idx)
    {
    }
    // The value as a header IE's value, else null (the class has no subclasses: its identity
    // tells).
    static CHTTP2HeaderVal* From(CZuDV* v)
    {
        return v && typeid(*v) == typeid(CHTTP2HeaderVal) ? static_cast<CHTTP2HeaderVal*>(v) : nullptr;
    }
    static const CHTTP2HeaderVal* From(const CZuDV* v) { return From(const_cast<CZuDV*>(v)); }
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    const CString& GetResolvedText() const { return m_resolved; }
    void SetResolvedText(const CString& text) { m_resolved = text; }
    void SetResolvedText(CString&& text) { m_resolved = std::move(text); }
    // The text of a grammar-typed "Value" as its string literal carried it (the dynamic table and
    // the resolution take the field as the peer sent it, also when the grammar rejected it).
    const CString* GetReceivedValue() const { return m_bReceived ? &m_received : nullptr; }
    void SetReceivedValue(const CString& text)
    {
        m_received = text;
        m_bReceived = true;
    }
    // The field's place among the fields of a header block joined from several frames (-1: not
    // joined; the places of a block's fields in its frame give its order): the fields of the
    // earlier frames have no place in the frame that ends the block.
    int32_t GetBlockIndex() const { return m_nBlockIndex; }
    void SetBlockIndex(int32_t index) { m_nBlockIndex = index; }
    // Of a field of a joined block: the octets of the block that came in the frames before the one
    // that ends it (that frame writes back only the octets after them, its own fragment).
    int32_t GetEarlierOctets() const { return m_nEarlierOctets; }
    void SetEarlierOctets(int32_t octets) { m_nEarlierOctets = octets; }

private:
    CString m_resolved;
    CString m_received;
    bool m_bReceived = false;
    int32_t m_nBlockIndex = -1;
    int32_t m_nEarlierOctets = -1;
};

// A header field representation (RFC 7541 section 6) as a structure whose leading members are
// the pattern bits: "Presentation" (1 indexed, 0 literal), "Indexing" (1 incremental indexing),
// "Further indexing permission" (1 never indexed), then the prefix integer "Index" and the string
// literals "Name" and "Value". The pattern bits decide the prefix width of "Index": 7 after
// "Presentation", 6 after "Indexing", 4 after "Further indexing permission". A type without
// "Index" (the dynamic table size update) codes its "Value" as the prefix integer, width 5.
//
// The entry is an IE of the headers PDU without an identifier of its own: the PDU decides from
// the pattern bits and the index which entry a representation is (CHTTP2HeadersPDU::FindIEMbr).
class CHTTP2Header : public CZuDTDStruct, public CIEWithComplexIEI
{
public:
    CHTTP2Header() = default;
    CHTTP2Header(const CHTTP2Header& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const override;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override;
    // An indexed field that refers to the dynamic table shows "dynamic value: " and its resolved
    // text ("unknown" when nothing was resolved).
    void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // The headers PDU finds its entries itself.
    BOOL IsIEAt(const CZuBitString&, int32_t) const override { return FALSE; }
    // Adds to the block's encoding plan what EncodeValSpecific writes for the value with the
    // options; false when the value's encoding takes anything that a plan does not hold (the
    // caller drops what was added and encodes the IE as usual).
    bool AppendEncodePlan(const CZuDV* val, DWORD opts, fieldtypes::CHTTP2PlanBuilder& plan) const;

private:
    // The places of "Index", "Value", "Presentation" and "Indexing", learnt at the first coding
    // (again when the member table changed since); a copy of the type learns them anew.
    struct CPlaces
    {
        CPlaces() = default;
        CPlaces(const CPlaces&) {}
        CPlaces& operator=(const CPlaces&) { return *this; }
        // The member table's stamp the places were learnt for (0: none yet).
        std::atomic<uint64_t> stamp{0};
        std::atomic<int32_t> index{-1}, value{-1}, presentation{-1}, indexing{-1};
    };
    const CPlaces& Places(const CZuDVStructured* val) const;
    // What the update of the conditional members does for the controlling member ctrl (m) of
    // this type when it is absent from sv (a value of this type); placed as for the memo.
    void DropControlled(CZuDVStructured* sv, int32_t ctrl, const CMbr& m, bool placed) const;
    mutable CPlaces m_places;
    // Of an indexed field about to decode into a fresh value: whether its members may be held
    // compactly (index: its index, end: the position after it), or have to be made, or are made
    // and tell how they came out (learn).
    enum class CompactCase
    {
        none,
        compact,
        learn,
    };
    CompactCase IndexedCase(const CZuDVStructured* sv, const CZuBitString& in, int32_t pos, int64_t& index,
                            int32_t& end) const;
    // Whether the member decoding made exactly what the compact form of the indexed field makes.
    bool MadeAsCompact(const CZuDVStructured* sv, int32_t start, int32_t end, int64_t index) const;
    fieldtypes::CHPACKIndexedMemo m_indexedMemo;
    // The text-typed values read from string literals of this entry.
    fieldtypes::CHPACKValueMemo m_valueMemo;
    // The conditional members that each pattern-bit value calls for.
    fieldtypes::CHPACKCondMemo m_condMemo;
};

// Every field that no static entry describes: a literal with a new name, a reference to the
// dynamic table, and a static entry that stands in a block a second time (the IE "other").
class CHTTP2ArbitraryHeader : public CHTTP2Header
{
public:
    CHTTP2ArbitraryHeader() = default;
    CHTTP2ArbitraryHeader(const CHTTP2ArbitraryHeader& src) = default;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

// The dynamic table size update: "Table Update Prefix" (3 bits, 001) and "Value" (prefix 5).
class CHTTP2TableUpdateHeader : public CHTTP2Header
{
public:
    CHTTP2TableUpdateHeader() = default;
    CHTTP2TableUpdateHeader(const CHTTP2TableUpdateHeader& src) = default;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
};

class CHTTP2HeadersPDU : public CTLVPDU
{
public:
    explicit CHTTP2HeadersPDU(DWORD flags = ZU_TLV_ANY_ORDER | ZU_TLV_REORDER | ZU_TLV_INTERLEAVED);
    CHTTP2HeadersPDU(const CHTTP2HeadersPDU& src) = default;

    // Records "Flags" and "Pad Length" by name (-1 when absent) and whether "Flags" has
    // "End Stream"; with "Pad Length" the last member ("Padding") is left out of the TLV decoding.
    // Called when the type is finished.
    void RecordFrameMbrs();
    // The member of the array of header IEs with literal names, and the member of the dynamic
    // table size update IE (skipped by the resolution); -1 for none.
    void SetArbitraryHeaderIdx(int32_t idx) { m_nArbitraryIdx = idx; }
    void SetTableUpdateIdx(int32_t idx) { m_nTableUpdateIdx = idx; }
    int32_t GetFlagsIdx() const { return m_nFlagsIdx; }
    int32_t GetPadLengthIdx() const { return m_nPadLengthIdx; }
    bool HasEndStreamFlag() const { return m_bEndStream; }

    // Records each header entry as it is added: the arbitrary entry and the size update by their
    // class; a static entry by the first named value of its "Presentation" (1 indexed, 0 literal)
    // and the named values of its "Index" (the static indexes it stands for).
    void RegisterMbr(CZuDTDMembered* owner, CZuDTD* type, BOOL isIE) override;
    // With header entries registered: the entry of the representation at the position, found
    // from its pattern bits and index (RFC 7541 section 6); index 0, dynamic indexes, indexes no
    // entry stands for and an entry already decoded in this block go to the arbitrary entry.
    // Without them, the entries decide by themselves.
    int32_t FindIEMbr(const CZuDTDMembered* owner, const CZuBitString& in, int32_t pos, int64_t& iei,
                      const std::vector<int32_t>* seen) const override;
    int32_t GetArbitraryHeaderIdx() const { return m_nArbitraryIdx; }
    int32_t GetTableUpdateIdx() const { return m_nTableUpdateIdx; }

    void DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const override;
    // In member order the dynamic table size updates come first among the header IEs: RFC 7541
    // section 4.2 admits them only at the start of a block. Received order (preserve) and
    // random-filled values keep the TLV PDU's own order.
    void EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const override;
    // Errors inside an IE's "Value" are held (the first one) and decoding goes on after the IE.
    void DecodeIE(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts,
                  std::exception_ptr& firstError) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;

    // Whether a whole block goes on after the frame fields that were read ahead instead of
    // reading them again (on by default; off gives the general decoding that the tests compare
    // with).
    static void SetDirectDecode(bool on);
    static bool DirectDecode();

private:
    // What a frame of a header block split over frames does: hold its fragment (the block goes
    // on), or decode the joined block (the fragments held and its own). blockStart: where the
    // frame's fragment begins. The frame fields before readFrom were read already and end at
    // readPos.
    struct CBlockSplit
    {
        bool held = false;
        bool endStream = false;
        int32_t blockStart = -1;
        CZuBitString joined;
        // The frame fields before the block read ahead cleanly: those before readNext, ending at
        // readEnd (-1: not read).
        int32_t readNext = -1;
        int32_t readEnd = -1;
        // The member "Stream Identifier" as the split looked it up (-2: not looked up).
        int32_t streamIdIdx = -2;
    };
    CBlockSplit SplitBlock(CZuDVStructured* sv, const CZuBitString& in, int32_t readFrom, int32_t readPos, DWORD opts,
                           CZuDVStruct* conn, int32_t perPCO, UINT blockEnd) const;
    // held: the header IE members that can hold values after a direct decoding (each at least
    // once, in any order), or null to look at every IE member.
    void ResolveHeaders(CZuDVStructured* sv, CZuDVStruct* conn, CZuDV* encoco, int32_t perPCO,
                        const CHTTP2Services& services, DWORD opts, int64_t streamId,
                        const std::vector<int32_t>* held) const;

    // The header IEs of a whole block after the frame fields, which were read ahead up to the
    // first IE: what the TLV decoding does for this PDU's format (IEs in any order, one
    // occurrence per step, no unrecognized-IE list), over member lists made once per type.
    // False, with nothing done, where the format or the value is another (the TLV decoding
    // takes it). held, when given, gets the IE members that can hold values afterwards (those
    // given values, those that were not cleared), also when the decoding throws; it is left
    // empty, with false, where no member of a header IE controls others and it cannot tell.
    bool DecodeIEsDirect(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts,
                         std::vector<int32_t>* held = nullptr, bool* heldKnown = nullptr) const;
    // The frame that ends a block joined from several frames writes its own fragment: the block's
    // fields in their order, less the octets that the earlier frames carried. False, with nothing
    // written, for a value whose fields are not those of a joined block.
    bool EncodeJoinedFragment(const CZuDVStructured* sv, CZuBitString& out, DWORD opts) const;
    // The IE members by kind, made for a member table (its stamp).
    struct CIELists
    {
        uint64_t stamp = 0;
        std::vector<int32_t> optional, mandatoryArrays, mandatory;
        // The optional members as runs of consecutive members [first, end).
        std::vector<std::pair<int32_t, int32_t>> optionalRuns;
        std::vector<char> isArray;
        // The IE members that the decoding does not clear first, and whether any IE member
        // controls others.
        std::vector<int32_t> kept;
        bool anyLinked = false;
    };
    std::shared_ptr<const CIELists> IELists() const;
    struct CIEListsHolder
    {
        CIEListsHolder() = default;
        CIEListsHolder(const CIEListsHolder&) {}
        CIEListsHolder& operator=(const CIEListsHolder&) { return *this; }
        std::mutex lock;
        std::shared_ptr<const CIELists> lists;
    };
    mutable CIEListsHolder m_ieLists;

    // The members that the resolution reads of the IEs of each member (learnt from its first IE;
    // a copy of the type learns them anew).
    struct CIEMemberCache
    {
        CIEMemberCache() = default;
        CIEMemberCache(const CIEMemberCache&) {}
        CIEMemberCache& operator=(const CIEMemberCache&) { return *this; }
        std::mutex lock;
        std::vector<std::pair<bool, fieldtypes::CHPACKResolution::CIEMembers>> byMember;
    };
    mutable CIEMemberCache m_ieMembers;

    int32_t m_nFlagsIdx = -1;
    int32_t m_nPadLengthIdx = -1;
    bool m_bEndStream = false;
    int32_t m_nArbitraryIdx = -1;
    int32_t m_nTableUpdateIdx = -1;
    // Static index (1 to 61, the only ones looked up) -> member of its indexed entry, and of its
    // literal-name entry; -1 for none. The first entry registered for an index keeps it.
    static constexpr size_t kStaticSlots = 62;
    std::array<int32_t, kStaticSlots> m_indexedIE = MakeNoEntries();
    std::array<int32_t, kStaticSlots> m_literalIE = MakeNoEntries();
    static constexpr std::array<int32_t, kStaticSlots> MakeNoEntries()
    {
        std::array<int32_t, kStaticSlots> a{};
        for (int32_t& e : a)
            e = -1;
        return a;
    }
    bool m_bEntriesRegistered = false;
};

// The length-wrapped headers PDU (the HTTP/2 frame with its length): the fragment of a block that
// goes on in later frames encodes before the padding.
template <>
void CWrapInLen<CHTTP2HeadersPDU>::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD flags) const;

// The length-wrapped headers PDU: a deep clone makes its IE tables from its own member types.
template <> inline std::unique_ptr<CZuDTD> CWrapInLen<CHTTP2HeadersPDU>::Clone(BOOL deep) const
{
    std::unique_ptr<CWrapInLen<CHTTP2HeadersPDU>> copy(new CWrapInLen<CHTTP2HeadersPDU>(*this));
    if (deep) {
        CZuDTD::CloneSubDTDs(copy.get());
        copy->ReRegisterDeep();
    }
    return copy;
}
