// The fixed table of the 38 adjustable sound parameters: four stream parameters (ids 0..3)
// and the parameters of the DSP effects (ids 4..37).
#pragma once

#include <array>

namespace lumen::effects {

struct EffectParameterRow {
    int id;
    const char* name;  // spoken
    const char* unit;  // appended right after the number; "" for none
    float minimum;
    float maximum;
    float step;
    float default_value;
    int group;  // -1 for a stream parameter, else the DSP effect it belongs to
};

inline constexpr int kEffectParameterCount = 38;
inline constexpr int kFirstDspParameter = 4;

const std::array<EffectParameterRow, kEffectParameterCount>& EffectParameterTable();

// Clamps `value` into the row's range (a value that is not a number becomes the minimum).
float ClampEffectParameter(int id, float value);

}  // namespace lumen::effects
