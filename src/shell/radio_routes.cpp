/*
 * Registers two radio commands: one opens the radio dialog, the other hands the playing stream to
 * the favourites code with a callback that adds the station's URL through the UI port.
 */
#include "shell/radio_routes.h"

#include <string>

#include "base/command_ids.h"
#include "base/command_table.h"
#include "base/ui_port.h"
#include "radio/favorites.h"
#include "shell/switchboard.h"

namespace lumen {

void RegisterRadioRoutes(Switchboard& s, UiPort& ui) {
    s.commands().Add(MakeCommand(cmd::kRadio, "Radio", [&ui] { ui.OpenDialog(DialogId::kRadio); }));
    s.commands().Add(MakeCommand(cmd::kAddStreamToFavorites, "Add Stream to Favorites", [&ui] {
        radio::AddPlayingStreamToFavorites(
            [&ui](const std::string& url) { return ui.AddRadioStation(url); });
    }));
}

}  // namespace lumen
