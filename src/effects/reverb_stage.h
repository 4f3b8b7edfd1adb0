// The reverb: one effect chosen by the reverb algorithm, which its command cycles through.
#pragma once

namespace lumen::effects {

// Reverb algorithms: 0 off, 1 Freeverb, 2 DX8, 3 I3DL2.
inline constexpr int kReverbAlgorithmCount = 4;

// 0..3; other values do nothing. Replaces the attached reverb by one of the new algorithm.
void SetReverbAlgorithm(int algorithm);
int ReverbAlgorithm();

}  // namespace lumen::effects
