// The detail rows of an Output pane event row: the PDU layers of its packet (innermost first for
// a chain of layers, in tree order otherwise), each layer's value as value rows with the notes
// decoding attached, then the event's further text pieces. The same walk serves the saved text.
#pragma once

#include "ui/panes/model/LogEvent.h"

#include <functional>
#include <vector>

class CZuDataTypeRegistry;

// A layer caption: the qualified type name, and that name with " (n)" when the tree holds more
// than one PDU of the type. Both are empty when the value's type is not registered.
struct CZuPDUNodeCaptions
{
    CString caption;
    CString withIndex;
};
CZuPDUNodeCaptions PDUNodeCaptions(const CZuPDUNode& node, CZuDataTypeRegistry* registry);

// Whether no PDU on the path of first children has two or more children.
bool ZuIsPDUChain(const CZuPDUNode& root);
// The layers of a chain from the innermost outwards: the deepest first child, after each PDU the
// subtrees of its later siblings (each from its deepest first child), then its parent; the root
// last.
std::vector<const CZuPDUNode*> ZuLayerWalk(const CZuPDUNode& root);
// The node of another tree of the same shape at the same place (none when it has no such node).
template <typename Tree> const Tree* ZuSameShapeNode(const CZuPDUNode& node, const Tree* otherRoot);

// What the walk over an event's details meets, in order: layers (heading or value), the notes
// of a layer, and the further text pieces of the event with their row images' icon ids.
class IZuEventDetailVisitor
{
public:
    virtual ~IZuEventDetailVisitor() = default;
    // A heading (tree that is not a chain) at depth; its value row follows.
    virtual void Heading(const CZuPDUNode& node, const CString& caption, int depth) = 0;
    virtual void Layer(const CZuPDUNode& node, const CString& caption, int depth) = 0;
    // The notes of the layer just visited (sub-pieces of its notes node).
    virtual void Notes(const CZuFormatted& notes, int depth) = 0;
    virtual void TextPiece(const CZuFormatted& piece, UINT icon, UINT childIcon) = 0;
};
void ZuWalkEventDetails(const CZuLogItemDataEvent& event, CZuDataTypeRegistry* registry,
                        IZuEventDetailVisitor& visitor);

// The icon of a further text piece: 140 for one that begins with "Error:", 148 for "Packet
// analysis", else 141 (the first letter counts in upper case).
UINT ZuTextPieceIcon(const CString& text);
