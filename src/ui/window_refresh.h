// Keeps what the main window shows in step with what the core reports: the status bar, the
// window title and the shuffle check follow the published events.
#pragma once

#include <vector>

#include "base/event_hub.h"

namespace lumen {

class MainWindow;

class WindowRefresh {
public:
    explicit WindowRefresh(MainWindow& window);

private:
    std::vector<events::Subscription> subscriptions_;
};

}  // namespace lumen
