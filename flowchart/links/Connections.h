// Connection points of blocks, the junction rule at grid points, the link under the pointer, the
// block hit test and the connection computation that derives every cell's successors from the
// connector lines drawn on the sheets.
#pragma once

#include "flowchart/model/SDL.h"

#include <vector>

// Sides of a grid point: the side through which a line enters or leaves it.
enum : int32_t
{
    ZU_SIDE_LEFT = 1,
    ZU_SIDE_UP = 2,
    ZU_SIDE_RIGHT = 4,
    ZU_SIDE_DOWN = 8,
    ZU_SIDES_ALL = 15,
};

// A connection point of a block: offsets from the block's anchor in grid points, and its role.
struct CZuSDLConnector
{
    enum Role : int32_t
    {
        Input = 0,
        Output = 1,
        SecondOutput = 2,
        ReferencePoint = 3,
    };
    int32_t m_dx = 0;
    int32_t m_dy = 0;
    int32_t m_Role = Input;
    bool operator==(const CZuSDLConnector&) const = default;
};

// Empties the list and fills it with the connection points of the cell's kind and shape variant.
void ZuGetConnectionPoints(const CZuSDLCell& cell, std::vector<CZuSDLConnector>& out);

// The side of the stub point of a connection point that faces its block: 4 for a negative column
// offset, 1 for a positive one; with a zero column offset 8 upward, 2 downward; 0 for (0, 0).
int32_t ZuConnectorBlockSide(const CZuSDLConnector& p);

// The junction rule: the sides by which a line may go on at grid point (col, row) when it entered
// through side s. A value of s that is not exactly one side is answered unchanged.
int32_t ZuGetJunctionPorts(const CZuSDLSheet& sheet, int32_t col, int32_t row, int32_t s);

// The link byte nearest to the pixel point (x, y) as an offset into the sheet's link map, or -1.
int32_t ZuGetLinkAt(int32_t x, int32_t y);

// Whether the rectangle {left, top, right, bottom} overlaps the cell's block drawn at (x, y).
bool ZuCellHitTest(const CZuSDLCell& cell, int32_t x, int32_t y, const int32_t rect[4]);

// Recomputes every cell's successors (m_Outs), split index (m_Aux) and reachable mark
// (m_AuxByte4) from the sheets; answers 1.
int32_t ZuBuildLinks(CZuSDLNodes& nodes, const CArrayEx<CZuSDLSheet>& sheets);
// The same over a whole model (the form of the file layer's buildLinks hook).
void ZuBuildModelLinks(CZuSDL& model);
