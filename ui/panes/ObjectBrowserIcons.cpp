#include "ui/panes/ObjectBrowserIcons.h"

#include "ui/panes/model/ObjectBrowser.h"

#include <wx/dcmemory.h>

namespace {

enum class Shape
{
    Tile,
    Disc,
    Folder,
    Line,
    ArrowRight,
    ArrowLeft,
    ArrowBoth,
    Square,
    HollowSquare,
};

const wxColour kMask(255, 0, 255);

wxBitmap Draw(Shape shape, const wxColour& colour, const char* letter = nullptr)
{
    wxBitmap bmp(16, 16, 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(wxBrush(kMask));
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(colour));
        switch (shape) {
        case Shape::Tile: dc.DrawRectangle(1, 1, 14, 14); break;
        case Shape::Disc: dc.DrawEllipse(1, 1, 14, 14); break;
        case Shape::Folder:
            dc.DrawRectangle(1, 4, 14, 10);
            dc.DrawRectangle(2, 2, 6, 3);
            break;
        case Shape::Line:
            dc.SetPen(wxPen(colour, 2));
            dc.DrawLine(2, 6, 14, 6);
            dc.DrawLine(2, 10, 14, 10);
            break;
        case Shape::ArrowRight: {
            const wxPoint p[] = {{1, 5}, {9, 5}, {9, 2}, {15, 8}, {9, 14}, {9, 11}, {1, 11}};
            dc.DrawPolygon(7, p);
            break;
        }
        case Shape::ArrowLeft: {
            const wxPoint p[] = {{15, 5}, {7, 5}, {7, 2}, {1, 8}, {7, 14}, {7, 11}, {15, 11}};
            dc.DrawPolygon(7, p);
            break;
        }
        case Shape::ArrowBoth: {
            const wxPoint p[] = {{1, 8},  {5, 3},   {5, 6},   {11, 6}, {11, 3},
                                 {15, 8}, {11, 13}, {11, 10}, {5, 10}, {5, 13}};
            dc.DrawPolygon(10, p);
            break;
        }
        case Shape::Square: dc.DrawRectangle(4, 4, 8, 8); break;
        case Shape::HollowSquare:
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(4, 4, 8, 8);
            break;
        }
        if (letter) {
            wxFont font(wxFontInfo(7).Bold());
            dc.SetFont(font);
            dc.SetTextForeground(*wxBLACK);
            const wxSize size = dc.GetTextExtent(letter);
            dc.DrawText(letter, (16 - size.x) / 2, (16 - size.y) / 2);
        }
    }
    bmp.SetMask(new wxMask(bmp, kMask));
    return bmp;
}

wxBitmap RoleIcon(ZuDTBIcon icon)
{
    switch (icon) {
    case ZuDTBIcon::GenericValue: return Draw(Shape::Disc, wxColour(200, 200, 200));
    case ZuDTBIcon::ValueLine: return Draw(Shape::Line, wxColour(0, 0, 127));
    case ZuDTBIcon::Condition: return Draw(Shape::Tile, wxColour(255, 230, 120), "?");
    case ZuDTBIcon::NamedConst: return Draw(Shape::Tile, wxColour(170, 210, 255), "C");
    case ZuDTBIcon::NamedRange: return Draw(Shape::Tile, wxColour(170, 230, 200), "R");
    case ZuDTBIcon::NamedBit: return Draw(Shape::Tile, wxColour(230, 200, 255), "b");
    case ZuDTBIcon::SizeDep: return Draw(Shape::Tile, wxColour(255, 200, 170), "#");
    case ZuDTBIcon::PCO: return Draw(Shape::Disc, wxColour(90, 150, 230), "P");
    case ZuDTBIcon::Family: return Draw(Shape::Folder, wxColour(240, 210, 100));
    case ZuDTBIcon::FloatingPoint: return Draw(Shape::Tile, wxColour(210, 240, 170), "F");
    case ZuDTBIcon::Count: break;
    }
    return Draw(Shape::Disc, *wxWHITE);
}

} // namespace

bool ZuFillBrowserImageList(CZuMsgSeqDataTypeImageList& list)
{
    CZuDTBIcons expected;
    bool same = true;
    for (ZuDTBIcon icon : {ZuDTBIcon::GenericValue, ZuDTBIcon::ValueLine, ZuDTBIcon::Condition})
        same = list.Add(RoleIcon(icon), kMask) == expected.Get(icon) && same;
    list.LoadIcons();
    for (int i = 0; i < static_cast<int>(ZuDataTypeIcon::Count); ++i)
        same =
            list.Indexes().Get(static_cast<ZuDataTypeIcon>(i)) == expected.TypeIcon(static_cast<ZuDataTypeIcon>(i)) &&
            same;
    for (int i = static_cast<int>(ZuDTBIcon::NamedConst); i < static_cast<int>(ZuDTBIcon::Count); ++i)
        same = list.Add(RoleIcon(static_cast<ZuDTBIcon>(i)), kMask) == expected.Get(static_cast<ZuDTBIcon>(i)) && same;
    return same;
}

void ZuFillBrowserStateList(CImageListEx& list, bool api)
{
    list.Create(16, 16);
    // Index 0 is never shown as a state image.
    list.Add(RoleIcon(ZuDTBIcon::GenericValue), kMask);
    const wxColour green(90, 200, 90), blue(90, 150, 230), grey(180, 180, 180), yellow(255, 230, 120);
    if (api) {
        list.Add(Draw(Shape::Tile, grey, "f"), kMask);
        list.Add(Draw(Shape::Tile, blue, "N"), kMask);
        list.Add(Draw(Shape::Square, *wxBLACK), kMask);
        list.Add(Draw(Shape::Square, *wxBLACK, "+"), kMask);
        list.Add(Draw(Shape::HollowSquare, *wxWHITE), kMask);
        list.Add(Draw(Shape::HollowSquare, *wxWHITE, "+"), kMask);
        return;
    }
    list.Add(Draw(Shape::ArrowRight, green), kMask);
    list.Add(Draw(Shape::ArrowLeft, blue), kMask);
    list.Add(Draw(Shape::ArrowBoth, wxColour(120, 200, 200)), kMask);
    list.Add(Draw(Shape::Square, *wxBLACK), kMask);
    list.Add(Draw(Shape::HollowSquare, *wxWHITE), kMask);
    list.Add(Draw(Shape::HollowSquare, *wxWHITE, "?"), kMask);
    list.Add(Draw(Shape::Tile, grey, "..."), kMask);
    list.Add(Draw(Shape::Tile, yellow, "D"), kMask);
    list.Add(Draw(Shape::Tile, yellow, "?"), kMask);
    list.Add(Draw(Shape::Tile, grey, "[]"), kMask);
    list.Add(Draw(Shape::Tile, grey, "R"), kMask);
    list.Add(Draw(Shape::Tile, green, "W"), kMask);
    list.Add(Draw(Shape::Disc, blue, "~"), kMask);
    list.Add(Draw(Shape::Disc, grey, "L"), kMask);
}

void ZuFillBrowserTabList(wxImageList& list)
{
    list.Create(16, 16);
    list.Add(RoleIcon(ZuDTBIcon::Family), kMask);
    list.Add(RoleIcon(ZuDTBIcon::ValueLine), kMask);
    list.Add(Draw(Shape::Tile, wxColour(180, 180, 180), "f"), kMask);
}
