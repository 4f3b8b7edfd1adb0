#include "tempo/speedy_kit.h"

#include <sonic.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "tempo/nonlinear_speedup.h"
#include "tempo/speedy_kit_resampler.h"
#include "tempo/stretch_kit_queue.h"

namespace lumen::tempo::speedy {

namespace {
constexpr int kSonicRead = 4096;  // frames pulled from sonic at a time on the resampled path
// Told a stretch just off 1, sonic commits itself to copying (or repeating) a long run of input
// unchanged, (2 − s) / (s − 1) pitch periods, whatever speed it is told next: at 1.01 a whole
// second. The speeds the nonlinear profile asks for that close to 1 are taken as exactly 1.
constexpr float kNearOne = 0.02f;
}  // namespace

// Sonic stretches time only (speed ÷ pitch); the resampler, once pitch or rate leave 1, scales
// by pitch × rate, so the output lasts input ÷ (speed × rate) with frequencies × pitch × rate.
struct Stream {
    sonicStream sonic = nullptr;
    int sample_rate = 0;
    int channels = 0;
    float speed = 1.0f;
    float pitch = 1.0f;
    float rate = 1.0f;
    float nonlinear = 0.0f;
    std::unique_ptr<NonlinearSpeedup> profile;  // made at the first EnableNonlinear
    std::unique_ptr<Resampler> resampler;       // made when pitch × rate first leaves 1
    SampleQueue resampled;                      // resampler output not yet read
    std::vector<float> sonic_out;               // one read from sonic
    float sonic_speed = 1.0f;                   // what sonic was last told
    // Sonic's output (its own frames) against what a uniform stretch would have given: sonic
    // copies and skips whole pitch periods at the speed of the moment, so a speed that changes
    // every hop is only met on average, and the profile is steered by what really came out.
    double sonic_expected = 0.0;
    int64_t sonic_read = 0;
    int64_t sonic_written = 0;  // input frames given to sonic since the last flush
};

float ClampFactor(float factor) {
    if (!(factor == factor)) return 1.0f;  // NaN
    return std::clamp(factor, kMinFactor, kMaxFactor);
}

namespace {

void TellSonicSpeed(Stream* stream, float speed, float snap_to_one = 0.0f) {
    float stretch = speed / stream->pitch;
    if (std::fabs(stretch - 1.0f) < snap_to_one) stretch = 1.0f;
    if (stretch != stream->sonic_speed) {
        sonicSetSpeed(stream->sonic, stretch);
        stream->sonic_speed = stretch;
    }
}

// Sonic keeps up to two of its longest pitch periods (65 Hz) of input before it processes
// them, except at a stretch of 1, which it copies straight through.
double HeldInput(const Stream* stream) {
    if (stream->sonic_speed == 1.0f) return 0.0;
    const int64_t held = 2 * (stream->sample_rate / 65);
    return static_cast<double>(std::min(held, stream->sonic_written));
}

// The output of what sonic holds, still to come when the debt is measured.
double HeldBySonic(const Stream* stream) {
    return HeldInput(stream) / stream->sonic_speed;
}

// Hands every hop the profile has ready to sonic, each at its own speed.
bool PlayReadyHops(Stream* stream) {
    NonlinearSpeedup::Hop hop;
    for (;;) {
        const int64_t produced = stream->sonic_read + sonicSamplesAvailable(stream->sonic);
        stream->profile->SetMeasuredDebt(static_cast<double>(produced) + HeldBySonic(stream) -
                                         stream->sonic_expected);
        if (!stream->profile->Next(&hop)) break;
        stream->sonic_expected += hop.frames * static_cast<double>(stream->pitch) / stream->speed;
        TellSonicSpeed(stream, hop.speed, kNearOne);
        if (sonicWriteFloatToStream(stream->sonic, const_cast<float*>(hop.samples), hop.frames) ==
            0) {
            return false;
        }
        stream->sonic_written += hop.frames;
    }
    return true;
}

void UpdateResampler(Stream* stream) {
    const double factor = static_cast<double>(stream->pitch) * stream->rate;
    if (!stream->resampler) {
        if (factor == 1.0) return;
        stream->resampler = std::make_unique<Resampler>(stream->channels);
        stream->resampled.reserve(static_cast<size_t>(4 * kSonicRead) * stream->channels);
        stream->sonic_out.assign(static_cast<size_t>(kSonicRead) * stream->channels, 0.0f);
    }
    stream->resampler->SetFactor(factor);
}

// Moves what sonic has through the resampler, until `wanted` samples wait or sonic is empty.
void PullThroughResampler(Stream* stream, size_t wanted) {
    while (stream->resampled.size() < wanted) {
        const int got =
            sonicReadFloatFromStream(stream->sonic, stream->sonic_out.data(), kSonicRead);
        if (got <= 0) break;
        // Counted as on the direct path: the nonlinear profile steers by what sonic gave.
        stream->sonic_read += got;
        stream->resampler->Process(stream->sonic_out.data(), got, &stream->resampled);
    }
}

}  // namespace

Stream* CreateStream(int sample_rate, int channels) {
    if (sample_rate <= 0 || channels <= 0) return nullptr;
    auto* stream = new (std::nothrow) Stream;
    if (stream == nullptr) return nullptr;
    stream->sonic = sonicCreateStream(sample_rate, channels);
    if (stream->sonic == nullptr) {
        delete stream;
        return nullptr;
    }
    stream->sample_rate = sample_rate;
    stream->channels = channels;
    return stream;
}

void DestroyStream(Stream* stream) {
    if (stream == nullptr) return;
    sonicDestroyStream(stream->sonic);
    delete stream;
}

void EnableNonlinear(Stream* stream, float factor) {
    if (stream == nullptr) return;
    stream->nonlinear = std::clamp(factor, 0.0f, 1.0f);
    // Once made, the profile stays in the path even at strength 0, so no queued input is
    // overtaken by newer input.
    if (stream->nonlinear > 0.0f && !stream->profile) {
        stream->profile = std::make_unique<NonlinearSpeedup>(stream->sample_rate, stream->channels);
        stream->profile->SetSpeedLimits(kMinFactor, kMaxFactor);
        stream->profile->SetTargetSpeed(stream->speed);
    }
    if (stream->profile) stream->profile->SetStrength(stream->nonlinear);
}

void SetSpeed(Stream* stream, float speed) {
    if (stream == nullptr) return;
    stream->speed = ClampFactor(speed);
    if (stream->profile) {
        stream->profile->SetTargetSpeed(stream->speed);
    } else {
        TellSonicSpeed(stream, stream->speed);
    }
}

void SetPitch(Stream* stream, float pitch) {
    if (stream == nullptr) return;
    stream->pitch = ClampFactor(pitch);
    if (!stream->profile) TellSonicSpeed(stream, stream->speed);
    UpdateResampler(stream);
}

void SetRate(Stream* stream, float rate) {
    if (stream == nullptr) return;
    stream->rate = ClampFactor(rate);
    UpdateResampler(stream);
}

float GetSpeed(const Stream* stream) {
    return stream != nullptr ? stream->speed : 1.0f;
}
float GetPitch(const Stream* stream) {
    return stream != nullptr ? stream->pitch : 1.0f;
}
float GetRate(const Stream* stream) {
    return stream != nullptr ? stream->rate : 1.0f;
}
float GetNonlinear(const Stream* stream) {
    return stream != nullptr ? stream->nonlinear : 0.0f;
}

bool WriteFloat(Stream* stream, const float* samples, int frames) {
    if (stream == nullptr || frames < 0) return false;
    if (frames == 0) return true;
    if (!stream->profile) {
        stream->sonic_written += frames;
        return sonicWriteFloatToStream(stream->sonic, const_cast<float*>(samples), frames) != 0;
    }
    int done = 0;
    while (done < frames) {
        done += stream->profile->Push(samples + static_cast<size_t>(done) * stream->channels,
                                      frames - done);
        if (!PlayReadyHops(stream)) return false;
    }
    return true;
}

int ReadFloat(Stream* stream, float* samples, int max_frames) {
    if (stream == nullptr || max_frames <= 0) return 0;
    if (!stream->resampler) {
        const int got = sonicReadFloatFromStream(stream->sonic, samples, max_frames);
        stream->sonic_read += got;
        return got;
    }
    const size_t wanted = static_cast<size_t>(max_frames) * stream->channels;
    PullThroughResampler(stream, wanted);
    const size_t frames = std::min(wanted, stream->resampled.size()) / stream->channels;
    return static_cast<int>(stream->resampled.pop_front(samples, frames * stream->channels) /
                            stream->channels);
}

void Flush(Stream* stream) {
    if (stream == nullptr) return;
    if (stream->profile) {
        stream->profile->Finish();
        PlayReadyHops(stream);
        // Later input starts a fresh look-ahead.
        stream->profile->Reset();
        stream->profile->SetTargetSpeed(stream->speed);
    }
    sonicFlushStream(stream->sonic);
    stream->sonic_expected = 0.0;
    stream->sonic_written = 0;
    stream->sonic_read = -static_cast<int64_t>(sonicSamplesAvailable(stream->sonic));
    if (stream->resampler) {
        PullThroughResampler(stream, static_cast<size_t>(-1));
        stream->resampler->Flush(&stream->resampled);
    }
}

double PendingInput(const Stream* stream) {
    if (stream == nullptr) return 0.0;
    double pending = stream->profile ? stream->profile->PendingFrames() : 0.0;
    // Sonic's frames not yet read, in the resampler or waiting in front of it, stand for
    // `stretch` input frames each.
    double sonic_frames = sonicSamplesAvailable(stream->sonic);
    if (stream->resampler) {
        sonic_frames += stream->resampler->PendingInput() +
                        static_cast<double>(stream->resampled.size() / stream->channels) *
                            stream->resampler->Factor();
    }
    // Sonic processes once it holds its two longest periods and keeps what is left short of
    // them, so it holds less on average: three quarters, measured on rising tones from half to
    // double speed (the position then strays 18 ms at most from what is heard, 8 ms late on
    // average with the whole window counted).
    constexpr double kHeldOnAverage = 0.75;
    return pending + kHeldOnAverage * HeldInput(stream) + sonic_frames * stream->sonic_speed;
}

}  // namespace lumen::tempo::speedy
