// Start-up wiring of the run-time kernel for flowchart models: the instance step reads a model's
// compiled part (CZuSDL::m_Compiled) with its Decision and Operations lists, message flags and
// forcedly uncached containers; everything else the kernel calls is wired by
// ZuInstallKernelSeams (operations/exec/KernelSeams.h), which this runs first. Received data is
// decoded through the provider's stack (engine/receive/StackDecoder.h) unless a decoder of its own
// was installed before.
#pragma once

void ZuInstallFlowchartKernelSeams();
