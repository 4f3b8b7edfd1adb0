#include "tempo/tempo_processor.h"

#include "tempo/soundtouch_processor.h"
#include "tempo/tempo_engines.h"

namespace lumen::tempo {

namespace {
int g_selected_kind = kSoundTouch;
std::unique_ptr<TempoProcessor> g_current;
}  // namespace

void SelectTempoEngine(int kind) {
    g_selected_kind = kind >= kSoundTouch && kind <= kSignalsmith ? kind : kSoundTouch;
}

int SelectedTempoEngine() {
    return g_selected_kind;
}

void ReleaseTempoProcessor() {
    if (!g_current) return;
    g_current->Release();
    g_current.reset();
}

TempoProcessor* CurrentTempoProcessor() {
    if (!g_current) g_current = CreateTempoProcessor(g_selected_kind);
    return g_current.get();
}

std::unique_ptr<TempoProcessor> CreateTempoProcessor(int kind) {
    // Engines that are not built in fall back to SoundTouch, like a failing Create does.
    if (auto engine = CreateOtherEngine(kind)) return engine;
    return std::make_unique<SoundTouchProcessor>();
}

}  // namespace lumen::tempo
