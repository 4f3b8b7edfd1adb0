// The speech speed-up kit: a stream that takes interleaved float samples and gives them back
// faster or slower (pitch kept), higher or lower (duration kept). The stretching is libsonic's;
// with nonlinear speed-up enabled, a speech-aware profile (nonlinear_speedup.h) varies sonic's
// speed from hop to hop so pauses and steady sounds shrink more than transitions.
// Not thread-safe: the owner serialises every call.
#pragma once

namespace lumen::tempo::speedy {

// The kit clamps speed, pitch and rate to this range.
inline constexpr float kMinFactor = 0.05f;
inline constexpr float kMaxFactor = 20.0f;
float ClampFactor(float factor);

struct Stream;

// Null on failure (bad rate or channel count, no memory).
Stream* CreateStream(int sample_rate, int channels);
void DestroyStream(Stream* stream);

// Switches to speech-aware speed-up; `factor` is its strength, 1.0 = full, 0 = uniform again.
void EnableNonlinear(Stream* stream, float factor);
// Time compression, pitch kept.
void SetSpeed(Stream* stream, float speed);
// Pitch scaling, duration kept.
void SetPitch(Stream* stream, float pitch);
// Speed and pitch together, as playing at another sample rate.
void SetRate(Stream* stream, float rate);
float GetSpeed(const Stream* stream);
float GetPitch(const Stream* stream);
float GetRate(const Stream* stream);
float GetNonlinear(const Stream* stream);

// Accepts all `frames` interleaved frames; false only when memory ran out.
bool WriteFloat(Stream* stream, const float* samples, int frames);
// Up to `max_frames` interleaved frames; returns the count, 0 when none is ready.
int ReadFloat(Stream* stream, float* samples, int max_frames);
// Makes everything written so far available for reading.
void Flush(Stream* stream);
// Input frames written whose output has not been read yet, counting what sonic holds by what it
// holds on average (an estimate within a few ms, meant for the position heard).
double PendingInput(const Stream* stream);

}  // namespace lumen::tempo::speedy
