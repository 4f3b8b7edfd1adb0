// The public operations: handle tables, output session, update thread and sync delivery.
#include "audio/audio_library.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "audio/channel.h"
#include "audio/dsp_chain.h"
#include "audio/fx_types.h"
#include "audio/mixer.h"
#include "audio/output_device.h"
#include "audio/stream_producer.h"
#include "audio/sync_dispatcher.h"
#include "audio/tempo_stream.h"

namespace lumen::audio {

using detail::Channel;
using detail::DspEntry;
using detail::Mixer;
using detail::SyncDispatcher;

namespace {

// RenderNoSoundDevice mixes at most this many frames per call; its discard buffer holds that many
// stereo frames, two floats each.
constexpr int64_t kRenderChunkFrames = 512;

// One registered callback. type is stored without the one-time and mix-time flags so RaiseSync
// matches on the base type alone, and one-time records are erased when delivered.
struct SyncRecord {
    Handle channel = 0;
    uint32_t type = 0;  // without the flags
    bool one_time = false;
    SyncProc proc = nullptr;
    void* user = nullptr;
};

// Exists from a successful InitOutput until FreeOutput. A manual-clock session has no update
// thread; RenderNoSoundDevice drives its updates and mixing.
struct Session {
    int device = 0;
    bool manual_clock = false;
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<detail::OutputDevice> output;
    std::thread update_thread;
    std::atomic<bool> stopping{false};
};

// Process-wide state reached only through Lib(). Channels, syncs and effects all draw handles from
// the single counter, so a handle never names two things at once.
struct Library {
    std::mutex session_lock;  // serialises InitOutput and FreeOutput
    std::mutex lock;          // the tables below; never held while waiting for a channel
    std::unordered_map<Handle, std::shared_ptr<Channel>> channels;
    std::unordered_map<Handle, Handle> owned_sources;  // tempo stream -> the source it frees
    std::unordered_map<Handle, SyncRecord> syncs;
    std::unordered_map<Handle, Handle> effect_owner;  // DSP/FX handle -> channel
    std::shared_ptr<Session> session;
    // Options without special handling are only stored here; GetConfig fails for one that was
    // never set.
    std::map<int, uint32_t> config;
    std::map<int, std::string> config_strings;

    // Starts at 1, so 0 can mean failure from every function that returns a Handle.
    std::atomic<uint32_t> next_handle{1};
    // Both periods are clamped by SetConfig; a new buffer length only reaches channels created
    // afterwards, since AddChannel reads it then.
    std::atomic<int> buffer_ms{500};
    std::atomic<int> update_ms{100};
    std::atomic<bool> log_curve{false};
    std::atomic<bool> manual_clock{false};
    std::atomic<Mixer::PlayoutClock> manual_playout_clock{nullptr};
    // Lets FreeOutput refuse to run on the update thread, which would otherwise join itself.
    std::atomic<std::thread::id> update_thread_id{};

    // The sync thread is made first so that it outlives the library at exit.
    Library() { SyncDispatcher::Instance(); }
    ~Library();
};

// A function-local static, so it is built on first use and its construction is thread-safe under
// C++ rules.
Library& Lib() {
    static Library library;
    return library;
}

// fetch_add returns the previous value, so the first handle given out is 1.
Handle NewHandle() {
    return Lib().next_handle.fetch_add(1);
}

// Records the error for this thread and returns the failure value, so one return line both reports
// and fails.
template <typename T>
T Fail(int code, T result) {
    SetLastError(code);
    return result;
}

// Resets the thread's last error to kOk on success, so a stale code from an earlier call cannot be
// mistaken for this one.
template <typename T>
T Ok(T result) {
    SetLastError(kOk);
    return result;
}

// Returns a shared_ptr copy, so the channel stays alive after the lock is released even if
// StreamFree removes it from the table meanwhile.
std::shared_ptr<Channel> FindChannel(Handle handle) {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    auto it = lib.channels.find(handle);
    if (it == lib.channels.end()) return Fail<std::shared_ptr<Channel>>(kErrorHandle, nullptr);
    return it->second;
}

// A decode-only channel is refused with kErrorDecode; an unknown handle keeps the kErrorHandle set
// by FindChannel.
std::shared_ptr<Channel> FindPlayable(Handle handle) {
    std::shared_ptr<Channel> channel = FindChannel(handle);
    if (channel && channel->is_decode())
        return Fail<std::shared_ptr<Channel>>(kErrorDecode, nullptr);
    return channel;
}

// With lib.lock held: gives the mixer the present playable channels.
void RepublishLocked(Library& lib) {
    // Without a session there is no mixer to tell; otherwise the whole playable set is replaced in
    // one Publish.
    if (!lib.session) return;
    std::vector<std::shared_ptr<Channel>> playable;
    for (const auto& [handle, channel] : lib.channels)
        if (!channel->is_decode()) playable.push_back(channel);
    lib.session->mixer->Publish(std::move(playable));
}

// Runs on the sync dispatcher's thread. The record is looked up again here, so a sync removed
// after it was raised is skipped; a one-time record is erased under the lock, so it fires at most
// once even if raised twice.
void DeliverSync(Handle sync, Handle channel, uint32_t data) {
    Library& lib = Lib();
    SyncRecord record;
    {
        std::lock_guard guard(lib.lock);
        auto it = lib.syncs.find(sync);
        if (it == lib.syncs.end()) return;  // removed, or its channel freed, meanwhile
        record = it->second;
        if (record.one_time) lib.syncs.erase(it);
    }
    // Called outside the lock, so the callback may call library functions that take lib.lock.
    record.proc(sync, channel, data, record.user);
}

// Collects the matching syncs under the lock, then posts one delivery per sync. Example: syncs 7
// and 12 both watch kSyncEnd on channel 5, so two deliveries are posted, 7 first.
void RaiseSync(Handle channel, uint32_t type, uint32_t data) {
    Library& lib = Lib();
    std::vector<Handle> matching;
    {
        std::lock_guard guard(lib.lock);
        for (const auto& [handle, record] : lib.syncs)
            if (record.channel == channel && record.type == type) matching.push_back(handle);
    }
    std::sort(matching.begin(), matching.end());  // in the order they were set
    for (Handle sync : matching)
        SyncDispatcher::Instance().Post([=] { DeliverSync(sync, channel, data); });
}

// One round of the update thread: top up every playing channel, report ends heard.
void UpdatePass() {
    Library& lib = Lib();
    // The playable channels are copied under the lock and filled outside it, so a slow Fill does
    // not block table operations on other threads.
    std::vector<std::shared_ptr<Channel>> playable;
    {
        std::lock_guard guard(lib.lock);
        playable.reserve(lib.channels.size());
        for (const auto& [handle, channel] : lib.channels)
            if (!channel->is_decode()) playable.push_back(channel);
    }
    for (const auto& channel : playable) channel->Fill();
    // Only channels not yet detached report an end, so a stream freed during the pass raises no
    // sync.
    for (const auto& channel : playable)
        if (channel->TakeEndHeard() && !channel->detached())
            RaiseSync(channel->handle(), kSyncEnd, 0);
}

// Waits on the mixer's wake semaphore for at most update_ms, so a release from the mixer starts a
// pass early and otherwise one runs every period. The period is read again each round, so a
// SetConfig change applies at the next wait.
void UpdateThread(Session* session) {
    Lib().update_thread_id.store(std::this_thread::get_id());
    while (!session->stopping.load()) {
        const auto period = std::chrono::milliseconds(Lib().update_ms.load());
        (void)session->mixer->wake().try_acquire_for(period);
        // Checked again after the wait, so the release from CloseSession ends the thread without a
        // last pass.
        if (session->stopping.load()) break;
        UpdatePass();
    }
}

// Everything of a session: threads stopped, channels detached, device closed.
void CloseSession(std::shared_ptr<Session> session,
                  std::vector<std::shared_ptr<Channel>> channels) {
    // Only sessions that started an update thread have one to stop. It is joined before the
    // channels are detached, so no pass fills a detached channel, and the mixer is emptied before
    // the output closes.
    if (session->update_thread.joinable()) {
        session->stopping.store(true);
        session->mixer->wake().release();
        session->update_thread.join();
        Lib().update_thread_id.store(std::thread::id());
    }
    for (auto& channel : channels) channel->Detach();
    session->mixer->Publish({});
    session->output.reset();  // the mix thread ends here
    channels.clear();
}

Library::~Library() {
    // Output left running at exit: stop the threads before the process tears down.
    if (session) CloseSession(std::move(session), {});
}

// Fails with kErrorInit when there is no session. Decode channels get no mixer and are not
// published. A nonzero owned_source is recorded so that freeing this stream frees that source too.
Handle AddChannel(Handle handle, uint32_t flags, ChannelInfo info,
                  std::unique_ptr<detail::StreamProducer> producer, Handle owned_source = 0) {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    if (!lib.session) return Fail<Handle>(kErrorInit, 0);
    const bool decode = (flags & kStreamDecode) != 0;
    auto channel = std::make_shared<Channel>(handle, flags, info, std::move(producer),
                                             decode ? nullptr : lib.session->mixer.get(),
                                             lib.buffer_ms.load());
    lib.channels[handle] = std::move(channel);
    if (owned_source != 0) lib.owned_sources[handle] = owned_source;
    if (!decode) RepublishLocked(lib);
    return Ok(handle);
}

// Reports whether a session is in place, taking the table lock for the read.
bool SessionReady() {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    return lib.session != nullptr;
}

}  // namespace

// ---- Configuration and output ----

bool SetConfig(int option, uint32_t value) {
    Library& lib = Lib();
    switch (option) {
        case kConfigBuffer:
            // Clamped to 10..5000 ms, so a request for 20000 stores 5000.
            lib.buffer_ms.store(std::clamp<int>(static_cast<int>(value), 10, 5000));
            break;
        case kConfigUpdatePeriod:
            // Clamped to 5..500 ms.
            lib.update_ms.store(std::clamp<int>(static_cast<int>(value), 5, 500));
            break;
        case kConfigCurveVolume: {
            // Stored for later sessions and also applied at once to a running session's mixer.
            lib.log_curve.store(value != 0);
            std::lock_guard guard(lib.lock);
            if (lib.session) lib.session->mixer->SetLogCurve(value != 0);
            break;
        }
        default: {
            std::lock_guard guard(lib.lock);
            lib.config[option] = value;
        }
    }
    return Ok(true);
}

uint32_t GetConfig(int option) {
    Library& lib = Lib();
    switch (option) {
        case kConfigBuffer:
            return Ok(static_cast<uint32_t>(lib.buffer_ms.load()));
        case kConfigUpdatePeriod:
            return Ok(static_cast<uint32_t>(lib.update_ms.load()));
        case kConfigCurveVolume:
            return Ok(lib.log_curve.load() ? 1u : 0u);
        default: {
            std::lock_guard guard(lib.lock);
            auto it = lib.config.find(option);
            // An option never set fails with kErrorIllegalType and returns 0xFFFFFFFF.
            if (it == lib.config.end()) return Fail(kErrorIllegalType, static_cast<uint32_t>(-1));
            return Ok(it->second);
        }
    }
}

bool SetConfigString(int option, const std::string& value) {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    lib.config_strings[option] = value;
    return Ok(true);
}

std::string GetConfigString(int option) {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    auto it = lib.config_strings.find(option);
    // An option never set fails with kErrorIllegalType and returns an empty string.
    if (it == lib.config_strings.end()) return Fail(kErrorIllegalType, std::string());
    return Ok(it->second);
}

bool GetDeviceInfo(int device, DeviceInfo* info) {
    if (info == nullptr) return Fail(kErrorIllegalParam, false);
    // When the query fails, this function sets no error code itself.
    if (!detail::QueryDevice(device, info)) return false;
    return Ok(true);
}

// session_lock is held for the whole call, so two concurrent calls cannot both build a session.
// Device 0 is the no-sound output; -1 and positive numbers open a real device. The session becomes
// visible only after its output is open and its thread has started.
bool InitOutput(int device, int freq) {
    Library& lib = Lib();
    std::lock_guard serial(lib.session_lock);
    if (SessionReady()) return Fail(kErrorAlready, false);
    if (device < -1) return Fail(kErrorDevice, false);
    if (freq < 8000 || freq > 384000) return Fail(kErrorFrequency, false);

    auto session = std::make_shared<Session>();
    session->device = device;
    session->mixer = std::make_unique<Mixer>(freq);
    session->mixer->SetLogCurve(lib.log_curve.load());
    if (device == 0) {
        // The manual clock is honoured only for device 0, and such a session starts no update
        // thread.
        session->manual_clock = lib.manual_clock.load();
        if (session->manual_clock && lib.manual_playout_clock.load() != nullptr)
            session->mixer->FollowPlayout(lib.manual_playout_clock.load());
        session->output = std::make_unique<detail::NoSoundOutput>(session->mixer.get(), freq,
                                                                  session->manual_clock);
    } else {
        int error = kErrorDriver;
        session->output = detail::OpenSdlOutput(device, freq, session->mixer.get(), &error);
        if (!session->output) return Fail(error, false);
    }
    if (!session->manual_clock) session->update_thread = std::thread(UpdateThread, session.get());
    {
        std::lock_guard guard(lib.lock);
        lib.session = std::move(session);
    }
    return Ok(true);
}

// Refused on the update thread, which it would have to join, and on the mix thread, which closing
// the output waits for. The tables are emptied under the lock, so every handle becomes invalid and
// pending syncs and effects are dropped; the slow shutdown runs after the lock is released.
bool FreeOutput() {
    Library& lib = Lib();
    if (std::this_thread::get_id() == lib.update_thread_id.load()) return Fail(kErrorBusy, false);
    std::lock_guard serial(lib.session_lock);
    std::shared_ptr<Session> session;
    std::vector<std::shared_ptr<Channel>> channels;
    {
        std::lock_guard guard(lib.lock);
        if (!lib.session) return Fail(kErrorInit, false);
        if (lib.session->output->OnMixThread()) return Fail(kErrorBusy, false);
        session = std::move(lib.session);
        for (auto& [handle, channel] : lib.channels) channels.push_back(std::move(channel));
        lib.channels.clear();
        lib.owned_sources.clear();
        lib.syncs.clear();
        lib.effect_owner.clear();
    }
    CloseSession(std::move(session), std::move(channels));
    return Ok(true);
}

int GetOutputDevice() {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    if (!lib.session) return Fail(kErrorInit, -1);
    return Ok(lib.session->device);
}

// ---- Streams ----

Handle CreateStreamFromSource(std::unique_ptr<SampleSource> source, uint32_t flags) {
    if (!source) return Fail<Handle>(kErrorIllegalParam, 0);
    const SourceFormat& format = source->Format();
    if (format.sample_rate <= 0 || format.channels <= 0 || format.channels > 32)
        return Fail<Handle>(kErrorFormat, 0);
    ChannelInfo info;
    info.freq = static_cast<uint32_t>(format.sample_rate);
    info.channels = static_cast<uint32_t>(format.channels);
    info.flags = (flags & ~kUnicode) | kSampleFloat;
    info.original_resolution = static_cast<uint32_t>(format.original_bits) |
                               (format.original_float ? kOriginalResolutionFloat : 0);
    return AddChannel(NewHandle(), info.flags, info,
                      std::make_unique<detail::SourceProducer>(std::move(source)));
}

// Accepts 100..1000000 Hz and 1..32 channels. The handle is taken before AddChannel so the
// producer knows it, and a failed AddChannel leaves that number unused.
Handle CreateUserStream(uint32_t freq, uint32_t channels, uint32_t flags, UserStreamProc proc,
                        void* user) {
    if (proc == nullptr) return Fail<Handle>(kErrorIllegalParam, 0);
    if (freq < 100 || freq > 1000000) return Fail<Handle>(kErrorFrequency, 0);
    if (channels < 1 || channels > 32) return Fail<Handle>(kErrorFormat, 0);
    ChannelInfo info;
    info.freq = freq;
    info.channels = channels;
    info.flags = (flags & ~kUnicode) | kSampleFloat;
    info.original_resolution = 32 | kOriginalResolutionFloat;
    const Handle handle = NewHandle();
    auto producer = std::make_unique<detail::UserProducer>(proc, user, static_cast<int>(channels));
    producer->SetHandle(handle);
    return AddChannel(handle, info.flags, info, std::move(producer));
}

// The source must be a decode channel. The duplicate check sees only sources registered for
// freeing with kFxFreeSource, because only those are in owned_sources.
Handle CreateTempoStream(Handle source, uint32_t flags) {
    std::shared_ptr<Channel> source_channel = FindChannel(source);
    if (!source_channel) return 0;
    if (!source_channel->is_decode()) return Fail<Handle>(kErrorDecode, 0);
    {
        Library& lib = Lib();
        std::lock_guard guard(lib.lock);
        for (const auto& [tempo, owned] : lib.owned_sources)
            if (owned == source) return Fail<Handle>(kErrorAlready, 0);
    }
    ChannelInfo info = source_channel->info();
    info.flags = (flags & ~kUnicode) | kSampleFloat;
    std::unique_ptr<detail::TempoProducer> producer;
    try {
        producer = std::make_unique<detail::TempoProducer>(source_channel);
    } catch (...) {
        return Fail<Handle>(kErrorFormat, 0);  // SoundTouch refused the source's format
    }
    return AddChannel(NewHandle(), info.flags, info, std::move(producer),
                      (flags & kFxFreeSource) != 0 ? source : 0);
}

// Follows the chain of owned sources: if tempo stream 9 owns source 4, gone becomes [9, 4] and
// both leave the table. Syncs and effect ownership of every removed channel go with them, and the
// mixer is republished only if a playable channel was removed.
bool StreamFree(Handle stream) {
    Library& lib = Lib();
    std::vector<std::shared_ptr<Channel>> gone;
    {
        std::lock_guard guard(lib.lock);
        if (!lib.channels.contains(stream)) return Fail(kErrorHandle, false);
        bool playable = false;
        for (Handle handle = stream; handle != 0;) {
            auto it = lib.channels.find(handle);
            if (it == lib.channels.end()) break;
            playable = playable || !it->second->is_decode();
            gone.push_back(std::move(it->second));
            lib.channels.erase(it);
            auto owned = lib.owned_sources.find(handle);
            handle = owned == lib.owned_sources.end() ? 0 : owned->second;
            if (owned != lib.owned_sources.end()) lib.owned_sources.erase(owned);
        }
        for (const auto& channel : gone) {
            std::erase_if(lib.syncs,
                          [&](const auto& s) { return s.second.channel == channel->handle(); });
            std::erase_if(lib.effect_owner,
                          [&](const auto& e) { return e.second == channel->handle(); });
        }
        if (playable) RepublishLocked(lib);
    }
    // Outside the table lock: this waits for a callback of the channel running elsewhere.
    for (auto& channel : gone) channel->Detach();
    return Ok(true);
}

// ---- Channels ----

bool ChannelPlay(Handle channel, bool restart) {
    auto ch = FindPlayable(channel);
    if (!ch) return false;
    if (!ch->Play(restart)) return false;
    return Ok(true);
}

bool ChannelPause(Handle channel) {
    auto ch = FindPlayable(channel);
    if (!ch || !ch->Pause()) return false;
    return Ok(true);
}

bool ChannelStop(Handle channel) {
    auto ch = FindPlayable(channel);
    if (!ch || !ch->Stop()) return false;
    return Ok(true);
}

bool ChannelFlush(Handle channel) {
    auto ch = FindPlayable(channel);
    if (!ch || !ch->FlushPlayback()) return false;
    return Ok(true);
}

// An unknown handle reports stopped, with kErrorHandle left set.
int ChannelIsActive(Handle channel) {
    auto ch = FindChannel(channel);
    if (!ch) return kActiveStopped;
    return Ok(ch->ActiveState());
}

bool ChannelGetInfo(Handle channel, ChannelInfo* info) {
    auto ch = FindChannel(channel);
    if (!ch) return false;
    if (info == nullptr) return Fail(kErrorIllegalParam, false);
    *info = ch->info();
    return Ok(true);
}

bool ChannelSetAttribute(Handle channel, uint32_t attrib, float value) {
    auto ch = FindChannel(channel);
    if (!ch || !ch->SetAttribute(attrib, value)) return false;
    return Ok(true);
}

bool ChannelGetAttribute(Handle channel, uint32_t attrib, float* value) {
    auto ch = FindChannel(channel);
    if (!ch) return false;
    if (value == nullptr) return Fail(kErrorIllegalParam, false);
    if (!ch->GetAttribute(attrib, value)) return false;
    return Ok(true);
}

// Only byte lengths exist: frames times frame bytes, so 44100 stereo float frames at 8 bytes each
// give 352800. An unknown length fails with kErrorNotAvailable.
int64_t ChannelGetLength(Handle channel, uint32_t mode) {
    auto ch = FindChannel(channel);
    if (!ch) return -1;
    if (mode != kPosByte) return Fail<int64_t>(kErrorNotAvailable, -1);
    const int64_t frames = ch->LengthFrames();
    if (frames < 0) return Fail<int64_t>(kErrorNotAvailable, -1);
    return Ok(frames * ch->FrameBytes());
}

int64_t ChannelGetPosition(Handle channel, uint32_t mode) {
    auto ch = FindChannel(channel);
    if (!ch) return -1;
    if (mode != kPosByte) return Fail<int64_t>(kErrorNotAvailable, -1);
    return Ok(ch->PositionFrames() * ch->FrameBytes());
}

bool ChannelSetPosition(Handle channel, int64_t position, uint32_t mode) {
    auto ch = FindChannel(channel);
    if (!ch) return false;
    // Byte mode is required; the flush flag is the only extra bit allowed.
    if ((mode & ~kPosFlush) != kPosByte) return Fail(kErrorNotAvailable, false);
    if (position < 0) return Fail(kErrorPosition, false);
    const int64_t length = ch->LengthFrames();
    // Truncates to a whole frame: byte 1003 with 8-byte frames gives frame 125. A position past
    // the end is refused only when the length is known.
    const int64_t frame = position / ch->FrameBytes();
    if (length >= 0 && frame > length) return Fail(kErrorPosition, false);
    if (!ch->SetPositionFrames(frame)) return false;
    return Ok(true);
}

double ChannelBytes2Seconds(Handle channel, int64_t bytes) {
    auto ch = FindChannel(channel);
    if (!ch) return -1;
    if (bytes < 0) return Fail(kErrorIllegalParam, -1.0);
    // Example: 352800 bytes at 8 bytes per frame and 44100 Hz give 1.0 second.
    return Ok(static_cast<double>(bytes) / ch->FrameBytes() / ch->info().freq);
}

int64_t ChannelSeconds2Bytes(Handle channel, double seconds) {
    auto ch = FindChannel(channel);
    if (!ch) return -1;
    // Written as !(seconds >= 0) so that NaN is rejected along with negative values.
    if (!(seconds >= 0)) return Fail<int64_t>(kErrorIllegalParam, -1);
    // The 1e-6 keeps a product such as 0.1 × 44100, computed just under 4410, from flooring to
    // 4409.
    const auto frames = static_cast<int64_t>(std::floor(seconds * ch->info().freq + 1e-6));
    return Ok(frames * ch->FrameBytes());
}

int32_t ChannelGetData(Handle channel, void* buffer, uint32_t length) {
    auto ch = FindChannel(channel);
    if (!ch) return -1;
    if (!ch->is_decode()) return Fail(kErrorNotAvailable, -1);
    // The top four bits of length are flags, and only kDataFloat is accepted; the lower 28 bits
    // are the byte count.
    const uint32_t flags = length & 0xF0000000u;
    if ((flags & ~kDataFloat) != 0) return Fail(kErrorNotAvailable, -1);
    // Rounded down to whole frames, so a request smaller than one frame returns 0 at once.
    const int64_t frames = (length & 0x0FFFFFFFu) / ch->FrameBytes();
    if (frames == 0) return Ok(0);  // nothing is held back in decode channels
    if (buffer == nullptr) return Fail(kErrorIllegalParam, -1);
    bool ended = false;
    const int64_t got = ch->ReadDecoded(static_cast<float*>(buffer), frames, &ended);
    // The end sync is raised here, by the reading thread, when decoding reaches the end.
    if (ch->TakeDecodeEnd()) RaiseSync(channel, kSyncEnd, 0);
    // Nothing read at the end fails with kErrorEnded rather than returning 0.
    if (got == 0 && ended) return Fail(kErrorEnded, -1);
    return Ok(static_cast<int32_t>(got * ch->FrameBytes()));
}

const TagBlock* ChannelGetTags(Handle channel, int kind) {
    auto ch = FindChannel(channel);
    if (!ch) return nullptr;
    const TagBlock* tags = ch->Tags(kind);
    // A missing block returns null, leaving whatever error the channel's Tags lookup set.
    if (tags == nullptr) return nullptr;
    return Ok(tags);
}

// ---- Syncs ----

Handle ChannelSetSync(Handle channel, uint32_t type, uint64_t param, SyncProc proc, void* user) {
    (void)param;  // the types we have take no parameter
    Library& lib = Lib();
    // Only End, Meta and Download syncs can be set. The mix-time flag is dropped, so every
    // delivery goes through the dispatcher thread.
    const uint32_t base = type & ~(kSyncOneTime | kSyncMixTime);
    if (base != kSyncEnd && base != kSyncMeta && base != kSyncDownload)
        return Fail<Handle>(kErrorIllegalType, 0);
    if (proc == nullptr) return Fail<Handle>(kErrorIllegalParam, 0);
    std::lock_guard guard(lib.lock);
    if (!lib.channels.contains(channel)) return Fail<Handle>(kErrorHandle, 0);
    const Handle sync = NewHandle();
    lib.syncs[sync] = SyncRecord{channel, base, (type & kSyncOneTime) != 0, proc, user};
    return Ok(sync);
}

bool ChannelRemoveSync(Handle channel, Handle sync) {
    Library& lib = Lib();
    std::lock_guard guard(lib.lock);
    if (!lib.channels.contains(channel)) return Fail(kErrorHandle, false);
    auto it = lib.syncs.find(sync);
    // The sync must belong to the named channel; a sync of another channel is refused with
    // kErrorHandle.
    if (it == lib.syncs.end() || it->second.channel != channel) return Fail(kErrorHandle, false);
    lib.syncs.erase(it);
    return Ok(true);
}

bool ChannelRaiseSync(Handle channel, uint32_t type, uint32_t data) {
    if (!FindChannel(channel)) return false;
    // The flags are stripped so that the type matches the base types stored by ChannelSetSync.
    RaiseSync(channel, type & ~(kSyncOneTime | kSyncMixTime), data);
    return Ok(true);
}

// ---- DSP and effects ----

namespace {

// The owner is recorded before the entry joins the channel, so FxSetParameters can reach the
// channel as soon as the handle exists.
Handle AddEffect(Handle channel, std::shared_ptr<DspEntry> entry) {
    auto ch = FindChannel(channel);
    if (!ch) return 0;
    const Handle handle = NewHandle();
    entry->handle = handle;
    {
        Library& lib = Lib();
        std::lock_guard guard(lib.lock);
        lib.effect_owner[handle] = channel;
    }
    ch->AddDsp(std::move(entry));
    return Ok(handle);
}

// fx tells the channel whether to look among FX or among DSP entries, so a DSP handle given to
// ChannelRemoveFx is not found.
bool RemoveEffect(Handle channel, Handle effect, bool fx) {
    auto ch = FindChannel(channel);
    if (!ch) return false;
    std::shared_ptr<DspEntry> entry = ch->RemoveDsp(effect, fx);
    if (!entry) return Fail(kErrorHandle, false);
    Library& lib = Lib();
    {
        std::lock_guard guard(lib.lock);
        lib.effect_owner.erase(effect);
    }
    return Ok(true);
}

// Takes two lookups: effect to owner under the lock, then owner to channel. An effect whose
// channel was freed fails with kErrorHandle.
std::shared_ptr<Channel> EffectChannel(Handle fx) {
    Library& lib = Lib();
    Handle owner = 0;
    {
        std::lock_guard guard(lib.lock);
        auto it = lib.effect_owner.find(fx);
        if (it != lib.effect_owner.end()) owner = it->second;
    }
    if (owner == 0) return Fail<std::shared_ptr<Channel>>(kErrorHandle, nullptr);
    return FindChannel(owner);
}

}  // namespace

Handle ChannelSetDsp(Handle channel, DspProc proc, void* user, int priority) {
    if (proc == nullptr) return Fail<Handle>(kErrorIllegalParam, 0);
    auto entry = std::make_shared<DspEntry>();
    entry->priority = priority;
    entry->proc = proc;
    entry->user = user;
    return AddEffect(channel, std::move(entry));
}

bool ChannelRemoveDsp(Handle channel, Handle dsp) {
    return RemoveEffect(channel, dsp, false);
}

// The effect is built for the channel's rate and channel count; only a playable channel passes its
// playback frequency. An unknown type fails with kErrorIllegalType.
Handle ChannelSetFx(Handle channel, uint32_t type, int priority) {
    auto ch = FindChannel(channel);
    if (!ch) return 0;
    auto entry = std::make_shared<DspEntry>();
    entry->priority = priority;
    entry->fx_type = type;
    entry->fx = CreateFx(type, FxContext{static_cast<int>(ch->info().freq), ch->channels(),
                                         ch->is_decode() ? nullptr : ch->playback_freq()});
    if (!entry->fx) return Fail<Handle>(kErrorIllegalType, 0);
    return AddEffect(channel, std::move(entry));
}

bool ChannelRemoveFx(Handle channel, Handle fx) {
    return RemoveEffect(channel, fx, true);
}

bool FxSetParameters(Handle fx, const void* params) {
    if (params == nullptr) return Fail(kErrorIllegalParam, false);
    auto ch = EffectChannel(fx);
    if (!ch || !ch->SetFxParameters(fx, params)) return false;
    return Ok(true);
}

bool FxGetParameters(Handle fx, void* params) {
    if (params == nullptr) return Fail(kErrorIllegalParam, false);
    auto ch = EffectChannel(fx);
    if (!ch || !ch->GetFxParameters(fx, params)) return false;
    return Ok(true);
}

// ---- Hooks for tests ----

void SetNoSoundManualClock(bool manual) {
    Lib().manual_clock.store(manual);
}

void SetNoSoundPlayoutClock(int64_t (*now_ns)()) {
    Lib().manual_playout_clock.store(now_ns);
}

// Works only on a no-sound session with a manual clock, and writes interleaved stereo, two floats
// per frame. An update pass runs before each chunk: 1200 frames give chunks of 512, 512 and 176,
// then one last pass. A null out mixes into the discard buffer.
int64_t RenderNoSoundDevice(float* out, int64_t frames) {
    Library& lib = Lib();
    std::shared_ptr<Session> session;
    {
        std::lock_guard guard(lib.lock);
        session = lib.session;
    }
    if (!session) return Fail<int64_t>(kErrorInit, -1);
    if (session->device != 0 || !session->manual_clock)
        return Fail<int64_t>(kErrorNotAvailable, -1);
    std::vector<float> discard;
    if (out == nullptr) discard.resize(kRenderChunkFrames * 2);
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min(kRenderChunkFrames, frames - done);
        UpdatePass();
        session->mixer->Mix(out != nullptr ? out + done * 2 : discard.data(), n);
        done += n;
    }
    UpdatePass();  // reports an end heard in the last chunk
    return Ok(frames);
}

// Blocks until the sync dispatcher is idle, so every callback posted so far has run.
void WaitForPendingSyncs() {
    SyncDispatcher::Instance().WaitIdle();
}

}  // namespace lumen::audio
