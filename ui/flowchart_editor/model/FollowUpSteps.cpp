#include "ui/flowchart_editor/model/FollowUpSteps.h"

namespace {

// The display text of a compiled step: the cell at its coordinates in the model that defines it.
bool StepText(const CZuSDL& model, const CZuSDLCompiledCell& step, CString& text, CString& path)
{
    const CZuSDL* owner = &model;
    path.Empty();
    if (!step.defSrc.IsOwn()) {
        const int32_t index = step.defSrc.m_nValue;
        if (index < 0 || index >= model.m_IncludedSDLs.GetSize()) return false;
        owner = &model.m_IncludedSDLs[index];
        if (index < model.m_IncludeDefs.m_IncPaths.GetSize()) path = model.m_IncludeDefs.m_IncPaths[index];
    }
    const CZuSDLCell* cell = owner->FindCellAt(step.coords);
    text = cell ? owner->m_Nodes.GetCellText(*cell, FALSE) : step.strText;
    return true;
}

} // namespace

bool ZuListFollowUpSteps(const CZuSDL& model, const CZuSDLCellCoords& state, const CString& blockText,
                         std::vector<CZuFollowUpLine>& lines)
{
    lines.clear();
    const CZuSDLCompiled& compiled = model.m_Compiled;
    const int64_t cellCount = compiled.cells.GetSize();
    const CZuSDLCompiledCell* found = nullptr;
    for (int64_t i = 0; i < cellCount && !found; ++i) {
        const CZuSDLCompiledCell& c = compiled.cells[i];
        if (c.nKind == kZuCellState && c.defSrc.IsOwn() && c.coords == state) found = &c;
    }
    if (!found || found->nValue >= compiled.states.GetSize()) return false;
    CZuFollowUpLine heading;
    heading.text = "Block '" + blockText + "' follow-up steps:";
    heading.coords = state;
    lines.push_back(heading);
    int32_t number = 0;
    for (uint16_t branch : compiled.states[found->nValue].cells2) {
        if (branch >= cellCount) continue;
        for (uint16_t s : compiled.cells[branch].indices) {
            if (s >= cellCount) continue;
            const CZuSDLCompiledCell& step = compiled.cells[s];
            CZuFollowUpLine line;
            if (!StepText(model, step, line.text, line.path)) continue;
            line.number = ++number;
            line.coords = step.coords;
            lines.push_back(line);
        }
    }
    return true;
}
