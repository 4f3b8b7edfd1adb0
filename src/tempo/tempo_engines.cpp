/*
 * Maps an engine kind to a new Speedy or Signalsmith processor, made with no constructor
 * arguments; every other kind gives nullptr.
 */
#include "tempo/tempo_engines.h"

#include "tempo/signalsmith_processor.h"
#include "tempo/speedy_processor.h"

namespace lumen::tempo {

std::unique_ptr<TempoProcessor> CreateOtherEngine(int kind) {
    switch (kind) {
        case kSpeedy:
            return std::make_unique<SpeedyProcessor>();
        case kSignalsmith:
            return std::make_unique<SignalsmithProcessor>();
        default:
            return nullptr;
    }
}

}  // namespace lumen::tempo
