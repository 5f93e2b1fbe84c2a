#include "app/core/Settings.h"

#include "app/core/Profile.h"

#include <cstring>

namespace {
constexpr const char* kSection = "Settings";
// CFM_COLOR, CFM_OFFSET, CFM_UNDERLINE, CFM_STRIKEOUT, CFM_PROTECTED, CFM_LINK.
constexpr uint32_t kForcedMask = 0x5000003C;
// CFE_UNDERLINE, CFE_STRIKEOUT, CFE_PROTECTED, CFE_LINK.
constexpr uint32_t kClearedEffects = 0x3C;
constexpr uint32_t kAutoColor = 0x40000000;
// The rich edit's default format: the full mask, automatic colour, 10 points (200 twips).
constexpr uint32_t kFullMask = 0xF800003F;
constexpr int32_t kDefaultHeight = 200;
// The point font's record: the default character set, default pitch and family.
constexpr BYTE kDefaultCharSet = 1;

void Put32(BYTE* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<BYTE>(v >> (8 * i));
}

uint32_t Get32(const BYTE* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
} // namespace

std::array<BYTE, CZuCharFormat::kSize> CZuCharFormat::ToBytes() const
{
    std::array<BYTE, kSize> b{};
    Put32(&b[0], cbSize);
    Put32(&b[4], dwMask);
    Put32(&b[8], dwEffects);
    Put32(&b[12], static_cast<uint32_t>(yHeight));
    Put32(&b[16], static_cast<uint32_t>(yOffset));
    Put32(&b[20], crTextColor);
    b[24] = bCharSet;
    b[25] = bPitchAndFamily;
    std::memcpy(&b[26], szFaceName.data(), szFaceName.size());
    return b;
}

CZuCharFormat CZuCharFormat::FromBytes(const BYTE* b)
{
    CZuCharFormat f;
    f.cbSize = Get32(&b[0]);
    f.dwMask = Get32(&b[4]);
    f.dwEffects = Get32(&b[8]);
    f.yHeight = static_cast<int32_t>(Get32(&b[12]));
    f.yOffset = static_cast<int32_t>(Get32(&b[16]));
    f.crTextColor = Get32(&b[20]);
    f.bCharSet = b[24];
    f.bPitchAndFamily = b[25];
    std::memcpy(f.szFaceName.data(), &b[26], f.szFaceName.size());
    return f;
}

void CZuSettings::NormalizeFont()
{
    Font.dwMask |= kForcedMask;
    Font.dwEffects = (Font.dwEffects & ~kClearedEffects) | kAutoColor;
    Font.yOffset = 0;
}

void CZuSettings::SetDefaults()
{
    CZuCharFormat f;
    f.cbSize = CZuCharFormat::kSize;
    f.dwMask = kFullMask;
    f.dwEffects = kAutoColor;
    f.yHeight = kDefaultHeight;
    // "Courier New", neither bold nor italic, with the point font's character set and pitch.
    f.dwEffects &= ~3u;
    const char face[] = "Courier New";
    std::memcpy(f.szFaceName.data(), face, sizeof face);
    f.bCharSet = kDefaultCharSet;
    f.bPitchAndFamily = 0;
    Font = f;
    NormalizeFont();
    ShowTypeNames = 0;
    CheckAllReceiveAmbiguities = 0;
    ReFilterLog = 0;
    CompareParameters = "\"%1\" \"%2\"";
}

bool CZuSettings::LoadValues(const std::vector<BYTE>& font, int32_t showTypeNames, int32_t checkAll, int32_t reFilter)
{
    if (font.size() != CZuCharFormat::kSize) return false;
    Font = CZuCharFormat::FromBytes(font.data());
    NormalizeFont();
    ShowTypeNames = showTypeNames;
    CheckAllReceiveAmbiguities = checkAll;
    ReFilterLog = reFilter;
    return true;
}

bool CZuSettings::Load()
{
    std::vector<BYTE> font;
    if (!ZuProfileGetBinary(kSection, "Font", font) || font.size() != CZuCharFormat::kSize) return false;
    return LoadValues(font, ZuProfileGetInt(kSection, "ShowTypeNames", 0),
                      ZuProfileGetInt(kSection, "CheckAllReceiveAmbiguities", 0),
                      ZuProfileGetInt(kSection, "ReFilterLog", 0));
}

void CZuSettings::LoadOrDefaults()
{
    if (!Load()) SetDefaults();
}

bool CZuSettings::Save() const
{
    const auto bytes = Font.ToBytes();
    if (!ZuProfileWriteBinary(kSection, "Font", std::vector<BYTE>(bytes.begin(), bytes.end()))) return false;
    ZuProfileWriteInt(kSection, "ShowTypeNames", ShowTypeNames);
    ZuProfileWriteInt(kSection, "CheckAllReceiveAmbiguities", CheckAllReceiveAmbiguities);
    ZuProfileWriteInt(kSection, "ReFilterLog", ReFilterLog);
    return true;
}

bool CZuSettings::IsEqual(const CZuSettings& other) const
{
    return Font == other.Font && ShowTypeNames == other.ShowTypeNames &&
           CheckAllReceiveAmbiguities == other.CheckAllReceiveAmbiguities && ReFilterLog == other.ReFilterLog;
}
