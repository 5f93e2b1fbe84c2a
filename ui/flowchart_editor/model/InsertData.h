// Putting clipboard and drop data into the open flowchart: the data of Copy (the selection as a
// flowchart fragment, and the steps of its Send and Receive blocks), the readers of the step and
// PDU-type formats, and the insertion of fragments, PDU types and steps at the paste point or
// into the hovered block. Everything is read and written by value; no pointer ever travels.
#pragma once

#include "ui/flowchart_editor/model/SheetInput.h"

#include "flowchart/document/DocSDL.h"
#include "flowchart/model/ModelArchive.h"
#include "stack/pdutypes/GnrlzdPDUType.h"

#include <functional>
#include <memory>
#include <vector>

// The bytes of the three formats, each empty when the data does not offer it.
struct CZuClipData
{
    std::vector<BYTE> fragment; // "CZuSDLFragment"
    std::vector<BYTE> msgType;  // "CZuObjectMsgType"
    std::vector<BYTE> action;   // "CZuMSAction"
};

// The sheet limits of pasting: block positions, connector grid points, and the lowest y + 84 a
// pasted step sequence may reach.
constexpr int32_t ZU_PASTE_MAX_X = 7280;
constexpr int32_t ZU_PASTE_MAX_Y = 4200;
constexpr int32_t ZU_PASTE_MAX_COL = 104;
constexpr int32_t ZU_PASTE_MAX_ROW = 100;
constexpr int32_t ZU_PASTE_SEQUENCE_BOTTOM = 4242;
constexpr int32_t ZU_PASTE_STEP_HEIGHT = 84;

// The warning shown when a pasted sequence does not fit below the paste point.
CString ZuNotAllPastedText();

// "CZuMSAction": one step written as an object, or an array of steps (the array's object
// record, the count and the steps). Writing answers empty bytes for steps of other classes.
std::vector<BYTE> ZuWriteClipboardStep(const CZuMSAction& step);
std::vector<BYTE> ZuWriteClipboardSteps(const std::vector<const CZuMSAction*>& steps);
struct CZuClipboardSteps
{
    std::vector<std::unique_ptr<CZuMSAction>> steps;
    bool isArray = false;
};
// Reads the format's bytes; raises the framework's archive exception on damaged data.
CZuClipboardSteps ZuReadClipboardSteps(const BYTE* data, size_t size);
// Reads a "CZuObjectMsgType" payload; false on damaged data.
bool ZuReadClipboardMsgType(const BYTE* data, size_t size, CZuGnrlzdPDUType& type);

// Copy: the fragment of the selection (the whole model and the selected identifiers in
// selection order) and, when Send or Receive blocks are selected, their steps, each carrying
// the document's variables and marked not yet adjusted. False when the fragment cannot be
// written (nothing is offered then).
bool ZuMakeCopyData(const CZuDocSDL& doc, CZuClipData& out);

// The paste point for a cursor over neither a free grid point nor a block: the nearest grid
// point, never column 0 or row 0.
CZuPoint ZuSnapPastePoint(CZuPoint logical);

// The offset that keeps a block at p inside the sheet: offset limited so that p + offset lies
// within 0..ZU_PASTE_MAX_X and 0..ZU_PASTE_MAX_Y.
CZuPoint ZuLimitBlockOffset(CZuPoint offset, CZuPoint p);
// The grid offset that keeps a connector grid point inside columns 0..104 and rows 0..100.
CZuPoint ZuLimitGridOffset(CZuPoint gridOffset, int32_t col, int32_t row);

// Whether the document knows a variable of the name (its own variables and the combined set,
// names compared without regard to case).
bool ZuDocumentHasVariable(const CZuSDL& model, const CString& name);
// Adds to the document's own variables those of the set that are named in the list and that
// the document lacks (no case duplicates); a variable from elsewhere becomes the document's
// own. Answers the number added.
int32_t ZuMergeStepVariables(CZuSDL& model, const CZuEngineRecords::CUDVars& from, const CArrayEx<CString>& names);
// The fragment's variables named in the list that the document lacks: a variable from one of
// the fragment's text includes brings that text include, an own one is added as it is, any
// other as the document's own copy. Answers whether the text-include list changed.
bool ZuMergeFragmentVariables(CZuSDL& model, const CZuSDL& fragment, const CArrayEx<CString>& names);

// InsertData of the sheet view.
class CZuDataInserter
{
public:
    CZuDataInserter(CZuDocSDL& doc, int32_t sheet) : m_doc(doc), m_sheet(sheet) {}

    // A run or compile is going on (default: the sheet editing's busy hook).
    std::function<bool()> isBusy;
    std::function<void()> beep;
    // The warning message box (MB_ICONWARNING).
    std::function<void(const CString& text)> warn;
    // The step editor of a block with a dropped step: a new block (isNew) gets the step as its
    // content, a hovered one opens with it. Answers true on OK. Default: the block editing's
    // node creators and editors with the step as their template.
    std::function<bool(const CTID& cell, const CZuMSAction& step, bool isNew)> editStep;
    // The palette's tool (the kind a PDU type becomes when it can be both).
    int32_t tool = 0;

    // Inserts the data (inverted: Paste Inverted, Shift or right-button drop); true when
    // something was inserted. The caller records the undo step.
    bool Insert(const CZuClipData& data, bool inverted);
    bool InsertFragment(const CZuSDLFragment& fragment);
    bool InsertMsgType(const CZuGnrlzdPDUType& type, bool inverted);
    // Steps placed one below the other (asSequence) or one step as one block.
    bool InsertSteps(std::vector<std::unique_ptr<CZuMSAction>> steps, bool asSequence);

    // The number of steps a sequence paste dropped for lack of room.
    int32_t DroppedSteps() const { return m_dropped; }

private:
    bool Busy() const;
    bool InsertSequence(std::vector<std::unique_ptr<CZuMSAction>>& steps);
    bool InsertOneBlock(CZuMSAction& step);
    void ResolveIncludes();
    void Adjust(CZuMSAction& action);

    CZuDocSDL& m_doc;
    int32_t m_sheet;
    int32_t m_dropped = 0;
};
