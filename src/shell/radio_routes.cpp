#include "shell/radio_routes.h"

#include <optional>
#include <string>

#include "base/command_ids.h"
#include "base/command_table.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "radio/favorites.h"
#include "shell/switchboard.h"
#include "store/database.h"

namespace lumen {

namespace {

// Asks the station's name for a known stream URL and stores the favourite; true once stored.
// An empty name or a failed insertion is explained and ends the question.
bool AskStationName(UiPort& ui, const std::string& url) {
    const std::string title = text::LookUpText("Add Station");
    std::optional<std::string> name =
        ui.AskText("addRadioStationDialog", title, text::LookUpText("Station &name:"), "");
    if (!name) return false;
    if (name->empty()) {
        ui.ShowMessage(title, text::LookUpText("Please enter a station name."),
                       MessageIcon::kWarning);
        return false;
    }
    if (store::AddFavorite(*name, url) >= 0) return true;
    ui.ShowMessage(title, text::LookUpText("Failed to add station."), MessageIcon::kError);
    return false;
}

}  // namespace

void RegisterRadioRoutes(Switchboard& s, UiPort& ui) {
    s.commands().Add(MakeCommand(cmd::kAddStreamToFavorites, "Add Stream to Favorites", [&ui] {
        radio::AddPlayingStreamToFavorites(
            [&ui](const std::string& url) { return AskStationName(ui, url); });
    }));
}

}  // namespace lumen
