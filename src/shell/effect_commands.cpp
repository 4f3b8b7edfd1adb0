/*
 * Builds the command rows for the effect keys and adds them to a CommandTable in one call. Each
 * row pairs a command id and name with a handler that calls into the effects layer. The four
 * stream parameters take consecutive ids from kToggleCycleVolume with indexes 0 to 3, and the DSP
 * toggles take consecutive ids from kToggleReverb. Once the list is built, every handler is
 * wrapped so that the current sound options are passed before it runs.
 */
#include "shell/effect_commands.h"

#include "base/command_ids.h"
#include "base/command_table.h"
#include "effects/effect_chain.h"
#include "effects/effect_index.h"
#include "playback/effect_parameters.h"
#include "playback/open_media.h"

namespace lumen {

void RegisterEffectCommands(CommandTable& commands) {
    using namespace effects;
    std::vector<CommandRow> rows({
        MakeCommand(cmd::kPreviousEffect, "Previous Effect", [] { SelectEffectParameter(-1); }),
        MakeCommand(cmd::kNextEffect, "Next Effect", [] { SelectEffectParameter(+1); }),
        MakeCommand(cmd::kEffectUp, "Increase Effect", [] { AdjustEffectParameter(+1); }),
        MakeCommand(cmd::kEffectDown, "Decrease Effect", [] { AdjustEffectParameter(-1); }),
        MakeCommand(cmd::kEffectReset, "Reset Effect", [] { ResetEffectParameter(); }),
        MakeCommand(cmd::kEffectMinimum, "Effect Minimum", [] { MinimizeEffectParameter(); }),
        MakeCommand(cmd::kEffectMaximum, "Effect Maximum", [] { MaximizeEffectParameter(); }),
        MakeCommand(cmd::kToggleCycleVolume, "Toggle Volume", [] { ToggleStreamParameter(0); }),
        MakeCommand(cmd::kToggleCycleVolume + 1, "Toggle Pitch", [] { ToggleStreamParameter(1); }),
        MakeCommand(cmd::kToggleCycleVolume + 2, "Toggle Tempo", [] { ToggleStreamParameter(2); }),
        MakeCommand(cmd::kToggleCycleVolume + 3, "Toggle Rate", [] { ToggleStreamParameter(3); }),
        // Reverb, echo and convolution decide whether the end of the item rings out.
        MakeCommand(cmd::kToggleReverb, "Toggle Reverb",
                    [] {
                        ToggleEffect(kReverb);
                        // Called after the toggle, so the tail is worked out from the effect's new
                        // state; the EQ, compressor, stereo width, center cancel and 3D audio rows
                        // do not recompute it.
                        playback::UpdateEffectTail();
                    }),
        MakeCommand(cmd::kToggleReverb + 1, "Toggle Echo",
                    [] {
                        ToggleEffect(kEcho);
                        playback::UpdateEffectTail();
                    }),
        MakeCommand(cmd::kToggleReverb + 2, "Toggle EQ", [] { ToggleEffect(kEqualizer); }),
        MakeCommand(cmd::kToggleReverb + 3, "Toggle Compressor", [] { ToggleEffect(kCompressor); }),
        MakeCommand(cmd::kToggleReverb + 4, "Toggle Stereo Width",
                    [] { ToggleEffect(kStereoWidth); }),
        MakeCommand(cmd::kToggleReverb + 5, "Toggle Center Cancel",
                    [] { ToggleEffect(kCenterCancel); }),
        MakeCommand(cmd::kToggle3dAudio, "Toggle 3D Audio", [] { ToggleEffect(kSpatialAudio); }),
        MakeCommand(cmd::kToggleConvolution, "Toggle Convolution Reverb",
                    [] {
                        ToggleEffect(kConvolution);
                        playback::UpdateEffectTail();
                    }),
    });
    // Every effect command works with the engine and chain options of the moment.
    for (CommandRow& row : rows) {
        // The original handler is moved into the wrapper's capture. The row then keeps its id and
        // name, but its handler now runs PassSoundOptions first and then the original with the
        // same call.
        row.handler = [handler = std::move(row.handler)](const CommandCall& call) {
            PassSoundOptions();
            handler(call);
        };
    }
    // The rows are moved into the table, so the vector must not be used after this line.
    commands.Add(std::move(rows));
}

}  // namespace lumen
