// The named-item choosers: CZuSDLNodeChooser shows a list of states, timers, references or
// procedures in a grid (the rules are CZuNodeChooserModel's) with Add, Edit, Delete and Find
// Blocks, and in choosing mode a radio column for the current block's item. The four dialogs
// differ only by their kind. The entry functions open them on the document's lists.
#pragma once

#include "ui/flowchart_editor/model/NodeChooserModel.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

#include <functional>

class CZuDocSDL;
class wxGrid;
class wxGridEvent;

class CZuSDLNodeChooser : public CResizableDialog
{
public:
    // findBlocks: the usage search of Find Blocks (name, identifier, cell kind); may be empty.
    using FindBlocks = std::function<void(const CString& name, const CTID& item, int32_t kind)>;
    CZuSDLNodeChooser(UINT templateId, EZuChooserKind kind, bool choosing, bool readOnly, wxWindow* parent);

    BOOL OnInitDialog() override;
    CZuNodeChooserModel& Model() { return m_model; }
    FindBlocks m_findBlocks;

    // The parts the window checks reach.
    wxGrid* GetGrid() const { return m_pGrid; }
    // Seen by the checks once the dialog shows.
    static void SetOpenedObserver(std::function<void(CZuSDLNodeChooser&)> observer);

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnFindBlocks();
    void OnDescription();
    void OnOK();

private:
    void Refill();
    void SelectRow(int32_t gridRow);
    void UpdateButtons();
    void EditState(int32_t gridRow);
    void Warn(const CString& text);
    void OnCellChanged(wxGridEvent& event);
    void OnCellClick(wxGridEvent& event, bool dbl);
    void OnSelectCell(wxGridEvent& event);

    CZuNodeChooserModel m_model;
    wxGrid* m_pGrid = nullptr;
    bool m_filling = false;
};

class CZuSDLStateChooser : public CZuSDLNodeChooser
{
public:
    CZuSDLStateChooser(bool choosing, bool readOnly, wxWindow* parent);
};
class CZuSDLTimerChooser : public CZuSDLNodeChooser
{
public:
    CZuSDLTimerChooser(bool choosing, bool readOnly, wxWindow* parent);
};
class CZuSDLRefChooser : public CZuSDLNodeChooser
{
public:
    CZuSDLRefChooser(bool choosing, bool readOnly, wxWindow* parent);
};
class CZuSDLProcStartChooser : public CZuSDLNodeChooser
{
public:
    CZuSDLProcStartChooser(bool readOnly, wxWindow* parent);
};

// The Edit menu's lists on the document (list mode): the edited list replaces the document's on
// OK, the document is marked modified and the views redraw. True when OK was chosen.
bool ZuEditStates(CZuDocSDL& doc);
bool ZuEditTimers(CZuDocSDL& doc);
bool ZuEditReferences(CZuDocSDL& doc);
// The procedures are only listed (with those of the includes).
void ZuShowProcedures(CZuDocSDL& doc);

// The chooser of the block editing (choosing mode) for a State (33), timer (4, 5, 18) or
// Reference (39) block: the list, the chosen item and the NULL state are taken over on OK.
bool ZuChooseNode(int32_t cellType, CZuTIDArray<CZuSDLNodeInt>& list, CTID& chosen, CTID* nullState, bool readOnly);

// Installs the choosers, the state and note editors and the usage searches into the block
// editing and the step editors' services (hooks already installed stay).
void ZuInstallChooserHooks();
