// The whole capture import as the shell runs it, over arbitrary bytes: the option octet answers
// the user interface (fuzz/CaptureImportFuzz.h), the rest is the capture file. The capture goes
// into a trace, the trace to steps, the steps into a new flowchart. A flowchart is made exactly
// when steps were made and not cancelled, its Send and Receive blocks are steps of the import,
// the trace store never outlives the import, and nothing crashes or leaks.
#include "fuzz/CaptureImportFuzz.h"

#include "capture/export/ImportFlow.h"
#include "flowchart/model/SDL.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 18)) return 0;
    fuzzing::ImportHome();
    const std::string path = fuzzing::CaptureFileOf(data + 1, size - 1);
    if (path.empty()) return 0;
    ZuSetCurrentRegistry(&fuzzing::ImportSet().reg);
    fuzzing::CAnsweringUI ui(data[0]);
    CZuSDL model;
    CZuCaptureImportOutcome outcome;
    const bool made = ZuImportCaptureToFlowchart(path.c_str(), ui, model, &outcome, &fuzzing::ImportSet().ip);
    if (made != (outcome.m_nSteps > 0)) std::abort();
    if (made && outcome.m_bCanceled) std::abort();
    if (static_cast<size_t>(model.m_Nodes.m_Sends.GetSize() + model.m_Nodes.m_Receives.GetSize()) > outcome.m_nSteps)
        std::abort();
    if (fuzzing::StoreFilesLeft()) std::abort();
    ZuSetCurrentRegistry(nullptr);
    return 0;
}
