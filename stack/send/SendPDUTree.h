// Building and encoding a message to send: the PDU-tree operations around the send encoder
// (CZuProvider::EncodeForSend, CZuPCO::CTransformer::PutSDU): the dry run of the editors, the
// normalisation of a Send action's PDU tree, clearing a tree, and the naming of the PDU in which an
// encoding error arose.
#pragma once

#include "stack/pdutree/PDUTree.h"
#include "stack/send/SendText.h"

class CZuPDUDefaults;

// Whether the send encoder accepts the tree (1) or not (0), checked on a copy: with a candidate,
// the node that the index path reaches holds the candidate instead of its own value for the check.
// Never throws.
int32_t ZuCheckSendable(const CZuPDUNode* tree, const CArrayEx<int32_t>& indexPath, CZuDV* candidate, BOOL complete);
// ZuCheckSendable on the tree's root with no index path and no candidate.
int32_t ZuIsSendable(const CZuObjectPDUTree* tree, BOOL complete);
// Brings a Send action's PDU tree into a sendable shape in place: drops unsendable and unlinkable
// PDUs and (unless kept stays set) completes the bottom from the PDU defaults.
void ZuAdjustSendPDUTree(CZuObjectPDUTree* tree, CZuPDUDefaults* defaults, BOOL& kept, BOOL complete);
// Deletes every value of the node's subtree, destroys its child nodes and clears its value.
void ZuClearPDUTree(CZuPDUNode* node);

// The place of a node's PDU among the PDUs of its tree that have the same type (post-order, 0 for
// the first); -1 when no other node has that type.
int32_t GetSameTypePDUIndex(const CZuPDUNode* node);
// " (n)" with index + 1, empty for -1.
CString FormatSameTypeSuffix(int32_t index);
// Names the PDU of the node (its registered type, or the given one) as the exception's top owner
// and puts the name in front of its description; an exception that has a top owner is left alone.
void SetExcTopOwner(CExceptionEx& e, const CZuPDUNode* node, const CZuPCO::CRegisteredType* regType);

// The number of nodes of the same PCO that come before the node in the pre-order walk of its
// whole tree.
int32_t ZuGetSamePCOIndex(const CZuPDUNode* node, const CZuPCO* pco);
