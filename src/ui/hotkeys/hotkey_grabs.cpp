/*
 * Joins the shared hotkey state to a platform::KeyGrabs connection. The constructor opens the
 * connection, or leaves grabs_ null with why_not_ set, and a socket notifier passes incoming
 * presses to OnHotkey. OnHotkey maps a grab id to a command through the state and hands it to
 * post_. Every method checks grabs_, so without a display each call does nothing.
 */
#include "ui/hotkeys/hotkey_grabs.h"

#include <QSocketNotifier>
#include <QTimer>

#include "platform/key_grabs.h"

namespace lumen {

HotkeyGrabs::HotkeyGrabs(hotkeys::HotkeyState& state, std::function<void(int command)> post,
                         const char* display_name, QObject* parent)
    : QObject(parent), state_(state), post_(std::move(post)) {
    grabs_ = platform::KeyGrabs::Open(display_name, &why_not_);
    if (!grabs_) return;
    // The notifier is made only when the connection is open. It fires when the connection's
    // descriptor is readable, and Dispatch then reads the presses.
    notifier_ = new QSocketNotifier(grabs_->FileDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this,
            [this] { grabs_->Dispatch([this](int id) { OnHotkey(id); }); });
}

HotkeyGrabs::~HotkeyGrabs() {
    // The notifier is deleted here, before grabs_ is destroyed with the members, so it stops
    // watching the descriptor before the connection closes.
    delete notifier_;
    notifier_ = nullptr;
}

void HotkeyGrabs::RegisterHotkeys() {
    if (!grabs_) return;
    for (const hotkeys::MediaKey& media : hotkeys::MediaKeys())
        grabs_->Grab(media.id, hotkeys::KeySymForVirtualKey(media.key), 0);
    if (state_.enabled)
        for (const hotkeys::Hotkey& hotkey : state_.hotkeys) RegisterOne(hotkey);
    // Grabbing waits for the server's answers; a press read meanwhile sits in Xlib's queue
    // where the socket notifier cannot see it.
    QTimer::singleShot(0, this, [this] {
        if (grabs_) grabs_->Dispatch([this](int id) { OnHotkey(id); });
    });
}

void HotkeyGrabs::UnregisterHotkeys() {
    if (grabs_) grabs_->ReleaseAll();
}

void HotkeyGrabs::RegisterOne(const hotkeys::Hotkey& hotkey) {
    if (!grabs_) return;
    const uint32_t keysym = hotkeys::KeySymForVirtualKey(hotkey.key);
    // A key with no key symbol cannot be grabbed, so it is skipped.
    if (keysym == 0) return;
    grabs_->Grab(hotkey.id, keysym, hotkeys::X11Modifiers(hotkey.modifiers));
}

void HotkeyGrabs::UnregisterOne(int id) {
    if (grabs_) grabs_->Release(id);
}

bool HotkeyGrabs::IsGrabbed(int id) const {
    return grabs_ && grabs_->IsGrabbed(id);
}

void HotkeyGrabs::OnHotkey(int id) {
    const int command = hotkeys::CommandForHotkey(state_, id);
    // A command of 0 means the id has no action, and nothing is posted.
    if (command != 0 && post_) post_(command);
}

}  // namespace lumen
