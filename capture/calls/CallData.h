// The layout of a call's 178-byte call data, as the intake, the correlation and the call filter
// read and write it.
#pragma once

namespace zu_call_data {
constexpr int duration = 0;     // seconds and nanoseconds (32 bits each); all ones: none
constexpr int category = 8;     // 255: none
constexpr int callingParty = 9; // 40-byte party field
constexpr int calledParty = 49; // 40-byte party field
constexpr int firstValues = 89; // 16 bytes
constexpr int secondValues = 105;
constexpr int psmValue = 160;    // 16 bits
constexpr int statusValue = 162; // 16 bits
constexpr int answeredFlag = 164;
constexpr int conflictFlag = 165;
} // namespace zu_call_data
