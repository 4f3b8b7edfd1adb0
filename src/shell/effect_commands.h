// The rows of the effect keys: the parameter cycle and its adjustment, the stream parameters
// in the cycle, and the DSP effects on and off.
#pragma once

namespace lumen {

class CommandTable;

void RegisterEffectCommands(CommandTable& commands);

}  // namespace lumen
