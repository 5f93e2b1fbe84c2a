// The view side of the sheet input without a view, for the model tests and the editor's
// benchmarks: a sheet unit a pixel, shifted by an offset (41 where the sheet is painted from its
// paper's corner, as at zoom 256 unscrolled), a client rectangle, the undo steps counted, and
// nothing else done.
#pragma once

#include "ui/flowchart_editor/model/SheetInput.h"

#include <vector>

class CZuQuietInputHost : public IZuSheetInputHost
{
public:
    explicit CZuQuietInputHost(ZuIRect client = {0, 0, 7400, 4300}, int32_t offset = 0)
        : m_client(client), m_offset(offset)
    {
    }
    int32_t SheetIndex() const override { return 0; }
    ZuIPoint ToLogical(ZuIPoint d) const override { return {d.x - m_offset, d.y - m_offset}; }
    ZuIPoint ToDevice(ZuIPoint l) const override { return {l.x + m_offset, l.y + m_offset}; }
    ZuIRect ClientRect() const override { return m_client; }
    void BeginCapture() override {}
    void EndCapture() override {}
    void Invalidate(bool) override {}
    void SetStatusText(const CString&) override {}
    void SetBlockTooltip(const ZuIRect*, const CString&) override {}
    int32_t TabAt(ZuIPoint) const override { return -1; }
    void SelectSheet(int32_t) override {}
    void SetPanAnchor(ZuIPoint) override {}
    void PanTo(ZuIPoint) override {}
    void RecordUndoStep(int32_t) override { ++undoSteps; }
    bool IsBusy() const override { return false; }
    void Beep() override {}
    void ScrollCells(int32_t, int32_t) override {}
    void ScrollLines(int32_t, int32_t) override {}
    void ShowContextMenu(const std::vector<CZuMenuItem>&) override {}

    int undoSteps = 0;

private:
    ZuIRect m_client;
    int32_t m_offset;
};
