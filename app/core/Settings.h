// The user's program-wide preferences and their place in the profile (section "Settings"): the
// character format of the annotation text as the 60-byte record, three flags, and the compare
// tool's texts, which are not kept.
#pragma once

#include "platform/String.h"

#include <array>
#include <vector>

// The rich-edit character format in its narrow form: size, mask, effects, height, offset,
// colour, character set, pitch and family, 32-byte face name, two bytes of padding (60 bytes,
// little-endian, as the profile keeps it).
struct CZuCharFormat
{
    static constexpr size_t kSize = 60;
    uint32_t cbSize = 0;
    uint32_t dwMask = 0;
    uint32_t dwEffects = 0;
    int32_t yHeight = 0;
    int32_t yOffset = 0;
    uint32_t crTextColor = 0;
    BYTE bCharSet = 0;
    BYTE bPitchAndFamily = 0;
    std::array<char, 32> szFaceName{};

    std::array<BYTE, kSize> ToBytes() const;
    static CZuCharFormat FromBytes(const BYTE* bytes);
    bool operator==(const CZuCharFormat& o) const { return ToBytes() == o.ToBytes(); }
};

class CZuSettings
{
public:
    // Font zero-filled, flags 0, texts empty.
    CZuSettings() = default;

    // Load, and the defaults when it fails.
    void LoadOrDefaults();
    // The profile's values; false (the record left as it was) when "Font" is missing or not
    // exactly 60 bytes.
    bool Load();
    // False when "Font" cannot be written; nothing else is written then.
    bool Save() const;
    void SetDefaults();
    // Never underlined, struck out, protected or a link; always the automatic colour; no offset.
    void NormalizeFont();
    // The 60 bytes of Font and the three flags; the compare tool's texts take no part.
    bool IsEqual(const CZuSettings& other) const;

    // The record from the profile's values (font bytes, then the three integers), as Load reads
    // them; false when the font bytes are not exactly 60.
    bool LoadValues(const std::vector<BYTE>& font, int32_t showTypeNames, int32_t checkAll, int32_t reFilter);

    CZuCharFormat Font;
    int32_t ShowTypeNames = 0;
    int32_t CheckAllReceiveAmbiguities = 0;
    int32_t ReFilterLog = 0;
    CString CompareApplication;
    CString CompareParameters;
};
