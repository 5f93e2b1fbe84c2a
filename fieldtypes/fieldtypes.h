// The protocol field-type library: reusable type descriptors from which protocol definitions
// assemble their PDUs.
//
// How a field type plugs into the descriptor family: it derives from one data-type kind
// (structure, union, array, integer, octet, bit or character string) and overrides only the
// descriptor operations its idea changes - wire encoding and decoding (EncodeValSpecific,
// DecodeValSpecific), the value factory (CreateDV), CheckDef, Clone, the per-send options
// (NewXSenderOpts), whether decoded values may carry trailing stray data (HasLengthWrapper)
// and, where needed, the display. Everything else is the kind's own. A wrapper that adds
// behaviour around a structure kind (length, total length, checksum) is an abstract mixin with
// its own inner operations (EncodeInnerVal, DecodeInnerVal) that a class template over the kind
// maps to the kind's own coding, so that wrappers stack: CWrapInChecksum<CWrapInTotalLen<
// CWrapInLen<CZuDTDStruct>>> is the IPv4 header. Members that a wrapper computes (lengths,
// checksums) are marked automatically calculated and may be left unset by a tester.
//
// Coding flags read here: 0x2000 "Preserve" (decoding records sender options, encoding
// reproduces them; TLV PDUs then write their IEs in received order), 0x100000 (lengths, sizes
// and paddings are not recomputed), 0x20000, 0x40000 and 0x80000 (checksum control), 0x10000
// (set by a TLV container while it decodes one IE). Decoders raise CExceptionEx codes that the
// decode entry collects (61265 insufficient data, 61242 missing mandatory member, 61313
// unrecognized identifier, 62017 incorrect checksum); encoders raise nothing and trace
// "WARNING: " lines instead.
//
// What a descriptor builds or fills in on first use (the generic IE and unrecognized-IE list
// types of TLV containers, the padding member's kind bits, the special-range tables) is built
// once under a lock: decoding may run on several threads with the same definitions.
#pragma once

#include "stack/stack.h"

#include "fieldtypes/addresses/IPAddress.h"
#include "fieldtypes/addresses/MACAddress.h"
#include "fieldtypes/compression/Compression.h"
#include "fieldtypes/constraints/IntMaskConstraint.h"
#include "fieldtypes/dns/DNSDomainName.h"
#include "fieldtypes/dns/DNSRecordFields.h"
#include "fieldtypes/helpers/DefinitionHelpers.h"
#include "fieldtypes/http2/HPACKResolution.h"
#include "fieldtypes/http2/HTTP2Headers.h"
#include "fieldtypes/http3/HTTP3Header.h"
#include "fieldtypes/http3/HTTP3HeadersPDU.h"
#include "fieldtypes/http3/HTTP3StreamSegments.h"
#include "fieldtypes/http3/PrefixedStruct.h"
#include "fieldtypes/imf/IMFBodyLength.h"
#include "fieldtypes/ip/ControlPrimitives.h"
#include "fieldtypes/ip/IPFamilyTypes.h"
#include "fieldtypes/numbers/PresentedIntegers.h"
#include "fieldtypes/numbers/Times.h"
#include "fieldtypes/quic/QUICMessage.h"
#include "fieldtypes/sizes/ConsistentTypes.h"
#include "fieldtypes/sizes/FixedSizeStrings.h"
#include "fieldtypes/sizes/PaddingFields.h"
#include "fieldtypes/sizes/RemoteSizes.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/sizes/ValueConstraints.h"
#include "fieldtypes/strings/CharSetStrings.h"
#include "fieldtypes/strings/NullTerminatedCharStr.h"
#include "fieldtypes/telecom/AccessPointName.h"
#include "fieldtypes/telecom/CountryCallingCodes.h"
#include "fieldtypes/telecom/DigitArrays.h"
#include "fieldtypes/telecom/MobileCountryCode.h"
#include "fieldtypes/telecom/PointCodes.h"
#include "fieldtypes/telecom/QoSBitRates.h"
#include "fieldtypes/tls/RecordCipher.h"
#include "fieldtypes/tls/TLSRecord.h"
#include "fieldtypes/tlv/TLVOneOfIEs.h"
#include "fieldtypes/tlv/TLVPDU.h"
#include "fieldtypes/unions/GovernedUnions.h"
#include "fieldtypes/vendors/VendorMap.h"
#include "fieldtypes/wrappers/Padded.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "fieldtypes/wrappers/WrappedInChecksum.h"
#include "fieldtypes/wrappers/WrappedInId.h"
#include "fieldtypes/wrappers/WrappedInLen.h"
#include "fieldtypes/wrappers/WrappedInTotalLen.h"
