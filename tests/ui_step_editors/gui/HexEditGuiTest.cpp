// The hex editor's Paste on a private display: offered only while the clipboard holds text or the
// binary byte format and the control is editable, never for other clipboard data.
#include "GuiTestApp.h"

#include "ui/step_editors/pdu_wizard/HexEdit.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>

namespace {

void PutOnClipboard(wxDataObject* data)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    if (data)
        wxTheClipboard->SetData(data);
    else
        wxTheClipboard->Clear();
    wxTheClipboard->Close();
}

} // namespace

class HexEditGui : public GuiTest
{
};

TEST_F(HexEditGui, PasteIsOfferedOnlyForTextOrBytesOnTheClipboard)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "hex");
    auto* hex = new CHexEdit;
    ASSERT_TRUE(hex->Create(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 200)));
    hex->Core().m_bEditable = true;
    frame->Show();
    struct Case
    {
        const char* what;
        std::function<wxDataObject*()> data;
        bool pastable;
    } cases[] = {
        {"nothing", [] { return nullptr; }, false},
        {"a flowchart fragment only",
         [] {
             auto* d = new wxCustomDataObject(wxDataFormat("CZuSDLFragment"));
             d->SetData(3, "abc");
             return d;
         },
         false},
        {"text", [] { return new wxTextDataObject("3a fe57"); }, true},
        {"bytes",
         [] {
             auto* d = new wxCustomDataObject(wxDataFormat("BinaryData-358349"));
             const unsigned char block[] = {1, 0, 0, 0, 0x2A};
             d->SetData(sizeof block, block);
             return d;
         },
         true},
    };
    for (const Case& c : cases) {
        PutOnClipboard(c.data());
        EXPECT_EQ(hex->CanPaste(), c.pastable) << c.what;
    }
    // A read-only control pastes nothing, whatever the clipboard holds.
    hex->Core().m_bEditable = false;
    EXPECT_FALSE(hex->CanPaste());
    PutOnClipboard(nullptr);
    frame->Destroy();
}
