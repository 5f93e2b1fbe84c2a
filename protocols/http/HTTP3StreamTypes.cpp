// The types of the "HTTP/3 Stream" PCO: the QPACK static table's named indexes, the HTTP/3
// connection record, "Start" with its stream type, the control and push stream messages, and the
// QPACK encoder and decoder streams with their instructions (RFC 9204 sections 4.3 and 4.4).
#include "protocols/http/HTTPProvider.h"

#include "fieldtypes/fieldtypes.h"
#include "fieldtypes/http3/HTTP3StreamMessages.h"
#include "fieldtypes/http3/PrefixedStruct.h"
#include "protocols/http/HPACKFieldTypes.h"
#include "protocols/http/HTTP3Streams.h"
#include "protocols/http/QPACKHeldSections.h"
#include "protocols/http/QPACKStaticTable.h"

namespace {

CZuBitString Pattern(const char* text)
{
    CZuBitString b;
    b.FromBinaryText(text);
    return b;
}

} // namespace

CZuDTDStruct* CPr_HTTP::MakeHTTP3ConnectionRecord()
{
    CZuDTDStruct* record = MakeConnectionRecord();
    auto* stream = Own<CZuDTDStruct>(new CConsistentStruct());
    stream->AddMbr(CZuIdentified("Stream Id"), CZuDTDInteger::Default(), FALSE, nullptr);
    stream->AddMbr(CZuIdentified("Stream Type"), CZuDTDInteger::Default(), FALSE, nullptr);
    stream->AddMbr(CZuIdentified("Stream Start"), CZuDTDBoolean::Default(), FALSE,
                   stream->Adopt(new CZuDVBoolean(TRUE)));
    auto* streams = Own<CZuDTDArray>(new CConsistentArrayWithMap(stream));
    streams->GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0u, 4294967295u));
    record->AddMbr(CZuIdentified("Non-Request Streams"), streams, FALSE, nullptr);
    auto* request = Own<CZuDTDStruct>(new CConsistentStruct());
    request->AddMbr(CZuIdentified("Stream Id"), CZuDTDInteger::Default(), FALSE, nullptr);
    request->AddMbr(CZuIdentified("Current MIME Headers"), m_pCurrentMIMEHeaders, FALSE, nullptr);
    auto* requests = Own<CZuDTDArray>(new CConsistentArrayWithMap(request));
    requests->GetNewSetTyped()->GetPart1().AddSizeRange(CZuRangeSize(0u, 4294967295u));
    record->AddMbr(CZuIdentified("Request Streams"), requests, FALSE, nullptr);
    record->AddMbr(CZuIdentified("Dynamic Table"), m_pDynamicTable, FALSE, nullptr);
    // The capacity the encoder set last and the maximum (RFC 9204 section 3.2.3): the one the
    // peer's decoder announced in its SETTINGS, before that the largest the encoder set; and the
    // inserts of the direction so far (0 before the first): the table evicts by the capacity, and
    // the absolute index of its first entry is the insert count less its size.
    record->AddMbr(CZuIdentified("Dynamic Table Capacity"), CZuDTDInteger::Default(), TRUE, nullptr);
    record->AddMbr(CZuIdentified("Max Dynamic Table Capacity"), CZuDTDInteger::Default(), TRUE, nullptr);
    record->AddMbr(CZuIdentified("Insert Count"), CZuDTDInteger::Default(), FALSE,
                   record->Adopt(new CZuDVInteger(0, CZuDTDInteger::Default())));
    record->AddMbr(CZuIdentified("Announced Max Table Capacity"), CZuDTDInteger::Default(), TRUE, nullptr);
    // The field sections that wait for inserts not received yet, in the order they came.
    auto* held = Own<CZuDTDStruct>(new http3streams::CQPACKHeldSection());
    held->AddMbr(CZuIdentified("Stream Id"), CZuDTDInteger::Default(), FALSE, nullptr);
    held->AddMbr(CZuIdentified("Required Insert Count"), CZuDTDInteger::Default(), FALSE, nullptr);
    held->AddMbr(CZuIdentified("Inserts Received"), CZuDTDInteger::Default(), FALSE, nullptr);
    auto* helds = Own<CZuDTDArray>(new CConsistentArray(held));
    helds->GetNewSetTyped()->GetPart1().AddSizeRange(
        CZuRangeSize(0u, static_cast<uint32_t>(http3streams::kMaxHeldSections)));
    record->AddMbr(CZuIdentified("Blocked Sections"), helds, FALSE, nullptr);
    return record;
}

void CPr_HTTP::BuildHTTP3StreamTypes(CZuTextRuleTable&, CHeaderFieldDefs& defs)
{
    const CZuDocReference& doc = defs.m_docRef;
    auto named = [&](const char* id) { return CZuIdentified(id, nullptr, nullptr, doc); };
    CZuDataTypeRegistry& registry = GetRegistry();

    // The static table's indexes, named with the entry texts and with the names.
    m_pQPACKStaticEntryType = Own(new CZuDTDInteger());
    m_pQPACKStaticNameType = Own(new CZuDTDInteger());
    for (int64_t i = 0; i < kQPACKStaticCount; ++i) {
        m_pQPACKStaticEntryType->AddNamedValStr(i, QPACKStaticEntryText(i));
        m_pQPACKStaticNameType->AddNamedValStr(i, QPACKStaticName(i));
    }

    // "Start": the stream type octet.
    auto* start = Own(new CZuDTDStruct());
    auto* streamType = Own(new CZuDTDInteger(TRUE, 8, TRUE, 0));
    const char* const streamNames[] = {"Control Stream", "Push Stream", "QPACK Encoder Stream", "QPACK Decoder Stream"};
    for (int64_t i = 0; i < 4; ++i)
        streamType->AddNamedValStr(i, streamNames[i]);
    start->AddMbr(CZuIdentified("Stream Type"), streamType, FALSE, nullptr);
    registry.RegisterType(CZuIdentified("Start"), start, 0x30, m_pcoHTTP3Stream);

    for (BYTE code : {BYTE{0}, BYTE{1}}) {
        auto* message = Own(new CHTTP3StreamMessageStruct(code));
        message->AddMbr(named("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
        registry.RegisterType(named(streamNames[code]), message, 0x30, m_pcoHTTP3Stream);
    }

    auto prefixInt = [&](int32_t prefix) { return Own(new CHPACKInteger(prefix, FALSE, TRUE)); };
    auto instruction = [&](const char* id, const char* pattern) {
        auto* s = Own(new CHTTPPrefixedStruct(Pattern(pattern)));
        defs.Add(named(id), {s, 0});
        return s;
    };
    auto makeUnion = [&](std::initializer_list<const char*> ids) {
        auto* u = Own(new CTLVOneOfIEs());
        for (const char* id : ids)
            if (const CHeaderFieldDef* def = defs.Find(id)) u->AddIEAlt(named(id), def->GetType());
        return u;
    };

    // Encoder instructions.
    instruction("Set Dynamic Table Capacity", "001")->AddMbr(named("Capacity"), prefixInt(5), FALSE, nullptr);
    CHTTPPrefixedStruct* nameRef = instruction("Insert with Name Reference", "1");
    auto* t = Own(new CZuDTDInteger(TRUE, 1, TRUE, 0));
    t->AddNamedVal(0, named("Dynamic"));
    t->AddNamedVal(1, named("Static"));
    nameRef->AddMbr(named("T"), t, FALSE, nameRef->Adopt(new CZuDVInteger(1, nullptr)));
    nameRef->AddCondMbrIfVal(named("Dynamic Index"), prefixInt(6), "T", 0, nullptr);
    auto* staticIndex = Own(new CHPACKInteger(6, TRUE, TRUE));
    staticIndex->CopyNamedVals(m_pQPACKStaticNameType);
    nameRef->AddCondMbrIfVal(named("Static Index"), staticIndex, "T", 1, nullptr);
    nameRef->AddMbr(named("Value"), CHPACKCharStr::Default(), FALSE, nullptr);
    CHTTPPrefixedStruct* literal = instruction("Insert with Literal Name", "01");
    literal->AddMbr(named("Name"), Own(new CHPACKCharStr(5)), FALSE, nullptr);
    literal->AddMbr(named("Value"), CHPACKCharStr::Default(), FALSE, nullptr);
    instruction("Duplicate", "000")->AddMbr(named("Index"), prefixInt(5), FALSE, nullptr);
    CTLVOneOfIEs* encoderUnion = makeUnion(
        {"Set Dynamic Table Capacity", "Insert with Name Reference", "Insert with Literal Name", "Duplicate"});
    auto* encoder = Own(new CHTTP3EncoderInstructions(2, encoderUnion));
    ZuSetQPACKTypes(m_pQPACKStaticEntryType, m_pQPACKStaticNameType, encoderUnion);
    registry.RegisterType(named("QPACK Encoder Stream"), encoder, 0x30, m_pcoHTTP3Stream);

    // Decoder instructions.
    instruction("Section Acknowledgment", "1")->AddMbr(named("Stream ID"), prefixInt(7), FALSE, nullptr);
    instruction("Stream Cancellation", "01")->AddMbr(named("Stream ID"), prefixInt(6), FALSE, nullptr);
    instruction("Insert Count Increment", "00")->AddMbr(named("Increment"), prefixInt(6), FALSE, nullptr);
    CTLVOneOfIEs* decoderUnion = makeUnion({"Section Acknowledgment", "Stream Cancellation", "Insert Count Increment"});
    auto* decoder = Own(new CHTTP3DecoderInstructions(3, decoderUnion));
    registry.RegisterType(named("QPACK Decoder Stream"), decoder, 0x30, m_pcoHTTP3Stream);

    http3streams::InstallHTTP3Services();
}
