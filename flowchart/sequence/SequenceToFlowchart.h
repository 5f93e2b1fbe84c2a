// A message sequence becomes a new flowchart: one state, the steps one below the other as
// blocks (in columns, and on further sheets when a sheet is full), and a closing next-state
// symbol that returns to the state, so that the flowchart replays the sequence in a loop.
#pragma once

#include "flowchart/model/SDL.h"

#include <vector>

// The placement of the next block: a position on a sheet.
struct CZuMSCellPos
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t sheet = 0;
};

// Replaces the model's content by the flowchart of the steps: those of the list when one is
// given, else the sequence's own, head to tail. The sequence's variables go into the model in
// both cases. Steps are placed as they are; callers adjust them first.
void ZuMSToFlowchart(const CZuMS& ms, CZuSDL& model, const std::vector<const CZuMSAction*>* steps = nullptr);

// Makes the cells and nodes of one step at the position and answers the cells made; y advances
// by one step (84).
std::vector<CZuSDLCell*> ZuMSActionToCells(CZuSDL& model, const CZuMSAction& step, CZuMSCellPos& pos);

// Appends a state record with the identifier to the model's state records and answers it.
CZuSDLState* AddStateRecord(CZuSDLNodes& nodes, const CTID& id);
