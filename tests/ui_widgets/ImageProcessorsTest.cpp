#include "ui/widgets/model/ImageProcessors.h"

#include <gtest/gtest.h>

namespace {
DWORD Transform(C32BitImageProcessor& p, DWORD pixel)
{
    DWORD out = 0;
    const RECT area{0, 0, 1, 1};
    p.TransformPixels(&pixel, &area, SIZE{1, 1}, &out, SIZE{1, 1});
    return out;
}

DWORD Gray(int v, int alpha = 0xFF)
{
    return ZuMakePixel(DWORD(v), DWORD(v), DWORD(v), DWORD(alpha));
}
} // namespace

TEST(ImageProcessors, BlackIsKeptAndAlphaSurvivesEveryProcessor)
{
    CImageGrayer grayer;
    CImageHigh high(0.2f);
    CImageContrast contrast(20.0, 0x808080, 0);
    for (C32BitImageProcessor* p : std::initializer_list<C32BitImageProcessor*>{&grayer, &high, &contrast}) {
        EXPECT_EQ(Transform(*p, ZuMakePixel(0, 0, 0, 0x37)), ZuMakePixel(0, 0, 0, 0x37));
        for (DWORD alpha : {0u, 0x01u, 0x80u, 0xFFu})
            EXPECT_EQ(ZuPixelFourth(Transform(*p, ZuMakePixel(200, 30, 90, alpha))), alpha);
    }
}

TEST(ImageProcessors, GrayerWeighsRedGreenBlueAsThreeSixOne)
{
    CImageGrayer grayer;
    // (3*200 + 6*30 + 90) / 10 = 87.
    EXPECT_EQ(Transform(grayer, ZuMakePixel(200, 30, 90, 0xFF)), Gray(87));
}

TEST(ImageProcessors, ContrastAroundMidGreyClamps)
{
    CImageContrast contrast(20.0, 0x808080, 0);
    EXPECT_EQ(Transform(contrast, Gray(120)), Gray(0));
    EXPECT_EQ(Transform(contrast, Gray(140)), Gray(255));
    EXPECT_EQ(Transform(contrast, Gray(128)), Gray(128));
    // The curved mode keeps small distances nearly as they are; other modes change nothing.
    CImageContrast curved(1.0, 0x808080, 1);
    EXPECT_EQ(Transform(curved, Gray(129)), Gray(129));
    CImageContrast none(20.0, 0x808080, 7);
    EXPECT_EQ(Transform(none, Gray(120)), Gray(120));
}

TEST(ImageProcessors, HighKeepsGreyNeutralAndWhiteWhite)
{
    CImageHigh up(0.2f);
    const DWORD g = Transform(up, Gray(100));
    EXPECT_EQ(ZuPixelRed(g), ZuPixelGreen(g));
    EXPECT_EQ(ZuPixelGreen(g), ZuPixelBlue(g));
    EXPECT_GT(ZuPixelRed(g), 100u);
    EXPECT_EQ(Transform(up, Gray(255)), Gray(255));
    CImageHigh down(-0.2f);
    EXPECT_EQ(Transform(down, Gray(0)), Gray(0));
    // A pure colour keeps its hue.
    const DWORD red = Transform(up, ZuMakePixel(200, 0, 0, 0xFF));
    EXPECT_GT(ZuPixelRed(red), 200u);
    EXPECT_EQ(ZuPixelGreen(red), ZuPixelBlue(red));
}

TEST(ImageProcessors, HotChainBrightensTwiceClampedAtWhite)
{
    CProcessorChain hot = CProcessorChain::Hot();
    ASSERT_EQ(hot.Get().size(), 2u);
    EXPECT_EQ(hot.Get()[0], hot.Get()[1]);
    std::vector<DWORD> pixels{Gray(250), Gray(100)};
    SIZE size{2, 1};
    ASSERT_TRUE(ZuApplyProcessorChain(hot.Get(), nullptr, pixels, size, 0xFFFFFF));
    EXPECT_EQ(pixels[0], Gray(255));
    CHlsColor before(100, 100, 100);
    const float l = before.GetLightness() + 0.04f + 0.04f;
    EXPECT_NEAR(ZuPixelRed(pixels[1]), l * 255.0f, 1.0);
}

TEST(ImageProcessors, HlsRoundTripsEveryHueSextant)
{
    for (auto [r, g, b] : std::initializer_list<std::tuple<int, int, int>>{{255, 0, 0},
                                                                           {255, 255, 0},
                                                                           {0, 255, 0},
                                                                           {0, 255, 255},
                                                                           {0, 0, 255},
                                                                           {255, 0, 255},
                                                                           {12, 200, 90},
                                                                           {250, 251, 1}}) {
        CHlsColor c{BYTE(r), BYTE(g), BYTE(b)};
        c.SetLightness(c.GetLightness());
        EXPECT_NEAR(c.GetRed(), r, 1) << r << "," << g << "," << b;
        EXPECT_NEAR(c.GetGreen(), g, 1);
        EXPECT_NEAR(c.GetBlue(), b, 1);
    }
}

TEST(ImageProcessors, PixelsOutsideTheAreaPassUnchanged)
{
    CImageGrayer grayer;
    const DWORD colour = ZuMakePixel(200, 30, 90, 0xFF);
    std::vector<DWORD> src(4, colour), dst(4, 0);
    const RECT area{1, 1, 2, 2}; // right and bottom edges excluded: only (1, 1)
    grayer.TransformPixels(src.data(), &area, SIZE{2, 2}, dst.data(), SIZE{2, 2});
    EXPECT_EQ(dst[0], colour);
    EXPECT_EQ(dst[1], colour);
    EXPECT_EQ(dst[2], colour);
    EXPECT_EQ(dst[3], Gray(87));
}

TEST(ImageProcessors, FillPixelsWhiteAndMinusOneSetEveryByte)
{
    std::vector<DWORD> px(7 * 5, 0x12345678);
    EXPECT_FALSE(FillPixels(nullptr, SIZE{7, 5}, 0));
    ASSERT_TRUE(FillPixels(px.data(), SIZE{7, 5}, 0x00FFFFFF));
    for (DWORD p : px)
        EXPECT_EQ(p, 0xFFFFFFFFu);
    px.assign(px.size(), 0);
    ASSERT_TRUE(FillPixels(px.data(), SIZE{7, 5}, 0xFFFFFFFF));
    for (DWORD p : px)
        EXPECT_EQ(p, 0xFFFFFFFFu);
    ASSERT_TRUE(FillPixels(px.data(), SIZE{7, 5}, 0));
    for (DWORD p : px)
        EXPECT_EQ(p, 0u);
    // COLORREF 0x00BBGGRR becomes the pixel (blue, green, red, 0) everywhere.
    ASSERT_TRUE(FillPixels(px.data(), SIZE{7, 5}, ZuRGB(0x11, 0x22, 0x33)));
    for (DWORD p : px)
        EXPECT_EQ(p, ZuMakePixel(0x11, 0x22, 0x33, 0));
}

TEST(ImageProcessors, ChainOfDisabledFormsKeepsBlackAndGreys)
{
    const std::vector<DWORD> icon{ZuMakePixel(0, 0, 0, 0xFF), ZuMakePixel(250, 40, 20, 0xFF),
                                  ZuMakePixel(30, 90, 200, 0x40), ZuMakePixel(255, 255, 255, 0)};
    for (bool embossed : {false, true}) {
        std::vector<DWORD> px = icon;
        SIZE size{2, 2};
        CProcessorChain chain = CProcessorChain::Disabled(embossed, ZuRGB(0xEF, 0xEF, 0xEF));
        ASSERT_TRUE(ZuApplyProcessorChain(chain.Get(), nullptr, px, size, 0xFFFFFF));
        EXPECT_EQ(px[0], icon[0]);
        for (size_t i = 0; i < px.size(); ++i) {
            EXPECT_EQ(ZuPixelRed(px[i]), ZuPixelGreen(px[i])) << i;
            EXPECT_EQ(ZuPixelGreen(px[i]), ZuPixelBlue(px[i])) << i;
            EXPECT_EQ(ZuPixelFourth(px[i]), ZuPixelFourth(icon[i])) << i;
        }
    }
}

TEST(ImageProcessors, EmbossedOnSixteenFadedOtherwise)
{
    EXPECT_TRUE(ZuIsEmbossedVariant(2, SIZE{16, 16}));
    EXPECT_FALSE(ZuIsEmbossedVariant(2, SIZE{32, 32}));
    EXPECT_TRUE(ZuIsEmbossedVariant(1, SIZE{32, 32}));
    EXPECT_FALSE(ZuIsEmbossedVariant(0, SIZE{16, 16}));
}

TEST(ImageProcessors, EmptyChainAndUnreadableBuffer)
{
    std::vector<DWORD> px{1, 2};
    SIZE size{2, 1};
    EXPECT_TRUE(ZuApplyProcessorChain({}, nullptr, px, size, 0));
    EXPECT_EQ(px, (std::vector<DWORD>{1, 2}));
    CImageGrayer g;
    SIZE tooBig{3, 3};
    EXPECT_FALSE(ZuApplyProcessorChain({&g}, nullptr, px, tooBig, 0));
}

TEST(ImageProcessors, DisabledDrawingEmbossesDarkOpaquePixels)
{
    const std::vector<DWORD> px{ZuMakePixel(0, 0, 0, 255), ZuMakePixel(255, 255, 255, 255), ZuMakePixel(0, 0, 0, 0),
                                ZuMakePixel(255, 255, 255, 255)};
    const auto out = ZuDrawDisabledEmbossed(px, SIZE{2, 2}, ZuRGB(255, 255, 255), ZuRGB(128, 128, 128));
    EXPECT_EQ(out[0], ZuMakePixel(128, 128, 128, 255));
    EXPECT_EQ(out[3], ZuMakePixel(255, 255, 255, 255));
    EXPECT_EQ(ZuPixelFourth(out[1]), 0u);
    EXPECT_EQ(ZuPixelFourth(out[2]), 0u);
}
