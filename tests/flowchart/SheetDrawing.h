// Helpers of the connector tests: blocks placed by grid anchor, lines drawn as unit links, and a
// run of Debian's Python on a generated script.
#pragma once

#include "flowchart/model/SDL.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zu_sheet_test {

// A cell of the given kind and variant placed with its anchor at grid point (col, row).
inline CZuSDLCell* Place(CZuSDL& m, int sheet, int type, int col, int row, int variant = 0, CTID node = CTID())
{
    CZuSDLCell* c = m.m_Nodes.m_Cells.AddNewFresh();
    c->m_Type = type;
    c->m_Variant = static_cast<BYTE>(variant);
    c->m_NodeTID = node;
    CZuSDLCellOnSheet* p = m.m_Sheets[sheet].m_CellsOnSheet.AddNew(c->m_TID);
    p->m_X = col * CZuSDLSheet::kColWidth;
    p->m_Y = row * CZuSDLSheet::kRowHeight;
    return c;
}

// Unit links with the given value from (c0, r0) straight to (c1, r1).
inline void Line(CZuSDLSheet& s, int c0, int r0, int c1, int r1, BYTE value = 1)
{
    if (r0 == r1) {
        for (int c = std::min(c0, c1); c < std::max(c0, c1); ++c)
            s.LinkAt(c, r0, 0) |= value;
    } else {
        for (int r = std::min(r0, r1); r < std::max(r0, r1); ++r)
            s.LinkAt(c0, r, 1) |= value;
    }
}

inline void Junction(CZuSDLSheet& s, int col, int row, BYTE ports)
{
    CZuSDLSegmentsIntersection rec;
    rec.m_nCol = col;
    rec.m_nRow = row;
    rec.m_bPorts = ports;
    s.m_Intersections.Add(rec);
}

// Runs /usr/bin/python3 on a script with an input file; answers its standard output, or an empty
// string with ok false when the run failed.
inline std::string RunPython(const std::string& script, const std::string& input, bool& ok)
{
    const auto dir = std::filesystem::temp_directory_path() / ("zu_sheet_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto py = dir / "oracle.py";
    const auto in = dir / "input.txt";
    std::ofstream(py) << script;
    std::ofstream(in) << input;
    const std::string cmd = "/usr/bin/python3 " + py.string() + " " + in.string();
    FILE* f = popen(cmd.c_str(), "r");
    std::string out;
    ok = false;
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    ok = pclose(f) == 0;
    std::filesystem::remove_all(dir);
    return out;
}

inline bool HaveNetworkx()
{
    return std::system("/usr/bin/python3 -c 'import networkx' >/dev/null 2>&1") == 0;
}

} // namespace zu_sheet_test
