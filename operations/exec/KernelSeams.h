// Start-up wiring of the run-time kernel: fills the instance step's seams (engine/step/StepSeams.h)
// with the real run-time assignments, instance keys, operation executor and timer, trigger and
// operation blocks, and the timer blocks' hooks, the instance-values hook and the procedure-call
// hook with the kernel's instances. The compiled part of a model and its lists are wired by the
// flowchart library (ZuInstallFlowchartKernelSeams), which also runs this.
#pragma once

#include "engine/instances/Kernel.h"
#include "engine/timers/TimerBlocks.h"

#include <functional>

// Installs every seam and hook named above (the Operations block seam needs the model's
// operation lists: it is installed by the flowchart library). Hooks called for an engine that is
// not a CZuKernel keep their former behaviour.
void ZuInstallKernelSeams();

// Carries out one timer, trigger or operations block for the instance step: runs block with the
// model's compiled definitions and a ZuBlockStep made of now and deadline, then hands back the
// instance that went on, the raised now, the lowered deadline, the result bits and the
// ". Instance [%d] started" text of an instance the block created. Answers 1 when the block was
// taken.
int32_t ZuRunKernelBlock(CZuKernel& kernel, CZuSDL* model, ZuStepSeams::CInstance*& instance, uint16_t cell,
                         int64_t& now, int64_t& deadline, DWORD& result, CString& startedText,
                         const std::function<void(CZuSDLCompiledDefs& defs, ZuBlockStep& step)>& block);
