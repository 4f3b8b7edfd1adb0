/*
 * Global hotkeys on X11: each id grabs a key and modifier set on the root window. It does so once
 * for each of the eight on/off combinations of Caps Lock, Num Lock and Scroll Lock, so the hotkey
 * fires whatever lock state is active. Grab and Ungrab swap in RecordError around their requests
 * and sync, so a refusal lands in g_grab_refused. Callers open a KeyGrabs, grab ids, wait for
 * FileDescriptor to be readable and call Dispatch; destruction releases every grab and closes the
 * display.
 */
#include "platform/key_grabs.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <vector>

namespace lumen::platform {

namespace {

// Xlib reports a refused grab (BadAccess) through the process-wide error handler, after the
// request reached the server; Grab() syncs and reads this flag.
bool g_grab_refused = false;

int RecordError(Display*, XErrorEvent* error) {
    // Returning 0 swallows the error, and only BadAccess and BadValue mark the grab as refused.
    if (error->error_code == BadAccess || error->error_code == BadValue) g_grab_refused = true;
    return 0;
}

Display* AsDisplay(void* display) {
    return static_cast<Display*>(display);
}

// The modifier bit the server gives `keysym` (Num Lock and Scroll Lock move between layouts).
unsigned MaskOf(Display* display, KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) return 0;
    unsigned mask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) return 0;
    // The map holds max_keypermod key codes per modifier, row by row. If the key sits on several
    // modifiers the last one found wins, and a key on none gives 0.
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[modifier * map->max_keypermod + k] == code) mask = 1u << modifier;
    XFreeModifiermap(map);
    return mask;
}

}  // namespace

std::string KeyGrabsUnavailableReason() {
    const char* display = std::getenv("DISPLAY");
    // An empty result means an X display is set and grabbing may be tried.
    if (display != nullptr && *display != '\0') return "";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0')
        return "Global hotkeys need X11: this Wayland session does not let a program grab keys. "
               "Media keys still work through MPRIS.";
    return "Global hotkeys need an X11 display, and none was found.";
}

std::unique_ptr<KeyGrabs> KeyGrabs::Open(const char* display_name, std::string* why_not) {
    // Only the default display is checked against the environment; an explicit name goes straight
    // to XOpenDisplay.
    if (display_name == nullptr) {
        const std::string reason = KeyGrabsUnavailableReason();
        if (!reason.empty()) {
            if (why_not) *why_not = reason;
            return nullptr;
        }
    }
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr) {
        if (why_not) *why_not = "Global hotkeys need an X11 display, and none was found.";
        return nullptr;
    }
    return std::unique_ptr<KeyGrabs>(new KeyGrabs(display));
}

KeyGrabs::KeyGrabs(void* display) : display_(display) {
    Display* d = AsDisplay(display_);
    root_ = DefaultRootWindow(d);
    lock_masks_[0] = LockMask;
    // Index order matches the bits of Grab's combination counter: 0 is Caps Lock, 1 is Num Lock
    // and 2 is Scroll Lock.
    lock_masks_[1] = MaskOf(d, XK_Num_Lock);
    lock_masks_[2] = MaskOf(d, XK_Scroll_Lock);
    // Key repeat would otherwise send a release before every repeated press.
    XkbSetDetectableAutoRepeat(d, True, nullptr);
    XSelectInput(d, root_, KeyPressMask);
    XFlush(d);
}

KeyGrabs::~KeyGrabs() {
    ReleaseAll();
    XCloseDisplay(AsDisplay(display_));
}

bool KeyGrabs::Grab(int id, uint32_t keysym, uint32_t modifiers) {
    // Grabbing an id again first drops its old combination.
    Release(id);
    Display* d = AsDisplay(display_);
    const KeyCode code = XKeysymToKeycode(d, keysym);
    if (code == 0) return false;
    Grabbed grab{code, modifiers};
    // Flushing earlier requests first keeps their errors away from RecordError and the flag reset
    // below.
    XSync(d, False);
    g_grab_refused = false;
    auto* previous = XSetErrorHandler(RecordError);
    for (unsigned combination = 0; combination < 8; ++combination) {
        unsigned mask = modifiers;
        for (int lock = 0; lock < 3; ++lock)
            if (combination & (1u << lock)) mask |= lock_masks_[lock];
        XGrabKey(d, code, mask, root_, True, GrabModeAsync, GrabModeAsync);
    }
    // The second sync waits until the server has answered every grab, so any refusal has been
    // recorded before the handler is restored.
    XSync(d, False);
    XSetErrorHandler(previous);
    if (g_grab_refused) {
        // Some of the eight grabs may have succeeded, so all of them are undone.
        Ungrab(grab);
        return false;
    }
    grabs_[id] = grab;
    return true;
}

void KeyGrabs::Ungrab(const Grabbed& grab) {
    Display* d = AsDisplay(display_);
    auto* previous = XSetErrorHandler(RecordError);
    for (unsigned combination = 0; combination < 8; ++combination) {
        unsigned mask = grab.modifiers;
        for (int lock = 0; lock < 3; ++lock)
            if (combination & (1u << lock)) mask |= lock_masks_[lock];
        XUngrabKey(d, grab.keycode, mask, root_);
    }
    XSync(d, False);
    XSetErrorHandler(previous);
}

void KeyGrabs::Release(int id) {
    auto found = grabs_.find(id);
    if (found == grabs_.end()) return;
    const Grabbed grab = found->second;
    grabs_.erase(found);
    // Two ids may share a combination: keep the server's grab while another still wants it.
    for (const auto& [other, g] : grabs_)
        if (g.keycode == grab.keycode && g.modifiers == grab.modifiers) return;
    Ungrab(grab);
}

void KeyGrabs::ReleaseAll() {
    std::vector<int> ids;
    for (const auto& entry : grabs_) ids.push_back(entry.first);
    // Ids are copied first because Release erases entries from grabs_, which this loop would
    // otherwise be walking.
    for (int id : ids) Release(id);
}

int KeyGrabs::FileDescriptor() const {
    return ConnectionNumber(AsDisplay(display_));
}

void KeyGrabs::Dispatch(const std::function<void(int id)>& on_hotkey) {
    Display* d = AsDisplay(display_);
    const unsigned locks = lock_masks_[0] | lock_masks_[1] | lock_masks_[2];
    const unsigned wanted = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type != KeyPress) continue;
        // Lock bits are stripped and only Shift, Control, Mod1 and Mod4 are kept. A press with
        // Control and Num Lock on therefore compares equal to a grab made for Control alone.
        const unsigned state = event.xkey.state & ~locks & wanted;
        for (const auto& [id, grab] : grabs_)
            if (grab.keycode == event.xkey.keycode && grab.modifiers == state) {
                on_hotkey(id);
                // Only the first matching id in grabs_'s iteration order is reported for a press.
                break;
            }
    }
}

}  // namespace lumen::platform
