// The stored forms of the sequence actions that Send, Receive and Trigger nodes embed, as the
// flowchart file keeps them until the step editors bring forms of their own: a version byte, the
// common part (value and strings, settings words, integer list, own variables), then what the
// kind adds. Packets are PDU tree records, PDU types and PCOs type references, assignment and
// operation lists the operations library's records.
#pragma once

#include "flowchart/model/Actions.h"
#include "platform/Archive.h"

constexpr BYTE ZU_SDL_ACTION_VERSION = 1;

void ZuSerializeMSActionProcess(CArchive& ar, CZuMSActionProcess& action);
void ZuSerializeMSActionReceive(CArchive& ar, CZuMSActionReceive& action);
// The value-to-text map of the Send editor is not stored: its keys are values of the packet
// that a reader could not name again; it starts empty after reading.
void ZuSerializeMSActionSend(CArchive& ar, CZuMSActionSend& action);
