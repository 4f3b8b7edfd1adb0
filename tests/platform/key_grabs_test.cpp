/*
 * Tests global hotkeys against a private Xvfb server. Another client's window holds the input
 * focus, and keys are typed through xdotool. Collect polls the grabs' descriptor and dispatches
 * hotkey ids to check which ones arrive. The tests cover grabs that fire despite lock keys,
 * release, refusal of a combination held by a second connection, and the reason reported when only
 * Wayland is present.
 */
#include "platform/key_grabs.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/process.h"
#include "support/temp_folder.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with names in the headers above.
#include <X11/Xlib.h>

namespace lumen::platform {
namespace {

using namespace std::chrono_literals;
using lumen::testing::Process;
using lumen::testing::ScopedEnv;
using lumen::testing::TempFolder;

// Xlib's ControlMask (4) and Mod1Mask (8), the usual Alt modifier.
constexpr uint32_t kControlAlt = 4 | 8;
// For Latin-1 letters the X keysym equals the character code, so 'p' is the keysym for p.
constexpr uint32_t kKeySymP = 'p';

// A private Xvfb server and a window of another client that holds the input focus.
class XServer {
public:
    // Display numbers 300–799 from the process id keep parallel test processes from colliding.
    // Members are built in declaration order: folder_ and name_ come before server_, which needs
    // both for its log path and display name.
    XServer()
        : name_(":" + std::to_string(300 + getpid() % 500)),
          server_({"/usr/bin/Xvfb", name_, "-nolisten", "tcp", "-screen", "0", "640x480x24"}, {},
                  folder_ / "xvfb.log") {
        // Xvfb needs time to start: retry the connection up to 200 times at 50 ms, about ten
        // seconds in all.
        for (int i = 0; i < 200 && other_ == nullptr; ++i) {
            other_ = XOpenDisplay(name_.c_str());
            if (other_ == nullptr) std::this_thread::sleep_for(50ms);
        }
        // If the server never accepted a connection, ok() reports false and no window is made.
        if (other_ == nullptr) return;
        window_ = XCreateSimpleWindow(other_, DefaultRootWindow(other_), 0, 0, 200, 100, 0, 0, 0);
        // Selecting key presses lets KeysSeenByOther count what actually reached this window.
        XSelectInput(other_, window_, KeyPressMask);
        XMapWindow(other_, window_);
        // Each XSync makes the server process the request before the next step. The window is
        // mapped before focus is set, and focus is set before any grab is made.
        XSync(other_, False);
        XSetInputFocus(other_, window_, RevertToParent, CurrentTime);
        XSync(other_, False);
    }
    ~XServer() {
        if (other_ != nullptr) XCloseDisplay(other_);
    }
    bool ok() const { return other_ != nullptr; }
    const std::string& name() const { return name_; }

    // Presses keys the way a user would, through the server's test extension.
    void Press(const char* keys) {
        // xdotool reaches the same private server through DISPLAY in its environment.
        Process xdotool({"/usr/bin/xdotool", "key", keys}, {"DISPLAY=" + name_},
                        folder_ / "xdotool.log");
        EXPECT_EQ(xdotool.Wait(), 0) << keys;
    }
    // The window that had the focus when the keys went.
    bool FocusIsOther() {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(other_, &focus, &revert);
        return focus == window_;
    }
    // Key presses the focused window itself received.
    int KeysSeenByOther() {
        int seen = 0;
        // XSync flushes and pulls every pending event into the queue; the loop then drains it and
        // counts only key presses.
        XSync(other_, False);
        while (XPending(other_) > 0) {
            XEvent event;
            XNextEvent(other_, &event);
            if (event.type == KeyPress) ++seen;
        }
        return seen;
    }

private:
    TempFolder folder_;
    std::string name_;
    Process server_;
    Display* other_ = nullptr;
    Window window_ = 0;
};

// Waits (bounded) for the grabs' connection to deliver hotkey ids.
std::vector<int> Collect(KeyGrabs& grabs, size_t wanted) {
    std::vector<int> ids;
    // At most 100 rounds of a 100 ms poll, about ten seconds. Dispatch runs every round whether or
    // not poll saw data. One round can deliver more ids than wanted, so extra hotkeys still fail
    // the exact comparisons.
    for (int round = 0; round < 100 && ids.size() < wanted; ++round) {
        pollfd fd{grabs.FileDescriptor(), POLLIN, 0};
        poll(&fd, 1, 100);
        grabs.Dispatch([&](int id) { ids.push_back(id); });
    }
    return ids;
}

TEST(KeyGrabsTest, GrabFiresWhileAnotherWindowHasTheFocus) {
    if (access("/usr/bin/Xvfb", X_OK) != 0 || access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "Xvfb and xdotool come with scripts/install-deps.sh";
    XServer x;
    ASSERT_TRUE(x.ok());
    std::string why;
    auto grabs = KeyGrabs::Open(x.name().c_str(), &why);
    ASSERT_TRUE(grabs) << why;
    // Id 1 takes ctrl+alt+p; id 0x7F00 takes the media play key with no modifier.
    ASSERT_TRUE(grabs->Grab(1, kKeySymP, kControlAlt));
    ASSERT_TRUE(grabs->Grab(0x7F00, 0x1008FF14, 0));  // XF86AudioPlay, no modifier
    ASSERT_TRUE(x.FocusIsOther());

    x.Press("ctrl+alt+p");
    EXPECT_EQ(Collect(*grabs, 1), std::vector<int>{1});
    // Every lock-key combination is covered.
    x.Press("Num_Lock");
    x.Press("Caps_Lock");
    x.Press("ctrl+alt+p");
    x.Press("Num_Lock");
    x.Press("Caps_Lock");
    EXPECT_EQ(Collect(*grabs, 1), std::vector<int>{1});
    x.Press("XF86AudioPlay");
    EXPECT_EQ(Collect(*grabs, 1), std::vector<int>{0x7F00});
    // Other combinations still reach the focused window: the media key pressed after them is
    // the only hotkey that arrives.
    x.Press("ctrl+p");
    x.Press("XF86AudioPlay");
    EXPECT_EQ(Collect(*grabs, 1), std::vector<int>{0x7F00});
    EXPECT_TRUE(x.FocusIsOther());
    EXPECT_GE(x.KeysSeenByOther(), 1);

    // After release, ctrl+alt+p must yield nothing; only the media key's id may arrive.
    grabs->Release(1);
    x.Press("ctrl+alt+p");
    x.Press("XF86AudioPlay");
    EXPECT_EQ(Collect(*grabs, 1), std::vector<int>{0x7F00});
}

// Two connections to one server. The X server gives a key combination to one client only.
TEST(KeyGrabsTest, ACombinationOwnedElsewhereIsRefused) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "Xvfb comes with install-deps.sh";
    XServer x;
    ASSERT_TRUE(x.ok());
    auto first = KeyGrabs::Open(x.name().c_str(), nullptr);
    auto second = KeyGrabs::Open(x.name().c_str(), nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->Grab(1, kKeySymP, kControlAlt));
    // A refused grab must not be recorded as held.
    EXPECT_FALSE(second->Grab(1, kKeySymP, kControlAlt));
    EXPECT_FALSE(second->IsGrabbed(1));
    // Destroying the first closes its connection. The server then drops its grab, and the second
    // may take it.
    first.reset();
    EXPECT_TRUE(second->Grab(1, kKeySymP, kControlAlt));
}

TEST(KeyGrabsTest, WaylandWithoutX11SaysWhy) {
    struct Case {
        const char* display;
        const char* wayland;
        bool available;
    };
    // Wayland without DISPLAY, and neither variable set, are unavailable. DISPLAY together with
    // Wayland is available.
    for (const Case& c : {Case{nullptr, "wayland-0", false}, Case{nullptr, nullptr, false},
                          Case{":0", "wayland-0", true}}) {
        ScopedEnv display("DISPLAY", c.display);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(KeyGrabsUnavailableReason().empty(), c.available);
        if (!c.available) {
            std::string why;
            // When unavailable, Open fails and reports the same reason the query gives.
            EXPECT_EQ(KeyGrabs::Open(nullptr, &why), nullptr);
            EXPECT_EQ(why, KeyGrabsUnavailableReason());
        }
    }
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_NE(KeyGrabsUnavailableReason().find("Wayland"), std::string::npos);
}

}  // namespace
}  // namespace lumen::platform
