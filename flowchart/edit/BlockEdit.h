// Creating blocks and editing their contents: the document's AddBlock, the node creators and
// editors of the six content kinds with their templates and backups, the content editors on
// working copies, the editing of one block or of the selection by cell type, the connection
// variant dialog, renaming, the procedures' reference counts and the text export. The dialogs
// and the services of the step editors are hooks.
#pragma once

#include "flowchart/edit/SheetEdit.h"
#include "flowchart/model/MSChanges.h"

#include <memory>
#include <vector>

// The dialogs of the content editors.
enum class ZuContentDialog
{
    VarOp,      // a Decision's operation list (the condition first)
    Operations, // the process dialog in operations mode (mode 0)
    Process,    // the process dialog in process mode (mode 1), with the name
    Delay,      // the Delay dialog, with the name
    Receive,
    Send,
};

// The naming, variant and procedure dialog.
struct CZuChoose6Request
{
    CString m_Title;
    int32_t m_Type = 0;
    int32_t m_Columns = 1;
    int32_t m_Rows = 1;
    int32_t m_Variant = 0; // in: preselected (-1: none); out: chosen
    bool m_WithText = false;
    CString m_Text;
    std::vector<CString> m_TakenNames;
    DWORD m_Flag = 0; // the procedure's soft-stop flag (bit 0)
};

// The Note editor's fields.
struct CZuNoteEditData
{
    CString m_Text;
    LOGFONT m_Font;
    int32_t m_TextColor = 0;
    int32_t m_FillColor = 0xFFFFFF;
    bool m_NoFill = false;
    BYTE m_Border = 1;
    BYTE m_Align = 1;
};

struct ZuBlockEditHooks
{
    // The dialogs: each answers true on OK.
    bool (*choose6)(CZuChoose6Request& req) = nullptr;
    bool (*editContent)(ZuContentDialog dialog, CZuMSAction& work, CString* name, CZuMSChanges& changes,
                        bool* likeSteps, bool* currentSheet, bool readOnly) = nullptr;
    // The chooser of a shared node (timer, state, reference by cell type); chosen is the
    // preselected entry in and the chosen one out; nullState is the State chooser's NULL state.
    bool (*chooseNode)(int32_t cellType, CZuTIDArray<CZuSDLNodeInt>& list, CTID& chosen, CTID* nullState,
                       bool readOnly) = nullptr;
    bool (*editNote)(CZuNoteEditData& note, bool readOnly) = nullptr;
    bool (*inputBox)(const char* prompt, CString& text) = nullptr;
    void (*beep)() = nullptr;
    // The step editors' services: remembering the defaults of a confirmed action, and applying
    // a change list to the model (include paths, like steps, the edited node, the changes, the
    // "CheckAllReceiveAmbiguities" setting, the sheet or -1; answers the number of other blocks
    // that changed).
    void (*storeDefaults)(CZuMSAction& action) = nullptr;
    int32_t (*applyChanges)(CZuSDL& model, const CArrayEx<CString>& includePaths, bool likeSteps, CZuSDLNode& node,
                            CZuMSChanges& changes, bool checkAllReceiveAmbiguities, int32_t sheet) = nullptr;
    bool (*checkAllReceiveAmbiguities)() = nullptr;
    // The model's cell texts (default: the cell's own text; only Option and Note keep one).
    CString (*getCellText)(CZuSDLNodes& nodes, const CZuSDLCell& cell) = nullptr;
    void (*setCellText)(CZuSDLNodes& nodes, CZuSDLCell& cell, const CString& text) = nullptr;
    // The references to a node (default: the cells of the type that show it).
    int32_t (*countRefs)(const CZuSDLNodes& nodes, int32_t cellType, const CTID& node, const CString& name) = nullptr;
    // The block-text report: open for writing (null and an error text on failure), write, close.
    void* (*openReport)(const char* path, CString& error) = nullptr;
    void (*writeReport)(CZuSDL& model, void* file) = nullptr;
    void (*closeReport)(void* file) = nullptr;
};
ZuBlockEditHooks ZuSetBlockEditHooks(const ZuBlockEditHooks& hooks);

// Node creation: 1 when the node exists and the cell refers to it, 0 when cancelled.
int32_t ZuNewDecisionNode(CZuTIDArray<CZuSDLNodeDecision>& list, CZuSDL& model, CZuSDLCell& cell,
                          const CZuSDLNodeDecision* tmpl);
int32_t ZuNewProcessNode(CZuTIDArray<CZuSDLNodeOnProcess>& list, CZuSDL& model, CZuSDLCell& cell,
                         const CZuSDLNodeOnProcess* tmpl);
int32_t ZuNewOperationsNode(CZuTIDArray<CZuSDLNodeOperations>& list, CZuSDL& model, CZuSDLCell& cell,
                            const CZuSDLNodeOperations* tmpl);
int32_t ZuNewProcStartNode(CZuTIDArray<CZuSDLNodeProcStart>& list, CZuSDL& model, CZuSDLCell& cell,
                           const CZuSDLNodeProcStart* tmpl);
int32_t ZuNewReceiveNode(CZuTIDArray<CZuSDLNodeReceive>& list, CZuSDL& model, CZuSDLCell& cell,
                         const CZuSDLNodeReceive* tmpl);
int32_t ZuNewSendNode(CZuTIDArray<CZuSDLNodeSend>& list, CZuSDL& model, CZuSDLCell& cell, const CZuSDLNodeSend* tmpl);

// Node editing: true when accepted, false when the node is missing or the edit was cancelled.
bool ZuEditDecisionNode(CZuTIDArray<CZuSDLNodeDecision>& list, CZuSDL& model, CZuSDLCell& cell,
                        const CZuSDLNodeDecision* tmpl);
bool ZuEditProcessNode(CZuTIDArray<CZuSDLNodeOnProcess>& list, CZuSDL& model, CZuSDLCell& cell,
                       const CZuSDLNodeOnProcess* tmpl);
bool ZuEditOperationsNode(CZuTIDArray<CZuSDLNodeOperations>& list, CZuSDL& model, CZuSDLCell& cell,
                          const CZuSDLNodeOperations* tmpl);
bool ZuEditProcStartNode(CZuTIDArray<CZuSDLNodeProcStart>& list, CZuSDL& model, CZuSDLCell& cell,
                         const CZuSDLNodeProcStart* tmpl);
bool ZuEditReceiveNode(CZuTIDArray<CZuSDLNodeReceive>& list, CZuSDL& model, CZuSDLCell& cell,
                       const CZuSDLNodeReceive* tmpl);
bool ZuEditSendNode(CZuTIDArray<CZuSDLNodeSend>& list, CZuSDL& model, CZuSDLCell& cell, const CZuSDLNodeSend* tmpl);

// The content editors: a dialog on a working copy, taken over on OK.
bool ZuEditContent(CZuSDLNodeDecision& node, CZuMSChanges& changes, bool* likeSteps, bool* currentSheet, bool readOnly);
bool ZuEditContent(CZuSDLNodeOperations& node, CZuMSChanges& changes, bool* likeSteps, bool* currentSheet,
                   bool readOnly);
bool ZuEditContent(CZuSDLNodeOnProcess& node, CZuMSChanges& changes, bool* likeSteps, bool* currentSheet,
                   bool readOnly);
bool ZuEditContent(CZuSDLNodeReceive& node, CZuMSChanges& changes, bool* likeSteps, bool* currentSheet, bool readOnly);
bool ZuEditContent(CZuSDLNodeSend& node, CZuMSChanges& changes, bool* likeSteps, bool* currentSheet, bool readOnly);
bool ZuEditContent(CZuSDLNodeProcStart& node, const CZuSDLVars& includeDefs, CZuMSChanges& changes);

// The document's block operations.
class CZuBlockEditor
{
public:
    explicit CZuBlockEditor(CZuDocSDL& doc) : m_Doc(doc), m_Sheets(doc) {}

    // Position: x in the low 32 bits, y in the high 32 bits. Answers the new cell, or null.
    CTID AddBlock(int32_t sheet, int64_t position, int32_t paletteCode);
    bool EditBlock(const CTID& cell);
    bool EditSelection();
    bool EditConnectors(bool withText);
    bool RenameBlock();
    void UpdateProcRefCounts();
    void ExportTextReport(const char* path);

private:
    CZuDocSDL& m_Doc;
    CZuSheetEditor m_Sheets;
};
