// Flowchart file tests: stand-ins for the archive forms that later subsystems own (operation
// lists, the sequence actions), each reading exactly what it wrote, and model builders.
#pragma once

#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/ModelArchive.h"

#include <cstdint>
#include <random>
#include <vector>

namespace zutest {

// Installs the stand-ins for the lifetime of the object (and clears the undo-snapshot flag).
class FlowchartFileForms
{
public:
    FlowchartFileForms();
    ~FlowchartFileForms();
    FlowchartFileForms(const FlowchartFileForms&) = delete;
    FlowchartFileForms& operator=(const FlowchartFileForms&) = delete;

private:
    ZuCompiledArchiveHooks m_oldCompiled;
    ZuSDLActionArchiveHooks m_oldActions;
    ZuSDLFileHooks m_oldFile;
};

// An identifier from two numbers (Data1 = a, Data4[0] = b).
CTID MakeTid(uint32_t a, uint8_t b = 0);

// A model with every kind of cell and node, at least `cells` cells, `sheets` sheets, drawn grid
// segments and intersections; deterministic for a seed.
CZuSDL RandomModel(uint32_t seed, int cells, int sheets);

// A model that uses only forms that this build owns whole (no operation lists, no actions):
// the golden files are written from it. Its identifiers are fixed.
CZuSDL GoldenModel();

std::vector<BYTE> StoreModel(CZuSDL& model);
void LoadModel(const std::vector<BYTE>& bytes, CZuSDL& model);

} // namespace zutest
