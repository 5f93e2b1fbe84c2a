// The main frame's run indicator: the Stop button's blink swaps the normal and hot images in its
// slots of the toolbar's lists (the disabled one stays), throttled to 250 ms.
#include "tests/ui_app/GuiTestApp.h"
#include "ui/app/ZuMainFrame.h"
#include "ui/app/ZuToolBar.h"
#include "ui/widgets/app/CommandIds.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>

#include <cstring>

namespace {

void Pump(CZuApp* app, int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        app->ProcessIdle();
        wxEventLoopBase::GetActive()->DispatchTimeout(20);
    }
}

bool SamePixels(const wxBitmap& a, const wxBitmap& b)
{
    const wxImage x = a.ConvertToImage();
    const wxImage y = b.ConvertToImage();
    if (!x.IsOk() || !y.IsOk() || x.GetSize() != y.GetSize() || x.HasAlpha() != y.HasAlpha()) return false;
    const size_t pixels = size_t(x.GetWidth()) * size_t(x.GetHeight());
    if (std::memcmp(x.GetData(), y.GetData(), pixels * 3) != 0) return false;
    return !x.HasAlpha() || std::memcmp(x.GetAlpha(), y.GetAlpha(), pixels) == 0;
}

TEST(RunIndicatorGui, TheStopBlinkSwapsTheNormalAndHotSlotsOfTheLists)
{
    CZuApp* app = ZuGuiTestApp();
    auto* frame = new CZuMainFrame("Marlowin", 1);
    CZuToolBar* bar = frame->GetZuToolBar();
    const int slot = bar->GetStopImage();
    const int spare = bar->GetNormalStopImage();
    ASSERT_GE(slot, 0);
    ASSERT_GT(spare, slot);
    const wxBitmap normal = bar->m_imagesNormal.GetBitmap(spare);
    const wxBitmap hot = bar->m_imagesHot.GetBitmap(spare);
    const wxBitmap disabled = bar->m_imagesDisabled.GetBitmap(spare);
    ASSERT_FALSE(SamePixels(normal, hot));
    const int id = ZuToWxId(ZuCmd::Stop);

    // (tick of the call, swapped afterwards); the first is the start of the run.
    const struct
    {
        uint32_t tick;
        bool swapped;
    } steps[] = {{1000, false}, {1100, false}, {1260, true}, {1400, true}, {1510, false}, {1900, true}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        if (i == 0)
            bar->StartBlink(steps[i].tick);
        else
            bar->Blink(steps[i].tick);
        const bool swapped = steps[i].swapped;
        EXPECT_EQ(bar->IsStopDimmed(), swapped) << i;
        EXPECT_TRUE(SamePixels(bar->m_imagesNormal.GetBitmap(slot), swapped ? hot : normal)) << i;
        EXPECT_TRUE(SamePixels(bar->m_imagesHot.GetBitmap(slot), swapped ? normal : hot)) << i;
        EXPECT_TRUE(SamePixels(bar->m_imagesDisabled.GetBitmap(slot), disabled)) << i;
        // The button shows the slot of its state, also when its state changes between blinks.
        for (bool enabled : {true, false}) {
            bar->EnableTool(id, enabled);
            EXPECT_TRUE(SamePixels(bar->FindById(id)->GetNormalBitmap(), enabled ? (swapped ? hot : normal) : disabled))
                << i << " " << enabled;
        }
    }
    // The run's end shows the normal image.
    bar->EnableTool(id, true);
    bar->ShowNormal();
    EXPECT_TRUE(SamePixels(bar->m_imagesNormal.GetBitmap(slot), normal));
    EXPECT_TRUE(SamePixels(bar->m_imagesHot.GetBitmap(slot), hot));
    EXPECT_TRUE(SamePixels(bar->FindById(id)->GetNormalBitmap(), normal));
    frame->Destroy();
    Pump(app);
}

} // namespace
