// One interface over the three time-stretch engines. The processor takes the decode channel of
// a file and gives back the stream that is played, with tempo and pitch applied.
#pragma once

#include <cstdint>
#include <memory>

#include "tempo/engine_options.h"

namespace lumen::tempo {

// Engine kinds; also the values of the TempoAlgorithm setting.
enum EngineKind : int { kSoundTouch = 0, kSpeedy = 1, kSignalsmith = 2 };

class TempoProcessor {
public:
    virtual ~TempoProcessor() = default;

    // Builds the played stream from the decode channel; 0 on failure.
    virtual uint32_t Create(uint32_t source_handle, float source_rate) = 0;
    // Frees the played stream and the working state; the object can Create again.
    virtual void Release() = 0;

    virtual void SetTempo(float tempo_percent) = 0;
    virtual void SetPitch(float semitones) = 0;
    virtual void SetRate(float rate) = 0;
    virtual float GetTempo() const = 0;
    virtual float GetPitch() const = 0;
    virtual float GetRate() const = 0;

    // True while a played stream exists.
    virtual bool IsActive() const = 0;
    virtual int Kind() const = 0;

    // Seconds of the source; 0.0 without a stream or when unknown.
    virtual double GetLength() const = 0;
    virtual double GetPosition() const = 0;
    virtual void SetPosition(double seconds) = 0;

    // The decode channel given to Create (0 after Release).
    virtual uint32_t GetSourceHandle() const = 0;
};

// The one current processor of the program.
void SelectTempoEngine(int kind);  // outside 0..2 selects SoundTouch
int SelectedTempoEngine();
// The options the next processor is made with.
void SetTempoEngineOptions(const EngineOptions& options);
void ReleaseTempoProcessor();
TempoProcessor* CurrentTempoProcessor();  // creates one of the selected kind when needed
// Kind 1 Speedy, 2 Signalsmith, anything else SoundTouch; each takes its part of `options`.
std::unique_ptr<TempoProcessor> CreateTempoProcessor(int kind, const EngineOptions& options = {});

}  // namespace lumen::tempo
