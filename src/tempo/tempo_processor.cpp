/*
 * Keeps one program-wide processor together with the selected kind and the stored options, and
 * creates that processor only when it is first asked for. The factory builds a processor for a
 * given kind, passing each engine its own part of the options.
 */
#include "tempo/tempo_processor.h"

#include "tempo/signalsmith_processor.h"
#include "tempo/soundtouch_processor.h"
#include "tempo/speedy_processor.h"

namespace lumen::tempo {

namespace {
int g_selected_kind = kSoundTouch;
EngineOptions g_options;
std::unique_ptr<TempoProcessor> g_current;
}  // namespace

void SelectTempoEngine(int kind) {
    // Changing the selection leaves an existing processor alone; the new kind takes effect only
    // after ReleaseTempoProcessor, when CurrentTempoProcessor builds again.
    g_selected_kind = kind >= kSoundTouch && kind <= kSignalsmith ? kind : kSoundTouch;
}

int SelectedTempoEngine() {
    return g_selected_kind;
}

void SetTempoEngineOptions(const EngineOptions& options) {
    // Options are read only at creation, so they never reach a processor that already exists.
    g_options = options;
}

void ReleaseTempoProcessor() {
    if (!g_current) return;
    // Release runs first so the engine frees its stream and working state, and only then is the
    // object destroyed.
    g_current->Release();
    g_current.reset();
}

TempoProcessor* CurrentTempoProcessor() {
    if (!g_current) g_current = CreateTempoProcessor(g_selected_kind, g_options);
    return g_current.get();
}

std::unique_ptr<TempoProcessor> CreateTempoProcessor(int kind, const EngineOptions& options) {
    switch (kind) {
        case kSpeedy:
            return std::make_unique<SpeedyProcessor>(options.speedy);
        case kSignalsmith:
            return std::make_unique<SignalsmithProcessor>(options.signalsmith);
        default:
            return std::make_unique<SoundTouchProcessor>(options.soundtouch);
    }
}

}  // namespace lumen::tempo
