// Internet radio on the switchboard: the radio dialog and adding the playing stream to the
// favourites.
#pragma once

namespace lumen {

class Switchboard;
class UiPort;

void RegisterRadioRoutes(Switchboard& switchboard, UiPort& ui);

}  // namespace lumen
