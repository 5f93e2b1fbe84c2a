// The protocol stack model: PCOs with their registered PDU types, transformers and event sets,
// the data-type registry with its registration calls and finishing pass, type references, the
// provider with its per-thread decoding context, encoding contexts, hooks, PDU tree objects and
// the reassembly of segmented SDUs.
#pragma once

#include "datatypes/datatypes.h"

#include "stack/decode/Decode.h"
#include "stack/model/EncocoGroup.h"
#include "stack/model/EventCodeRange.h"
#include "stack/model/EventSets.h"
#include "stack/model/PCO.h"
#include "stack/model/SegmentationRecords.h"
#include "stack/model/Transceiver.h"
#include "stack/model/Transformer.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/provider/DecodingContext.h"
#include "stack/provider/Encoco.h"
#include "stack/provider/Hooks.h"
#include "stack/provider/Provider.h"
#include "stack/provider/ProviderState.h"
#include "stack/reassembly/Reassembly.h"
#include "stack/registry/DataTypeRef.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/transceivers/TransceiverRun.h"
