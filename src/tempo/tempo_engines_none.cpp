// Built while the Speedy and Signalsmith engines are not part of the program.
#include "tempo/tempo_engines.h"

namespace lumen::tempo {

std::unique_ptr<TempoProcessor> CreateOtherEngine(int) {
    return nullptr;
}

}  // namespace lumen::tempo
