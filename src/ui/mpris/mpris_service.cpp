/*
 * Publishes the player on the session bus under the MPRIS object path, with RootAdaptor for window
 * and quit requests and PlayerAdaptor for transport, properties and metadata. Both adaptors are
 * children of MprisService, so registering the service object in Start exports both interfaces at
 * once. Transport calls become command ids run on the command table held in MprisPorts, while
 * properties are read fresh from playback, playlist and settings at each query. The player events
 * subscribed in the constructor push PropertiesChanged or Seeked, but only after Start has
 * succeeded. g_track_number, raised on every track change, gives each track its own trackid path.
 */
#include "ui/mpris/mpris_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>

#include <cmath>

#include "base/command_ids.h"
#include "base/command_table.h"
#include "base/log.h"
#include "base/player_events.h"
#include "platform/file_types.h"
#include "playback/now_playing.h"
#include "playback/tag_fields.h"
#include "playback/track_info.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "ui/mpris/mpris_adaptors.h"

namespace lumen {

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.lumenplayer");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The bus side counts time in microseconds and playback counts it in seconds, so every conversion
// multiplies or divides by this.
constexpr double kMicroseconds = 1e6;

// Changes with every track, so a SetPosition meant for the previous one is ignored.
int g_track_number = 0;

// Before any track change this is ".../track/0"; after three changes it is ".../track/3".
QDBusObjectPath TrackId() {
    return QDBusObjectPath(QStringLiteral("/org/lumenplayer/track/%1").arg(g_track_number));
}

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// ---- org.mpris.MediaPlayer2 ----------------------------------------------------------------

RootAdaptor::RootAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

// Several file types can share one MIME type, so repeats are dropped and the first-seen order is
// kept.
QStringList RootAdaptor::SupportedMimeTypes() const {
    QStringList types;
    for (const platform::FileType& type : platform::FileTypes())
        if (!types.contains(QLatin1String(type.mime_type)))
            types.append(QLatin1String(type.mime_type));
    return types;
}

// An empty raise port makes the call do nothing; Quit below treats an empty quit port the same
// way.
void RootAdaptor::Raise() {
    if (service_->ports().raise) service_->ports().raise();
}

void RootAdaptor::Quit() {
    if (service_->ports().quit) service_->ports().quit();
}

// ---- org.mpris.MediaPlayer2.Player ---------------------------------------------------------

PlayerAdaptor::PlayerAdaptor(MprisService* service)
    : QDBusAbstractAdaptor(service), service_(service) {}

// Every transport method goes through here, so without a command table they all do nothing.
void PlayerAdaptor::Run(int command) {
    if (service_->ports().commands != nullptr) service_->ports().commands->Run(command);
}

// A stalled stream is still reported as Playing; the return after the switch covers kStopped and
// any other value.
QString PlayerAdaptor::PlaybackStatus() const {
    switch (playback::CurrentPlayState()) {
        case playback::PlayState::kPlaying:
        case playback::PlayState::kStalled:
            return QStringLiteral("Playing");
        case playback::PlayState::kPaused:
            return QStringLiteral("Paused");
        case playback::PlayState::kStopped:
            break;
    }
    return QStringLiteral("Stopped");
}

// repeat_mode 1 reads as Track and 2 as Playlist; 0 and any other value read as None.
QString PlayerAdaptor::LoopStatus() const {
    switch (store::AppSettings().repeat_mode) {
        case 1:
            return QStringLiteral("Track");
        case 2:
            return QStringLiteral("Playlist");
        default:
            return QStringLiteral("None");
    }
}

// A status that no mode matches ends the loop after three runs, one full cycle by the comment
// below.
void PlayerAdaptor::SetLoopStatus(const QString& status) {
    // The repeat command cycles off, track, all: run it until the wanted mode is reached.
    for (int i = 0; i < 3 && LoopStatus() != status; ++i) Run(cmd::kRepeat);
    // No subscription in the constructor covers the repeat mode, so the change is announced here;
    // a shuffle change reaches the bus through ShuffleChanged instead.
    service_->NotifyChanged({QStringLiteral("LoopStatus")});
}

bool PlayerAdaptor::Shuffle() const {
    return store::AppSettings().shuffle;
}

// The toggle runs only on a mismatch, so asking twice for the same value leaves shuffle as it is.
void PlayerAdaptor::SetShuffle(bool on) {
    if (Shuffle() != on) Run(cmd::kShuffle);
}

// The trackid is always present, even with no stream, so clients have something to pass to
// SetPosition; the other keys are added only when there is a stream and a value.
QVariantMap PlayerAdaptor::Metadata() const {
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId()));
    if (!playback::HasStream()) return map;
    const playback::TagSource tags = playback::CurrentTags();
    QString title = FromUtf8(playback::GetTag(tags, "TITLE"));
    // When the tags have no title, the player's own title text is used, so xesam:title is always
    // set while a stream exists.
    if (title.isEmpty()) title = FromUtf8(playback::TitleText());
    map.insert(QStringLiteral("xesam:title"), title);
    const QString artist = FromUtf8(playback::GetTag(tags, "ARTIST"));
    if (!artist.isEmpty()) map.insert(QStringLiteral("xesam:artist"), QStringList{artist});
    const QString album = FromUtf8(playback::GetTag(tags, "ALBUM"));
    if (!album.isEmpty()) map.insert(QStringLiteral("xesam:album"), album);
    // For example, 215.5 s becomes 215500000; a length of zero or below leaves the key out.
    const double length = playback::CurrentLengthSeconds();
    if (length > 0)
        map.insert(QStringLiteral("mpris:length"),
                   static_cast<qlonglong>(std::llround(length * kMicroseconds)));
    const std::string entry = playlist::CurrentEntry();
    if (!entry.empty()) {
        const QString text = FromUtf8(entry);
        const QUrl url =
            text.contains(QStringLiteral("://")) ? QUrl(text) : QUrl::fromLocalFile(text);
        map.insert(QStringLiteral("xesam:url"), url.toString(QUrl::FullyEncoded));
    }
    return map;
}

double PlayerAdaptor::Volume() const {
    return store::AppSettings().volume;
}

// NaN and infinite values are dropped before the value is narrowed to float.
void PlayerAdaptor::SetVolume(double volume) {
    // No command sets a volume directly; the transport clamps it as the keys do.
    if (std::isfinite(volume)) playback::SetVolume(static_cast<float>(volume));
}

// For example, 12.3456789 s rounds to 12345679.
qlonglong PlayerAdaptor::Position() const {
    return static_cast<qlonglong>(std::llround(playback::CurrentPositionSeconds() * kMicroseconds));
}

// False both with no stream and with a live one; Seek and SetPosition check it first.
bool PlayerAdaptor::CanSeek() const {
    return playback::HasStream() && !playback::IsLive();
}

void PlayerAdaptor::Next() {
    Run(cmd::kNext);
}
void PlayerAdaptor::Previous() {
    Run(cmd::kPrevious);
}
void PlayerAdaptor::Pause() {
    Run(cmd::kPause);
}
void PlayerAdaptor::PlayPause() {
    Run(cmd::kPlayPause);
}
void PlayerAdaptor::Stop() {
    Run(cmd::kStop);
}
void PlayerAdaptor::Play() {
    Run(cmd::kPlay);
}

// The offset is relative and in microseconds: -5000000 moves back 5 s.
void PlayerAdaptor::Seek(qlonglong offset) {
    if (!CanSeek()) return;
    playback::SeekBy(static_cast<double>(offset) / kMicroseconds);
}

// Rejected when the trackid belongs to an earlier track, or the position is negative or past the
// current length: 30000000 on a 25 s track is ignored, and a length of 0 lets only position 0
// through.
void PlayerAdaptor::SetPosition(const QDBusObjectPath& track, qlonglong position) {
    if (!CanSeek() || track != TrackId() || position < 0) return;
    const double seconds = static_cast<double>(position) / kMicroseconds;
    if (seconds > playback::CurrentLengthSeconds()) return;
    playback::SeekTo(seconds);
}

// Only file URLs are opened, so an http URI or a bare path without a scheme is ignored.
void PlayerAdaptor::OpenUri(const QString& uri) {
    const QUrl url(uri);
    if (!url.isLocalFile() || !service_->ports().open_file) return;
    service_->ports().open_file(url.toLocalFile().toStdString());
}

// ---- The service ---------------------------------------------------------------------------

MprisService::MprisService(MprisPorts ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)) {
    // Both adaptors are parented to this object; player_ is kept for property reads and for
    // emitting Seeked.
    new RootAdaptor(this);
    player_ = new PlayerAdaptor(this);

    // The number is raised before notifying, so the Metadata read in NotifyChanged carries the new
    // trackid and a SetPosition for the old one fails.
    auto on_track = [this] {
        ++g_track_number;
        NotifyChanged({QStringLiteral("Metadata"), QStringLiteral("PlaybackStatus"),
                       QStringLiteral("CanSeek")});
    };
    subscriptions_.push_back(events::Subscribe<events::TrackChanged>(
        [on_track](const events::TrackChanged&) { on_track(); }));
    subscriptions_.push_back(
        events::Subscribe<events::StreamTitleChanged>([this](const events::StreamTitleChanged&) {
            NotifyChanged({QStringLiteral("Metadata")});
        }));
    subscriptions_.push_back(
        events::Subscribe<events::PlayStateChanged>([this](const events::PlayStateChanged&) {
            NotifyChanged({QStringLiteral("PlaybackStatus")});
        }));
    // Every position jump becomes a Seeked signal carrying the position at that moment.
    subscriptions_.push_back(events::Subscribe<events::PositionChanged>(
        [this](const events::PositionChanged&) { NotifySeeked(); }));
    subscriptions_.push_back(events::Subscribe<events::VolumeChanged>(
        [this](const events::VolumeChanged&) { NotifyChanged({QStringLiteral("Volume")}); }));
    subscriptions_.push_back(events::Subscribe<events::ShuffleChanged>(
        [this](const events::ShuffleChanged&) { NotifyChanged({QStringLiteral("Shuffle")}); }));
}

// Only a started service holds the name and the object; the name is given up before the object.
MprisService::~MprisService() {
    if (!started_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(kServiceName);
    bus.unregisterObject(kObjectPath);
}

bool MprisService::Start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        LogFormat("MPRIS", "No session bus: media controls are not offered");
        return false;
    }
    // The object is registered before the name is taken, and it is unregistered again if the name
    // is taken, so a failed Start leaves nothing on the bus and started_ stays false.
    if (!bus.registerObject(kObjectPath, this)) {
        LogFormat("MPRIS", "Could not register the media player object");
        return false;
    }
    if (!bus.registerService(kServiceName)) {
        LogFormat("MPRIS", "The bus name %s is taken", kServiceName.toUtf8().constData());
        bus.unregisterObject(kObjectPath);
        return false;
    }
    started_ = true;
    return true;
}

// Values are read from player_'s Qt properties by name, so each name must match a PlayerAdaptor
// property exactly; until Start succeeds nothing is sent.
void MprisService::NotifyChanged(const QStringList& names) {
    if (!started_) return;
    QVariantMap changed;
    for (const QString& name : names)
        changed.insert(name, player_->property(name.toLatin1().constData()));
    QDBusMessage signal =
        QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The arguments are the interface, the new values and an empty invalidated list, because every
    // changed value is sent inline.
    signal << kPlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// Emitting on the adaptor carries Seeked to the bus with the current position in microseconds.
void MprisService::NotifySeeked() {
    if (started_) emit player_->Seeked(player_->Position());
}

}  // namespace lumen
