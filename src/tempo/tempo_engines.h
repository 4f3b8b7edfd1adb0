// The Speedy and Signalsmith engines, when this build has them: nullptr for any other kind.
#pragma once

#include <memory>

#include "tempo/tempo_processor.h"

namespace lumen::tempo {

std::unique_ptr<TempoProcessor> CreateOtherEngine(int kind);

}  // namespace lumen::tempo
