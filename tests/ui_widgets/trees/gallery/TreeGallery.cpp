// The tree gallery: a column tree for the scripted checks under X.
//   marlowin-tree-gallery
// The frame's title reads "Trees sel=<selected, screen order> caret=<caret> order=<roots>
// link=<item>:<column> bin=<count>:<hex>"; F5 reads "BinaryData-358349" from the clipboard into
// the bin field. The program prints the tree's origin on the screen (again whenever it moves),
// its row height and where root and child labels start: "tree X Y ROW ROOTLABEL CHILDLABEL",
// and "menu-open" as a context menu opens.
#include "GalleryTree.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <cstdio>

namespace {

constexpr int kReadBinary = 7301;

class TreeFrame : public wxFrame
{
public:
    TreeFrame() : wxFrame(nullptr, wxID_ANY, "Trees", wxPoint(0, 0), wxSize(640, 360))
    {
        m_view = new CGalleryColumns;
        m_view->Create(this, wxID_ANY, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
        m_view->Fill();
        m_view->GetTreeView()->RegisterDropTarget();
        // The checks wait for a context menu before they press its keys.
        m_view->GetTreeView()->Bind(wxEVT_MENU_OPEN, [](wxMenuEvent& e) {
            printf("menu-open\n");
            fflush(stdout);
            e.Skip();
        });
        auto* menu = new wxMenu;
        menu->Append(kReadBinary, "Read binary\tF5");
        auto* bar = new wxMenuBar;
        bar->Append(menu, "&Clipboard");
        SetMenuBar(bar);
        Bind(wxEVT_MENU, &TreeFrame::OnReadBinary, this, kReadBinary);
        Bind(wxEVT_IDLE, &TreeFrame::OnIdle, this);
    }

private:
    void OnReadBinary(wxCommandEvent&)
    {
        COleDataObject data;
        data.AttachClipboard();
        UINT count = 0;
        BYTE* bytes = ReadBinaryData(&data, count);
        m_bin = "none";
        if (bytes) {
            m_bin = std::to_string(count) + ":";
            for (UINT i = 0; i < count; ++i) {
                char hex[3];
                snprintf(hex, sizeof hex, "%02x", bytes[i]);
                m_bin += hex;
            }
            delete[] bytes;
        }
    }
    void OnIdle(wxIdleEvent&)
    {
        if (IsShownOnScreen()) {
            // Printed again whenever the tree moves on the screen.
            CTreeViewEx* tree = m_view->GetTreeView();
            const wxPoint origin = tree->GetScreenPosition();
            if (origin != m_origin) {
                m_origin = origin;
                const int rootLabel = m_view->GetTreeColumnLeft() + tree->Tree().m_nIndent;
                printf("tree %d %d %d %d %d\n", origin.x, origin.y, tree->Tree().m_nItemHeight, rootLabel,
                       rootLabel + tree->Tree().m_nIndent);
                fflush(stdout);
            }
        }
        std::string link = "-";
        if (m_view->m_hLinkItem)
            link = std::string(m_view->m_hLinkItem->text.GetString()) + ":" + std::to_string(m_view->m_nLinkColumn);
        const std::string title = "Trees sel=" + m_view->SelectionText() + " caret=" + m_view->CaretText() +
                                  " order=" + m_view->RootOrder() + " link=" + link + " bin=" + m_bin;
        if (GetTitle() != title) SetTitle(title);
    }
    CGalleryColumns* m_view;
    wxPoint m_origin{-1, -1};
    std::string m_bin = "-";
};

class TreeGalleryApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxInitAllImageHandlers();
        (new TreeFrame)->Show();
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new TreeGalleryApp);
    return wxEntry(argc, argv);
}
