/*
 * Loads libmpv at run time with dlopen and resolves the entry points the player uses into one
 * MpvApi table. All state lives in one function-local static: the handle, the table, the cached
 * yes/no answer and the last error text. LoadVideoLibrary tries each candidate name first in the
 * program's library folder, then by bare name, and caches a failure so later calls do not retry.
 * SetVideoLibraryNames clears that cache. Mpv() returns the table only while a handle is held.
 */
#include "video/mpv_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "base/log.h"
#include "platform/paths.h"

namespace lumen::video {

namespace {

struct LibraryState {
    void* handle = nullptr;
    MpvApi api;
    std::optional<bool> available;  // unset until first asked
    std::string last_error;
    // The names are tried in this order, and the first one is named in the error when nothing else
    // was recorded.
    std::vector<std::string> names = {"libmpv.so.2", "libmpv.so"};
};

LibraryState& State() {
    // Built on first use, so the order of static initialisation across files does not matter.
    static LibraryState state;
    return state;
}

std::string DlError() {
    const char* text = dlerror();
    // dlerror returns null when no error is pending, and reading it clears the error, so it is
    // read once.
    return text != nullptr ? text : "unknown error";
}

// dlopen with the failure recorded as the last error and logged.
void* TryOpen(const std::string& target, const char* what) {
    // RTLD_NOW resolves every symbol at load time, so a library with missing dependencies fails
    // here and not at a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
        Log("MPV", "  -> loaded OK");
        return handle;
    }
    const std::string reason = DlError();
    State().last_error = std::string(what) + "(\"" + target + "\") failed: " + reason;
    LogFormat("MPV", "  -> failed: %s", reason.c_str());
    return nullptr;
}

void* OpenFirstCandidate() {
    LibraryState& state = State();
    const std::filesystem::path folder = platform::LibraryFolder();
    for (const std::string& name : state.names) {
        const std::string path = (folder / name).string();
        LogFormat("MPV", "Trying dlopen: %s", path.c_str());
        std::error_code error;
        // A missing file is recorded as the last error and skipped without calling dlopen.
        if (!std::filesystem::exists(path, error)) {
            Log("MPV", "  -> file not present at this path");
            state.last_error = "File not found: " + path;
            continue;
        }
        if (void* handle = TryOpen(path, "dlopen")) return handle;
    }
    // Bare names let dlopen search the loader's usual library paths.
    for (const std::string& name : state.names) {
        LogFormat("MPV", "Trying dlopen (bare): %s", name.c_str());
        if (void* handle = TryOpen(name, "dlopen")) return handle;
    }
    return nullptr;
}

template <class F>
bool Resolve(void* handle, const char* name, F& slot) {
    // Clears any pending error, so the text read after a failed dlsym belongs to this lookup.
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        const std::string reason = DlError();
        State().last_error = std::string("dlsym(\"") + name + "\") failed: " + reason;
        LogFormat("MPV", "dlsym(\"%s\") failed: %s", name, reason.c_str());
        return false;
    }
    slot = reinterpret_cast<F>(symbol);
    return true;
}

// The && chain stops at the first missing export, so last_error names that one.
bool ResolveAll(void* handle, MpvApi& api) {
    return Resolve(handle, "mpv_create", api.create) &&
           Resolve(handle, "mpv_initialize", api.initialize) &&
           Resolve(handle, "mpv_destroy", api.destroy) &&
           Resolve(handle, "mpv_terminate_destroy", api.terminate_destroy) &&
           Resolve(handle, "mpv_set_option", api.set_option) &&
           Resolve(handle, "mpv_set_option_string", api.set_option_string) &&
           Resolve(handle, "mpv_command", api.command) &&
           Resolve(handle, "mpv_command_async", api.command_async) &&
           Resolve(handle, "mpv_command_string", api.command_string) &&
           Resolve(handle, "mpv_set_property", api.set_property) &&
           Resolve(handle, "mpv_set_property_string", api.set_property_string) &&
           Resolve(handle, "mpv_get_property", api.get_property) &&
           Resolve(handle, "mpv_get_property_string", api.get_property_string) &&
           Resolve(handle, "mpv_observe_property", api.observe_property) &&
           Resolve(handle, "mpv_wait_event", api.wait_event) &&
           Resolve(handle, "mpv_free", api.free) &&
           Resolve(handle, "mpv_free_node_contents", api.free_node_contents) &&
           Resolve(handle, "mpv_error_string", api.error_string);
}

}  // namespace

bool LoadVideoLibrary() {
    LibraryState& state = State();
    if (state.handle != nullptr) return true;
    // If the answer is set but no handle is held, an earlier attempt failed, and it is not
    // repeated.
    if (state.available.has_value()) return false;  // failed earlier in this run
    state.last_error.clear();
    void* handle = OpenFirstCandidate();
    if (handle == nullptr) {
        // This only applies when no candidate recorded a reason of its own.
        if (state.last_error.empty()) state.last_error = state.names.front() + " not found";
        Log("MPV", "All load attempts failed. Last error: " + state.last_error);
        state.available = false;
        return false;
    }
    Log("MPV", "Library loaded, resolving exports...");
    MpvApi api;
    if (!ResolveAll(handle, api)) {
        // A library lacking any export is closed, and the partly filled table is dropped with the
        // local api.
        dlclose(handle);
        state.available = false;
        return false;
    }
    // The table and handle are stored only after every export has resolved.
    state.api = api;
    state.handle = handle;
    state.available = true;
    return true;
}

bool IsVideoEngineAvailable() {
    LibraryState& state = State();
    // Only the first call loads; later calls return the cached answer.
    if (!state.available) state.available = LoadVideoLibrary();
    return *state.available;
}

std::string VideoEngineLastError() {
    return State().last_error;
}

const MpvApi* Mpv() {
    LibraryState& state = State();
    // While no library is loaded, callers get null rather than a table of empty pointers.
    return state.handle != nullptr ? &state.api : nullptr;
}

void SetVideoLibraryNames(std::vector<std::string> names) {
    LibraryState& state = State();
    state.names = std::move(names);
    // Clearing the cached answer and error makes the next call try the new names.
    state.available.reset();
    state.last_error.clear();
    // A library already loaded stays mapped (libmpv is not made to be unloaded), but it no
    // longer counts: the next question tries the new names.
    if (state.handle != nullptr) {
        state.handle = nullptr;
        state.api = {};
    }
}

}  // namespace lumen::video
