// The encoding plan of a header block kept in received form. Encoding a block walks its value
// tree: the frame's members, each IE, each IE's pattern bits, prefix integer and string literals,
// with type look-ups, cache checks and a position per value. A block that is encoded again
// unchanged writes the same representations in the same order, so from its second such encoding
// on the headers PDU value keeps, in its encoding cache, a compact list of what the encoding
// needs: the pattern bits and prefix integer of each representation, the text, coding options
// and prefix width of each string literal, and the members it encodes as usual (anything that does
// not fit the list: the frame's own members, an IE with raw data or an unusual member). Later
// encodings code every prefix integer and string literal (Huffman included) from the list
// instead of walking the tree.
//
// The plan holds no wire encoding and never outlives the state it was made from: every change of
// a value below the headers PDU value drops the encoding caches up to the root, and with them
// the plan. A string literal's value is found again through its places and checked (same value,
// descriptor and sender flags, which change without a change mark; no raw or stray data) before
// its literal is coded; any difference and the block is encoded from the tree, its plan made
// anew. A plan serves only the options
// and the start bit it was made for (like a kept wire encoding, a plan leaves the positions that
// its first encoding stored where they are), only while no value may keep its wire encoding
// (threshold 0xFF or sender options: then nothing counts encodings), never when the encoding
// read the encoding context, and it is kept only when coding from it gave exactly the octets of
// the encoding of the tree.
#pragma once

#include "fieldtypes/tlv/TLVPDU.h"

#include <string>
#include <vector>

class CHTTP2HeadersPDU;

namespace fieldtypes {

// The received-order encoding of a header block (EncodeHTTP2BlockInReceivedOrder) through its
// plan: coded from the plan when one fits, else encoded from the tree (and a plan kept for the
// next time where that applies).
void EncodeHTTP2BlockWithPlan(const CHTTP2HeadersPDU& type, const CZuDVStruct* val, CZuBitString& out, DWORD opts);

// Whether plans are made and used (on by default; off gives the encoding from the tree, which the
// tests compare with).
void SetHTTP2EncodePlans(bool on);
bool HTTP2EncodePlans();
// Whether the value holds a plan (for tests).
bool HasHTTP2EncodePlan(const CZuDV* val);

// What a header IE's encoding adds to a plan (filled by CHTTP2Header::AppendEncodePlan).
class CHTTP2PlanBuilder
{
public:
    enum class EOp : uint8_t
    {
        bits,    // value: width bits (pattern bits of a representation)
        integer, // value: the prefix integer of width bits
        literal, // a: the string literal's entry
        item,    // a frame member or element, encoded as usual
    };
    struct COp
    {
        EOp kind;
        uint8_t width;
        int32_t a;      // literal: its entry; item: the member
        uint64_t value; // bits, integer: the number; item: the element (-1: the member itself)
    };
    struct CLiteral
    {
        int32_t prefix;          // the string literal's prefix width (what the services code it with)
        const CZuDV* ie;         // its IE (for fetching ahead; never read through)
        const CZuDV* value;      // the value, found again through member/element/place
        const CZuDTD* valueType; // its descriptor
        int32_t member, element, place;
        uint32_t textAt, textLength;
        DWORD options, sender;
    };

    // The IE whose representation follows: member of the frame, element (-1: none).
    void BeginIE(const CZuDV* ie, int32_t member, int32_t element);
    void Bits(uint64_t value, uint32_t width);
    void Integer(uint64_t value, int32_t prefix);
    // The string literal of the IE's member at the place: its own literal (text null) or the
    // literal of the given text of a text-typed value. False when the value does not encode as a
    // plain string literal of those characters.
    bool Literal(const CZuDV* value, int32_t place, const CZuCharString* text, DWORD opts);
    void Item(int32_t member, int32_t element);
    // Drops what the IE since BeginIE added (its representation is encoded as usual).
    void Rollback();

    std::vector<COp> m_ops;
    std::vector<CLiteral> m_literals;
    std::string m_text;

private:
    const CZuDV* m_pIE = nullptr;
    int32_t m_nMember = -1;
    int32_t m_nElement = -1;
    size_t m_nOpsAtIE = 0;
    size_t m_nLiteralsAtIE = 0;
    size_t m_nTextAtIE = 0;
};

} // namespace fieldtypes
