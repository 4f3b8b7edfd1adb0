#include "ui/hotkeys/hotkey_grabs.h"

#include <QSocketNotifier>

#include "platform/key_grabs.h"

namespace lumen {

HotkeyGrabs::HotkeyGrabs(hotkeys::HotkeyState& state, std::function<void(int command)> post,
                         const char* display_name, QObject* parent)
    : QObject(parent), state_(state), post_(std::move(post)) {
    grabs_ = platform::KeyGrabs::Open(display_name, &why_not_);
    if (!grabs_) return;
    notifier_ = new QSocketNotifier(grabs_->FileDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this,
            [this] { grabs_->Dispatch([this](int id) { OnHotkey(id); }); });
}

HotkeyGrabs::~HotkeyGrabs() {
    delete notifier_;
    notifier_ = nullptr;
}

void HotkeyGrabs::RegisterHotkeys() {
    if (!grabs_) return;
    for (const hotkeys::MediaKey& media : hotkeys::MediaKeys())
        grabs_->Grab(media.id, hotkeys::KeySymForVirtualKey(media.key), 0);
    if (!state_.enabled) return;
    for (const hotkeys::Hotkey& hotkey : state_.hotkeys) RegisterOne(hotkey);
}

void HotkeyGrabs::UnregisterHotkeys() {
    if (grabs_) grabs_->ReleaseAll();
}

void HotkeyGrabs::RegisterOne(const hotkeys::Hotkey& hotkey) {
    if (!grabs_) return;
    const uint32_t keysym = hotkeys::KeySymForVirtualKey(hotkey.key);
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
    if (command != 0 && post_) post_(command);
}

}  // namespace lumen
