// libmpv, loaded at run time: first from the program's lib/ folder, then by name through the
// system's library search. Loaded at most once per run; a failure is remembered with its
// reason. Only the client functions below are used.
#pragma once

#include <mpv/client.h>

#include <string>
#include <vector>

namespace lumen::video {

// The libmpv client functions, resolved in this order (all required).
struct MpvApi {
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_destroy) destroy = nullptr;
    decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&::mpv_set_option) set_option = nullptr;
    decltype(&::mpv_set_option_string) set_option_string = nullptr;
    decltype(&::mpv_command) command = nullptr;
    decltype(&::mpv_command_async) command_async = nullptr;
    decltype(&::mpv_command_string) command_string = nullptr;
    decltype(&::mpv_set_property) set_property = nullptr;
    decltype(&::mpv_set_property_string) set_property_string = nullptr;
    decltype(&::mpv_get_property) get_property = nullptr;
    decltype(&::mpv_get_property_string) get_property_string = nullptr;
    decltype(&::mpv_observe_property) observe_property = nullptr;
    decltype(&::mpv_wait_event) wait_event = nullptr;
    decltype(&::mpv_free) free = nullptr;
    decltype(&::mpv_free_node_contents) free_node_contents = nullptr;
    decltype(&::mpv_error_string) error_string = nullptr;
};

// True when loaded (now or earlier in the run); every step is logged under "MPV".
bool LoadVideoLibrary();
// Loads on the first call and remembers the outcome for the run.
bool IsVideoEngineAvailable();
// Why loading failed; empty when it did not (or was not tried).
std::string VideoEngineLastError();
// The resolved functions; nullptr unless loaded.
const MpvApi* Mpv();

// The library names tried, in order: each in the program's lib/ folder first, then each by
// name alone. Tests point this at a missing name; setting it forgets an earlier outcome.
// Only while no player exists.
void SetVideoLibraryNames(std::vector<std::string> names);

}  // namespace lumen::video
