// The first stored form of the sequence actions that Send, Receive and Trigger nodes embed
// (record version 1): a version byte, the common part (value and strings, settings words, integer
// list, own variables), then what the kind adds. Packets are PDU tree records, PDU types and PCOs
// type references, assignment and operation lists the operations library's records. Files that
// the program writes once the step layer is installed hold the steps' own form instead (version
// ZU_SDL_ACTION_STEP_FORM); these records stay readable.
#pragma once

#include "flowchart/model/Actions.h"
#include "platform/Archive.h"

constexpr BYTE ZU_SDL_ACTION_VERSION = 1;
// The version byte of a record that holds the step's own archive form (CZuMSAction::Serialize)
// instead of the body below; the step layer writes it (ZuInstallMSActionServices).
constexpr BYTE ZU_SDL_ACTION_STEP_FORM = 2;

void ZuSerializeMSActionProcess(CArchive& ar, CZuMSActionProcess& action);
void ZuSerializeMSActionReceive(CArchive& ar, CZuMSActionReceive& action);
// The value-to-text map of the Send editor is not stored: its keys are values of the packet
// that a reader could not name again; it starts empty after reading.
void ZuSerializeMSActionSend(CArchive& ar, CZuMSActionSend& action);

// The body of a record without its version byte (version 1), for readers that took the byte.
void ZuSerializeMSActionProcessBody(CArchive& ar, CZuMSActionProcess& action);
void ZuSerializeMSActionReceiveBody(CArchive& ar, CZuMSActionReceive& action);
void ZuSerializeMSActionSendBody(CArchive& ar, CZuMSActionSend& action);
