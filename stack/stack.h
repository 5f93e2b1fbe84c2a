// The protocol stack model: PCOs with their registered PDU types, transformers and event sets,
// the data-type registry with its registration calls and finishing pass, type references, the
// provider with its per-thread decoding context, encoding contexts, hooks, PDU tree objects and
// the reassembly of segmented SDUs, the send encoder with its PDU-tree operations, generalized
// PDU types, PDU defaults and registered-type conditions; the stored form of values and PDU
// trees; the decode and text dump of captured frames.
#pragma once

#include "datatypes/datatypes.h"

#include "stack/capture/DecodedMessage.h"
#include "stack/capture/StoredState.h"
#include "stack/capture/ViewRows.h"
#include "stack/decode/Decode.h"
#include "stack/model/EncocoGroup.h"
#include "stack/model/EventCodeRange.h"
#include "stack/model/EventSets.h"
#include "stack/model/PCO.h"
#include "stack/model/SegmentationRecords.h"
#include "stack/model/Transceiver.h"
#include "stack/model/Transformer.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/pdutypes/GnrlzdPDUType.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/pdutypes/RegTypeConds.h"
#include "stack/persist/ValueRecords.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/Encoco.h"
#include "stack/provider/Hooks.h"
#include "stack/provider/Provider.h"
#include "stack/provider/ProviderState.h"
#include "stack/reassembly/Reassembly.h"
#include "stack/registry/DataTypeRef.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/script/StackScript.h"
#include "stack/send/SendPDUTree.h"
#include "stack/send/SendText.h"
#include "stack/transceivers/TransceiverRun.h"
