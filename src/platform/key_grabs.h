// Keys grabbed on the X11 root window, so they reach us while another program has the focus.
// Each grab covers every combination of the lock keys (Caps, Num, Scroll Lock) on top of the
// wanted modifiers. The owner watches FileDescriptor() and calls Dispatch() when it is
// readable. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace lumen::platform {

class KeyGrabs {
public:
    // Connects to `display_name` (nullptr: $DISPLAY). nullptr when no X11 display can be
    // reached; `why_not` then says why (a text key of the text table).
    static std::unique_ptr<KeyGrabs> Open(const char* display_name, std::string* why_not);
    ~KeyGrabs();
    KeyGrabs(const KeyGrabs&) = delete;
    KeyGrabs& operator=(const KeyGrabs&) = delete;

    // Grabs `keysym` with the X11 modifier mask `modifiers` under `id`. False when the key is
    // not on the keyboard or another client owns the combination.
    bool Grab(int id, uint32_t keysym, uint32_t modifiers);
    void Release(int id);
    void ReleaseAll();
    bool IsGrabbed(int id) const { return grabs_.count(id) != 0; }

    int FileDescriptor() const;
    // Reads every pending event and calls `on_hotkey` with the id of each grabbed key pressed.
    void Dispatch(const std::function<void(int id)>& on_hotkey);

private:
    struct Grabbed {
        unsigned keycode = 0;
        unsigned modifiers = 0;
    };
    explicit KeyGrabs(void* display);
    void Ungrab(const Grabbed& grab);

    void* display_;  // Display*
    unsigned long root_ = 0;
    unsigned lock_masks_[3] = {};  // Caps, Num, Scroll Lock
    std::map<int, Grabbed> grabs_;
};

// Why global key grabs cannot work in this session (a text key), or "" when an X11 display is
// named. A Wayland session without X11 gives the reason; the MPRIS service still works there.
std::string KeyGrabsUnavailableReason();

}  // namespace lumen::platform
