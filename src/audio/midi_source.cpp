/*
 * Plays MIDI files by rendering them with FluidSynth into a stereo float SampleSource at 44100 Hz.
 * A process-wide MidiState maps font handles to SoundFont paths, holds the default font list, and
 * maps stream handles to their MidiSource so that fonts can be changed on a playing stream. Each
 * MidiSource parses its file with MidiTiming to get its length and seek targets, owns its own
 * settings, synthesizer and player, and serialises synth calls with its own mutex. A seek throws
 * away the player and starts a new one at the target tick. Where both locks are held, the State
 * lock is taken first.
 */
#include "audio/midi_source.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_library.h"
#include "audio/midi_file.h"
#include "base/ascii_text.h"

namespace lumen::audio {

namespace {

// Fixed render rate; lengths, positions and seek targets are all counted in frames at this rate.
constexpr int kMidiRate = 44100;
constexpr int kDefaultVoices = 128;
// FluidSynth's default gain (0.2) is far quieter than other media; at 1.0 a single note
// peaks near -18 dB and a full arrangement at the level of ordinary recordings.
constexpr double kSynthGain = 1.0;
// The file is read whole into memory, so its size is capped at 64 MiB.
constexpr uintmax_t kMaxMidiFileBytes = 64u << 20;
// Font handles count up from here; 0 stays free to mean failure.
constexpr Handle kFirstFontHandle = 0x20000001;
// Fallbacks when neither a default list nor a configured font is set: the first of these files
// that exists is used.
constexpr const char* kSystemFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2",
                                        "/usr/share/sounds/sf2/TimGM6mb.sf2"};

struct SettingsCloser {
    void operator()(fluid_settings_t* p) const { delete_fluid_settings(p); }
};
struct SynthCloser {
    void operator()(fluid_synth_t* p) const { delete_fluid_synth(p); }
};
struct PlayerCloser {
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};
using SettingsPtr = std::unique_ptr<fluid_settings_t, SettingsCloser>;
using SynthPtr = std::unique_ptr<fluid_synth_t, SynthCloser>;
using PlayerPtr = std::unique_ptr<fluid_player_t, PlayerCloser>;

class MidiSource;

// Fonts by handle, the default font list, and the MIDI streams by handle.
struct MidiState {
    std::mutex lock;
    std::map<Handle, std::filesystem::path> fonts;
    std::vector<MidiFontEntry> defaults;
    Handle set_default_font = 0;  // the font SetDefaultSoundFont loaded, freed when replaced
    Handle next_font = kFirstFontHandle;
    // Raw pointers, added by CreateMidiFileStream and removed by the MidiSource destructor under
    // `lock`.
    std::map<Handle, MidiSource*> streams;
};

MidiState& State() {
    static MidiState state;
    return state;
}

void QuietFluidSynth() {
    // call_once stops concurrent first opens from racing to install the log handlers.
    static std::once_flag once;
    std::call_once(once, [] {
        // Failures reach the caller as error codes; FluidSynth's own messages would only
        // clutter the terminal.
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

// The font files of `entries` (unknown handles skipped); with none, the configured fallback
// font or the system's General MIDI font.
std::vector<std::filesystem::path> FontPaths(const std::vector<MidiFontEntry>* entries) {
    std::vector<std::filesystem::path> paths;
    {
        MidiState& state = State();
        std::lock_guard guard(state.lock);
        // A null `entries` means the default list. Handles that are no longer known (freed fonts,
        // for example) are skipped.
        for (const MidiFontEntry& entry : entries != nullptr ? *entries : state.defaults) {
            auto it = state.fonts.find(entry.font);
            if (it != state.fonts.end()) paths.push_back(it->second);
        }
    }
    // An explicit list returns whatever it found, even nothing; only the default list falls back
    // to the configured or system font.
    if (!paths.empty() || entries != nullptr) return paths;
    std::string configured = GetConfigString(kConfigMidiDefFont);
    // The configured path is used as it stands; if it does not load, LoadFonts fails later.
    if (!configured.empty()) return {configured};
    for (const char* path : kSystemFonts) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return {path};
    }
    return {};
}

class MidiSource final : public SampleSource {
public:
    MidiSource() = default;
    MidiSource(const MidiSource&) = delete;
    MidiSource& operator=(const MidiSource&) = delete;
    ~MidiSource() override {
        MidiState& state = State();
        std::lock_guard guard(state.lock);
        // Unregistering under the State lock means MidiStreamSetFonts, which holds that lock while
        // it calls SetFonts, can never reach a destroyed source.
        std::erase_if(state.streams, [this](const auto& s) { return s.second == this; });
    }

    int Open(const std::filesystem::path& path, uint32_t flags);
    // False when none of the fonts loads (the old ones are kept then).
    bool LoadFonts(const std::vector<std::filesystem::path>& paths);
    bool SetFonts(const std::vector<std::filesystem::path>& paths) {
        // Taking lock_ keeps a font swap from interleaving with Read's synth calls.
        std::lock_guard guard(lock_);
        return LoadFonts(paths);
    }

    const SourceFormat& Format() const override { return format_; }
    int64_t Read(float* out, int64_t frames) override;
    // Not locked: length_ is set once, in Open.
    int64_t LengthFrames() const override { return length_; }
    int64_t PositionFrames() const override {
        std::lock_guard guard(lock_);
        return position_;
    }
    bool SeekFrame(int64_t frame) override;
    // Synthesized audio has no bitrate, so 0 and constant are reported.
    double BitrateKbps() const override { return 0; }
    bool IsVariableBitrate() const override { return false; }
    std::optional<TagBlock> Tags(TagKind) const override { return std::nullopt; }

private:
    // A fresh player at `tick`: it replays the controller and program changes before it.
    bool StartPlayer(int64_t tick);

    // Mutable so that the const PositionFrames can lock it.
    mutable std::mutex lock_;
    SourceFormat format_;
    std::string smf_;
    MidiTiming timing_;
    // Members are destroyed in reverse order, so player_ goes first, then synth_, then settings_.
    // Reordering these fields would delete the synth under a live player.
    SettingsPtr settings_;
    SynthPtr synth_;
    PlayerPtr player_;
    // Ids are stored in load order, which is the reverse of the path list.
    std::vector<int> font_ids_;
    int64_t length_ = 0;
    int64_t position_ = 0;
};

bool MidiSource::StartPlayer(int64_t tick) {
    // The old player is dropped before the reset so that nothing plays into the reset synth. The
    // reset silences held notes and restores controllers.
    player_.reset();
    fluid_synth_system_reset(synth_.get());
    PlayerPtr player(new_fluid_player(synth_.get()));
    // On any failure player_ stays empty, so later reads render only the reset synth.
    if (!player || fluid_player_add_mem(player.get(), smf_.data(), smf_.size()) != FLUID_OK)
        return false;
    // Tick 0 needs no seek; fluid_player_seek takes an int tick count.
    if (tick > 0 && fluid_player_seek(player.get(), static_cast<int>(tick)) != FLUID_OK)
        return false;
    if (fluid_player_play(player.get()) != FLUID_OK) return false;
    player_ = std::move(player);
    return true;
}

bool MidiSource::LoadFonts(const std::vector<std::filesystem::path>& paths) {
    std::vector<int> loaded;
    // FluidSynth looks in the font loaded last first: load the list backwards.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        // The final argument asks FluidSynth to reassign presets after each load.
        const int id = fluid_synth_sfload(synth_.get(), it->c_str(), 1);
        if (id != FLUID_FAILED) loaded.push_back(id);
    }
    if (loaded.empty()) return false;
    // Old fonts are unloaded only once at least one new font has loaded, so a failing list leaves
    // the stream sounding as before.
    for (int id : font_ids_) fluid_synth_sfunload(synth_.get(), id, 1);
    font_ids_ = std::move(loaded);
    return true;
}

int MidiSource::Open(const std::filesystem::path& path, uint32_t flags) {
    QuietFluidSynth();
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // A missing or unreadable path fails file_size and is reported as kErrorFileOpen, as is
    // anything that is not a regular file.
    if (ec || !std::filesystem::is_regular_file(path, ec)) return kErrorFileOpen;
    if (size == 0 || size > kMaxMidiFileBytes) return kErrorFileForm;
    std::ifstream in(path, std::ios::binary);
    if (!in) return kErrorFileOpen;
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!timing_.Parse(file, &smf_)) return kErrorFileForm;

    uint32_t voices = GetConfig(kConfigMidiVoices);
    // A config value of -1 means unset and gives 128 voices; any value is then clamped to 1..1000.
    if (voices == static_cast<uint32_t>(-1)) voices = kDefaultVoices;
    voices = std::clamp<uint32_t>(voices, 1, 1000);
    SetLastError(kOk);

    settings_.reset(new_fluid_settings());
    if (!settings_) return kErrorMemory;
    fluid_settings_setnum(settings_.get(), "synth.sample-rate", kMidiRate);
    fluid_settings_setnum(settings_.get(), "synth.gain", kSynthGain);
    fluid_settings_setint(settings_.get(), "synth.polyphony", static_cast<int>(voices));
    // Threadsafe-api is switched off because lock_ serialises every synth call.
    fluid_settings_setint(settings_.get(), "synth.threadsafe-api", 0);  // we serialise calls
    // Sample timing advances the player by rendered samples, not wall-clock time, so rendering
    // faster than real time stays in step.
    fluid_settings_setstr(settings_.get(), "player.timing-source", "sample");
    synth_.reset(new_fluid_synth(settings_.get()));
    if (!synth_) return kErrorMemory;
    // With no font that loads, the stream cannot sound, and the result is kErrorCodec.
    if (!LoadFonts(FontPaths(nullptr))) return kErrorCodec;
    // Channel -1 sets the interpolation for every channel.
    if ((flags & kMidiSincInterp) != 0)
        fluid_synth_set_interp_method(synth_.get(), -1, FLUID_INTERP_HIGHEST);

    format_.sample_rate = kMidiRate;
    format_.channels = 2;
    format_.original_bits = 32;
    format_.original_float = true;
    // For example, 90.5 s gives 90.5 × 44100 = 3991050 frames.
    length_ = std::llround(timing_.LengthSeconds() * kMidiRate);
    if (!StartPlayer(0)) return kErrorFileForm;
    return kOk;
}

int64_t MidiSource::Read(float* out, int64_t frames) {
    std::lock_guard guard(lock_);
    // Reads stop at the computed length; with length 100000, position 99000 and 4096 frames asked,
    // 1000 are rendered, and at the end 0 is returned.
    const int64_t n = std::clamp<int64_t>(length_ - position_, 0, frames);
    for (int64_t done = 0; done < n;) {
        // Chunks of at most 65536 frames keep the count within FluidSynth's int parameter.
        const int step = static_cast<int>(std::min<int64_t>(n - done, 1 << 16));
        float* at = out + done * 2;
        // Left and right are written into the same buffer at offsets 0 and 1 with a stride of 2,
        // which gives interleaved stereo; a failed chunk becomes silence.
        if (fluid_synth_write_float(synth_.get(), step, at, 0, 2, at, 1, 2) != FLUID_OK)
            std::fill(at, at + step * 2, 0.0f);
        done += step;
    }
    position_ += n;
    return n;
}

bool MidiSource::SeekFrame(int64_t frame) {
    std::lock_guard guard(lock_);
    // Frame == length is allowed, for a seek to the very end.
    if (frame < 0 || frame > length_) return false;
    const int64_t tick = timing_.TickAt(static_cast<double>(frame) / kMidiRate);
    // The tick is clamped to the last event. position_ changes only on success; after a failure
    // player_ is empty.
    if (!StartPlayer(std::min(tick, timing_.EndTick()))) return false;
    position_ = frame;
    return true;
}

}  // namespace

bool IsMidiPath(const std::filesystem::path& path) {
    // The extension is compared case-insensitively, so ".MID" matches.
    const std::string ext = AsciiLower(path.extension().string());
    return ext == ".mid" || ext == ".midi" || ext == ".kar" || ext == ".rmi";
}

std::unique_ptr<SampleSource> OpenMidiSource(const std::filesystem::path& path, uint32_t flags,
                                             int& error) {
    auto source = std::make_unique<MidiSource>();
    error = source->Open(path, flags);
    if (error != kOk) return nullptr;
    return source;
}

Handle CreateMidiFileStream(const std::filesystem::path& path, uint32_t flags) {
    int error = kErrorFileOpen;
    std::unique_ptr<SampleSource> source = OpenMidiSource(path, flags, error);
    if (!source) {
        SetLastError(error);
        return 0;
    }
    // The raw pointer is taken before ownership moves into the stream; it stays valid until the
    // source's destructor unregisters it.
    auto* midi = static_cast<MidiSource*>(source.get());
    // Open has already used kMidiSincInterp, so the flag is removed before the flags reach the
    // generic stream.
    const Handle handle = CreateStreamFromSource(std::move(source), flags & ~kMidiSincInterp);
    // When stream creation fails, the source is destroyed and nothing is registered.
    if (handle != 0) {
        MidiState& state = State();
        std::lock_guard guard(state.lock);
        state.streams[handle] = midi;
    }
    return handle;
}

Handle MidiFontInit(const std::filesystem::path& path) {
    QuietFluidSynth();
    std::error_code ec;
    // Only the path's type and header are checked here; the font is loaded when a stream uses it,
    // so a file changed in between can still fail then.
    if (!std::filesystem::is_regular_file(path, ec)) {
        SetLastError(kErrorFileOpen);
        return 0;
    }
    if (!fluid_is_soundfont(path.c_str())) {
        SetLastError(kErrorFileForm);
        return 0;
    }
    MidiState& state = State();
    std::lock_guard guard(state.lock);
    const Handle font = state.next_font++;
    state.fonts[font] = path;
    SetLastError(kOk);
    return font;
}

bool MidiFontFree(Handle font) {
    MidiState& state = State();
    std::lock_guard guard(state.lock);
    if (state.fonts.erase(font) == 0) {
        SetLastError(kErrorHandle);
        return false;
    }
    // Forgetting the default-font handle keeps SetDefaultSoundFont from erasing it again. Entries
    // left in `defaults` are skipped by FontPaths.
    if (state.set_default_font == font) state.set_default_font = 0;
    SetLastError(kOk);
    return true;
}

bool MidiStreamSetFonts(Handle stream, const std::vector<MidiFontEntry>& fonts) {
    MidiState& state = State();
    std::unique_lock guard(state.lock);
    // Every handle is checked before anything changes, so a bad entry leaves the state untouched.
    for (const MidiFontEntry& entry : fonts) {
        if (!state.fonts.contains(entry.font)) {
            SetLastError(kErrorHandle);
            return false;
        }
    }
    // Stream 0 sets the defaults used by streams opened later; streams already open keep their
    // fonts. An empty default list is allowed and leads to the fallback font.
    if (stream == 0) {
        state.defaults = fonts;
        SetLastError(kOk);
        return true;
    }
    auto it = state.streams.find(stream);
    if (it == state.streams.end()) {
        SetLastError(kErrorHandle);
        return false;
    }
    std::vector<std::filesystem::path> paths;
    // operator[] only finds existing entries here, since every handle was checked above.
    for (const MidiFontEntry& entry : fonts) paths.push_back(state.fonts[entry.font]);
    // Kept locked: the stream cannot go away meanwhile (its destructor takes this lock).
    MidiSource* source = it->second;
    // An empty list is refused for a stream, since it would leave the stream without fonts.
    if (paths.empty() || !source->SetFonts(paths)) {
        SetLastError(paths.empty() ? kErrorIllegalParam : kErrorFileForm);
        return false;
    }
    SetLastError(kOk);
    return true;
}

Handle SetDefaultSoundFont(const std::filesystem::path& path) {
    MidiState& state = State();
    // An empty path frees only the font this function loaded, but clears the whole default list,
    // whoever set it.
    if (path.empty()) {
        std::lock_guard guard(state.lock);
        if (state.set_default_font != 0) state.fonts.erase(state.set_default_font);
        state.set_default_font = 0;
        state.defaults.clear();
        SetLastError(kOk);
        return 0;
    }
    // MidiFontInit takes the State lock itself, so it is called before this function locks. On
    // failure the previous default stays, and MidiFontInit has already set the error.
    const Handle font = MidiFontInit(path);
    if (font == 0) return 0;
    std::lock_guard guard(state.lock);
    if (state.set_default_font != 0) state.fonts.erase(state.set_default_font);
    state.set_default_font = font;
    state.defaults = {MidiFontEntry{font, -1, 0}};
    SetLastError(kOk);
    return font;
}

}  // namespace lumen::audio
