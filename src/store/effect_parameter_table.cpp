/*
 * Holds the 38 adjustable sound parameters as one compile-time table and limits values to a row's
 * range. EffectParameterTable returns the same static array on every call, and
 * ClampEffectParameter looks up a row by id and clamps a value between its minimum and maximum.
 */
#include "store/effect_parameter_table.h"

#include <algorithm>
#include <cmath>

namespace lumen::effects {

const std::array<EffectParameterRow, kEffectParameterCount>& EffectParameterTable() {
    // Each row's id equals its index, which the at(id) lookup in ClampEffectParameter depends on;
    // rows 0 to 3 have group -1, and rows sharing a group number belong to one DSP effect. Every
    // default lies within its row's range, for example Tempo 0 inside -75 to 200 with step 5.
    static constexpr std::array<EffectParameterRow, kEffectParameterCount> kTable = {{
        {0, "Volume", "%", 0, 4, 0.02f, 1, -1},
        {1, "Pitch", " semitones", -12, 12, 1, 0, -1},
        {2, "Tempo", "%", -75, 200, 5, 0, -1},
        {3, "Rate", "x", 0.25f, 4, 0.01f, 1, -1},
        {4, "Reverb Mix", "%", 0, 100, 5, 30, 0},
        {5, "Reverb Room", "%", 0, 100, 5, 50, 0},
        {6, "Reverb Damp", "%", 0, 100, 5, 50, 0},
        {7, "DX8 Reverb Time", "ms", 1, 3000, 100, 1000, 0},
        {8, "DX8 HF Ratio", "", 0.001f, 0.999f, 0.1f, 0.5f, 0},
        {9, "DX8 Reverb Mix", "dB", -96, 0, 3, -10, 0},
        {10, "I3DL2 Room", "mB", -10000, 0, 500, -1000, 0},
        {11, "I3DL2 Decay", "s", 0.1f, 20, 0.5f, 1.49f, 0},
        {12, "I3DL2 Diffusion", "%", 0, 100, 5, 100, 0},
        {13, "I3DL2 Density", "%", 0, 100, 5, 100, 0},
        {14, "Echo Delay", "ms", 10, 2000, 50, 300, 1},
        {15, "Echo Feedback", "%", 0, 90, 5, 40, 1},
        {16, "Echo Mix", "%", 0, 100, 5, 30, 1},
        {17, "EQ Preamp", "dB", -15, 0, 1, 0, 2},
        {18, "EQ Bass", "dB", -15, 15, 1, 0, 2},
        {19, "EQ Mid", "dB", -15, 15, 1, 0, 2},
        {20, "EQ Treble", "dB", -15, 15, 1, 0, 2},
        {21, "Comp Threshold", "dB", -60, 0, 3, -20, 3},
        {22, "Comp Ratio", ":1", 1, 20, 1, 4, 3},
        {23, "Comp Attack", "ms", 0.01f, 500, 10, 20, 3},
        {24, "Comp Release", "ms", 10, 2000, 50, 200, 3},
        {25, "Comp Gain", "dB", -20, 20, 1, 0, 3},
        {26, "Stereo Width", "%", 0, 200, 10, 100, 4},
        {27, "Center Cancel", "%", -100, 100, 10, 0, 5},
        {28, "Conv Mix", "%", 0, 100, 5, 50, 6},
        {29, "Conv Gain", "dB", -20, 20, 1, 0, 6},
        {30, "3D Blend", "%", 0, 100, 5, 100, 7},
        {31, "3D Width", " deg", 15, 90, 5, 45, 7},
        {32, "3D Rotation", " deg", -180, 180, 5, 0, 7},
        {33, "3D Mode", "", 0, 1, 1, 0, 7},
        {34, "3D Rear Speaker", "", 0, 1, 1, 1, 7},
        {35, "3D Listener X", "", -50, 50, 1, 0, 7},
        {36, "3D Listener Y", "", -50, 50, 1, 0, 7},
        {37, "3D Listener Z", "", -50, 50, 1, 0, 7},
    }};
    return kTable;
}

float ClampEffectParameter(int id, float value) {
    // at() throws std::out_of_range for an id outside 0 to 37 instead of reading past the table.
    const EffectParameterRow& row = EffectParameterTable().at(static_cast<size_t>(id));
    // NaN compares false against both bounds, so std::clamp would return it unchanged; mapping it
    // to the minimum gives Pitch -12, for example.
    if (std::isnan(value)) return row.minimum;
    // Examples: Tempo (id 2) at 300 gives 200; 3D Width (id 31) at 10 gives 15.
    return std::clamp(value, row.minimum, row.maximum);
}

}  // namespace lumen::effects
