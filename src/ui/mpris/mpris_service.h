// The MPRIS2 service on the session bus (org.mpris.MediaPlayer2.lumenplayer): desktop media
// controls, media keys handled by the desktop and tools such as playerctl drive the player
// through it. Transport requests run the same commands as the keys, through the command table;
// the properties follow the player's events, and PropertiesChanged and Seeked are sent as they
// change. Main thread.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/event_hub.h"

namespace lumen {

class CommandTable;

struct MprisPorts {
    CommandTable* commands = nullptr;
    std::function<void(const std::string& path)> open_file;  // OpenUri with a local file
    std::function<void()> raise;                             // shows the main window
    std::function<void()> quit;
};

class MprisService : public QObject {
    Q_OBJECT
public:
    explicit MprisService(MprisPorts ports, QObject* parent = nullptr);
    ~MprisService() override;

    // Registers the object and takes the bus name. False (and logged) without a session bus
    // or when the name is taken.
    bool Start();

    const MprisPorts& ports() const { return ports_; }
    // Sends PropertiesChanged of the player interface for `names`.
    void NotifyChanged(const QStringList& names);
    void NotifySeeked();

private:
    MprisPorts ports_;
    class PlayerAdaptor* player_ = nullptr;
    std::vector<events::Subscription> subscriptions_;
    bool started_ = false;
};

}  // namespace lumen
