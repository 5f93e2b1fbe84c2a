// The Send editor's bookkeeping without a window: the packet's layers as list rows (from the
// topmost PDU down to the lowest layer, a blank row below when a further lower layer may come)
// or as tree items, the view a packet opens in, the layer edits (contents, type, add, delete,
// safe delete, move) with their change records, and the assignments that follow their layer's
// same-type index or are disabled when their type is gone.
#pragma once

#include "flowchart/model/Actions.h"
#include "flowchart/model/MSChanges.h"
#include "ui/step_editors/model/ReceiveEditModel.h"

#include <memory>
#include <vector>

class CZuPDUDefaults;

// One item of the tree view: the node, its depth below the root and its text.
struct ZuLayerItem
{
    CZuPDUNode* node = nullptr;
    int32_t depth = 0;
    CString text;
};

class CZuLayerEditModel
{
public:
    // defaults: the store of last-used PDU values (null: the program's).
    CZuLayerEditModel(CZuMSActionSend& work, CZuMSChanges& changes, const CZuEngineRecords::CUDVars* vars,
                      CZuPDUDefaults* defaults = nullptr);

    CZuMSActionSend& Work() { return m_work; }
    CZuPDUNode& Root() { return m_work.m_PDUTree; }
    CZuPDUDefaults* Defaults() const;

    // ---- views ----
    // Tree view when, going down through first children from the root, a node with two or more
    // children is met; a chain shows as a list.
    static bool OpensInTreeView(const CZuPDUNode& root);
    // No node has two or more children.
    static bool IsChain(const CZuPDUNode& root);
    // The layer's text: the qualified name of its registered type with the same-type suffix.
    static CString LayerText(const CZuPDUNode& node);
    // List rows: row n is the node reached from the first leaf by going n times to the parent.
    std::vector<CZuPDUNode*> ListNodes();
    // Whether a blank row follows the lowest layer (an empty packet, or the lowest layer can be
    // carried by a further one).
    bool HasBlankRow();
    // The node of a row (null for the blank row and rows past it).
    CZuPDUNode* NodeOfRow(int32_t row);
    int32_t RowOfNode(const CZuPDUNode* node);
    std::vector<ZuLayerItem> TreeItems();
    // The child indexes from the root to the node, and back.
    static std::vector<int32_t> PathOf(const CZuPDUNode* node);
    CZuPDUNode* NodeAt(const std::vector<int32_t>& path);

    // ---- what may be done ----
    bool CanAddUnder(CZuPDUNode* node) const;
    // Delete: the node can go and the packet keeps a PDU; Safe Delete: as well a leaf with a
    // parent whose payload keeps its bytes.
    bool CanDelete(const CZuPDUNode* node, bool safe) const;
    static bool HasSiblingBefore(const CZuPDUNode* node);
    static bool HasSiblingAfter(const CZuPDUNode* node);

    // ---- the types the wizard and the chooser may offer ----
    // In tree view, the types of a child of the node's parent at its place; in list view, for the
    // blank row (null node) or a node with children, the types of that place of the chain; empty
    // (no restriction) for the topmost PDU in list view.
    CArrayEx<const CZuDTD*> AllowedTypes(CZuPDUNode* node, bool treeView);
    // A new value for the blank row: a layer below the lowest one (the caller owns it).
    std::unique_ptr<CZuDV> NewBlankRowValue();
    // A new value of the type (the caller owns it).
    std::unique_ptr<CZuDV> NewValueOfType(const CZuDTD* dtd) const;

    // ---- edits (each with its change record; the assignments follow) ----
    // The edited value goes to the node: in tree view it replaces the node's value, in list view
    // it is set at the node's place of the chain (the blank row: below the lowest layer), the
    // layers above that cannot stand on it split off. oldValue is the value before the edit.
    void SetLayerValue(CZuPDUNode* node, const CZuDV& value, bool treeView, const CZuDV* oldValue);
    // The type chooser's OK: a new default value of the type at the node's place.
    void ChangeLayerType(CZuPDUNode* node, const CZuDTD* dtd, bool treeView);
    // Appends a copy of the value as the node's last child; answers the new node.
    CZuPDUNode* AddUnder(CZuPDUNode* node, const CZuDV& value);
    // Deletes the node (safe: its bytes stay in the payload of the layer below). The node's
    // assignments go; the others follow their layers or are disabled. Answers the node to select
    // in tree view (null: none).
    CZuPDUNode* DeleteLayer(CZuPDUNode* node, bool safe, bool treeView);
    // Swaps the node with its previous (up) or next sibling; the assignments of both follow.
    bool MoveLayer(CZuPDUNode* node, bool up);

    // ---- assignments ----
    CZuEngineRecords::CUDVarAsses& Records() { return m_work.m_Assignments; }
    // The field paths of the enabled assignments of the node (the wizard marks them).
    std::vector<CZuValPath> AssignedPaths(const CZuPDUNode* node) const;
    CZuEngineRecords::CUDVarAss InitialRecord(int32_t index);
    ZuRecordCommit CommitRecord(int32_t index, const CZuEngineRecords::CUDVarAss& record);
    void TakeEditorChanges(const CZuMSChanges& editorChanges);
    int32_t DeleteRecords(const std::vector<int32_t>& selected);
    ZuRecordPaste PasteRecords(const BYTE* data, size_t size);
    void Revalidate();

    // The new Send steps that layer changes split off (for the caller to place).
    CZuMSActionList& SplitOff() { return m_splitOff; }

private:
    static bool Targets(const CZuEngineRecords::CUDVarAss& a, const CZuPDUNode& node);
    void PruneValueMap();

    CZuMSActionSend& m_work;
    CZuMSChanges& m_changes;
    const CZuEngineRecords::CUDVars* m_vars;
    CZuPDUDefaults* m_defaults;
    CZuMSActionList m_splitOff;
};
