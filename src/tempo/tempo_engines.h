// The Speedy and Signalsmith engines; nullptr for any other kind (SoundTouch is the default).
#pragma once

#include <memory>

#include "tempo/tempo_processor.h"

namespace lumen::tempo {

std::unique_ptr<TempoProcessor> CreateOtherEngine(int kind);

}  // namespace lumen::tempo
