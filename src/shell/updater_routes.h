// The updater on the switchboard: the Help menu's check command, the messages its workers
// post, and its step of the exit sequence.
#pragma once

namespace lumen {

class Switchboard;
namespace updater {
class Updater;
}

void RegisterUpdaterRoutes(Switchboard& switchboard, updater::Updater& updater);

}  // namespace lumen
