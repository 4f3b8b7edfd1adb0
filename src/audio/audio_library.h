// Our audio library: output devices, channels (streams) with handles, tempo streams, DSP and
// effect slots, syncs. Every call sets this thread's last error (audio_error.h): kOk on
// success, a code otherwise. Handles are 32-bit, 0 means failure, and a handle is never
// reused within a run.
//
// Samples are always 32-bit float, interleaved; positions and lengths are bytes of float
// samples of the channel (frames × channels × 4).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_error.h"
#include "audio/sample_source.h"
#include "audio/tags.h"

namespace lumen::audio {

using Handle = uint32_t;

// Stream creation flags.
inline constexpr uint32_t kSampleFloat = 0x100;
inline constexpr uint32_t kFxFreeSource = 0x10000;  // tempo stream frees its source with it
inline constexpr uint32_t kStreamDecode = 0x200000;
inline constexpr uint32_t kUnicode = 0x80000000;  // accepted and ignored: paths are UTF-8

// Resolution flag in ChannelInfo::original_resolution when the original samples are floats.
inline constexpr uint32_t kOriginalResolutionFloat = 0x10000;

// What a user stream callback ORs into its result when the stream has no more data.
inline constexpr uint32_t kStreamProcEnd = 0x80000000;

// ChannelGetData: ORed into the length to ask for float samples (the only kind we give).
inline constexpr uint32_t kDataFloat = 0x40000000;

// Position modes.
inline constexpr uint32_t kPosByte = 0;
inline constexpr uint32_t kPosFlush = 0x1000000;  // also empty the tempo processor's buffers

// Active states.
inline constexpr int kActiveStopped = 0;
inline constexpr int kActivePlaying = 1;
inline constexpr int kActiveStalled = 2;
inline constexpr int kActivePaused = 3;

// Channel attributes.
inline constexpr uint32_t kAttribFreq = 1;      // playback rate in Hz (the mixer resamples)
inline constexpr uint32_t kAttribVolume = 2;    // 0 = silent, 1 = full, above 1 amplifies
inline constexpr uint32_t kAttribVbr = 6;       // read only, 1 when the bitrate varies
inline constexpr uint32_t kAttribBitrate = 12;  // read only, kbit/s of the source
inline constexpr uint32_t kAttribBuffer = 13;   // playback buffer in seconds
// Seconds (0..60, default 0) the DSP/FX chain may play on over silence after the source ends,
// so that reverb and echo ring out; it stops sooner once they are quiet (-90 dBFS for 0.1 s).
// The position stays at the end meanwhile, and the end is reached (kSyncEnd) after it.
inline constexpr uint32_t kAttribTail = 16;
// Tempo stream attributes.
inline constexpr uint32_t kAttribTempo = 0x10000;       // percent of change, 0 = normal
inline constexpr uint32_t kAttribTempoPitch = 0x10001;  // semitones
inline constexpr uint32_t kAttribTempoFreq = 0x10002;   // rate in Hz (speed and pitch together)
inline constexpr uint32_t kAttribTempoUseAaFilter = 0x10010;
inline constexpr uint32_t kAttribTempoAaFilterLength = 0x10011;
inline constexpr uint32_t kAttribTempoUseQuickAlgorithm = 0x10012;
inline constexpr uint32_t kAttribTempoSequenceMs = 0x10013;    // 0 = automatic
inline constexpr uint32_t kAttribTempoSeekWindowMs = 0x10014;  // 0 = automatic
inline constexpr uint32_t kAttribTempoOverlapMs = 0x10015;
inline constexpr uint32_t kAttribTempoPreventClick = 0x10016;

// Sync types; kSyncOneTime is ORed into the type.
inline constexpr uint32_t kSyncEnd = 2;
inline constexpr uint32_t kSyncMeta = 4;
inline constexpr uint32_t kSyncDownload = 7;
inline constexpr uint32_t kSyncMixTime = 0x40000000;  // accepted; syncs always run on our thread
inline constexpr uint32_t kSyncOneTime = 0x80000000;

// Device flags.
inline constexpr uint32_t kDeviceEnabled = 1;
inline constexpr uint32_t kDeviceDefault = 2;

// Config options. Other option numbers are stored and given back as they are.
inline constexpr int kConfigBuffer = 0;        // ms, playback buffer of streams made later
inline constexpr int kConfigUpdatePeriod = 1;  // ms, how often the update thread refills
inline constexpr int kConfigCurveVolume = 7;   // volume attribute on a logarithmic curve

// Effect types known to the library itself.
inline constexpr uint32_t kFxVolume = 9;

struct DeviceInfo {
    std::string name;
    std::string driver;
    uint32_t flags = 0;
};

struct ChannelInfo {
    uint32_t freq = 0;
    uint32_t channels = 0;
    uint32_t flags = 0;                // creation flags, kSampleFloat always set
    uint32_t original_resolution = 0;  // bits, | kOriginalResolutionFloat for float originals
};

// Callbacks. They never run on the real-time mixing thread: user stream callbacks and DSP run
// on the update thread (or in the caller of ChannelGetData and ChannelSetPosition, which
// refills at once), syncs on the sync thread.
using UserStreamProc = uint32_t (*)(Handle stream, float* buffer, uint32_t bytes, void* user);
using DspProc = void (*)(Handle dsp, Handle channel, float* buffer, uint32_t bytes, void* user);
using SyncProc = void (*)(Handle sync, Handle channel, uint32_t data, void* user);

// ---- Configuration and output ----
bool SetConfig(int option, uint32_t value);
uint32_t GetConfig(int option);  // -1 (as uint32) with kErrorIllegalType when never set
bool SetConfigString(int option, const std::string& value);
std::string GetConfigString(int option);

// Device 0 is "No sound" (silent, still advances in real time), 1.. are the SDL output
// devices; false with kErrorDevice past the last.
bool GetDeviceInfo(int device, DeviceInfo* info);
// device -1 = the system default. Fails with kErrorAlready when output is already running.
bool InitOutput(int device, int freq);
// Ends all streams (their handles become invalid) and closes the device.
bool FreeOutput();
// The device output was started on (-1 for the default); -1 with kErrorInit when none is.
int GetOutputDevice();

// ---- Streams ----
// Decode-only (kStreamDecode) or playable stream over a source the stream then owns.
Handle CreateStreamFromSource(std::unique_ptr<SampleSource> source, uint32_t flags);
// Opens a file through the decoder; the decoder's error code is passed on.
Handle CreateFileStream(const std::filesystem::path& path, uint32_t flags);
// A stream fed by `proc`; a result with kStreamProcEnd ends it after its data has played.
Handle CreateUserStream(uint32_t freq, uint32_t channels, uint32_t flags, UserStreamProc proc,
                        void* user);
// A tempo/pitch stream over decode channel `source` (SoundTouch). With kFxFreeSource the
// source is freed with it. Position and length are those of the source.
Handle CreateTempoStream(Handle source, uint32_t flags);
// Also safe from a sync callback and from the stream's own callbacks. Waits for a stream
// callback or DSP of this channel running on another thread to return.
bool StreamFree(Handle stream);

// ---- Channels ----
bool ChannelPlay(Handle channel, bool restart);
bool ChannelPause(Handle channel);
bool ChannelStop(Handle channel);  // keeps the stream and its position
// Drops the sound buffered for playback (a user stream whose source just moved), so the next
// sound heard is produced afresh. Call it without holding a lock the stream's callback takes.
bool ChannelFlush(Handle channel);
int ChannelIsActive(Handle channel);
bool ChannelGetInfo(Handle channel, ChannelInfo* info);
bool ChannelSetAttribute(Handle channel, uint32_t attrib, float value);
bool ChannelGetAttribute(Handle channel, uint32_t attrib, float* value);
int64_t ChannelGetLength(Handle channel, uint32_t mode = kPosByte);    // -1 when unknown
int64_t ChannelGetPosition(Handle channel, uint32_t mode = kPosByte);  // what is heard
bool ChannelSetPosition(Handle channel, int64_t position, uint32_t mode = kPosByte);
double ChannelBytes2Seconds(Handle channel, int64_t bytes);
int64_t ChannelSeconds2Bytes(Handle channel, double seconds);
// Decode channels only: pulls up to `length` bytes (kDataFloat may be ORed in) of decoded,
// DSP-processed samples. Bytes written, or -1 (kErrorEnded at the end).
int32_t ChannelGetData(Handle channel, void* buffer, uint32_t length);
// The tags of `kind` (a TagKind number); valid until the next call for the same kind or the
// channel is freed. Null with kErrorNotAvailable when the stream has none.
const TagBlock* ChannelGetTags(Handle channel, int kind);

// ---- Syncs ----
Handle ChannelSetSync(Handle channel, uint32_t type, uint64_t param, SyncProc proc, void* user);
bool ChannelRemoveSync(Handle channel, Handle sync);
// For stream implementations (network sources): fires the channel's syncs of `type`
// (kSyncMeta, kSyncDownload …) with `data`. Any thread.
bool ChannelRaiseSync(Handle channel, uint32_t type, uint32_t data);

// ---- DSP and effects (higher priority runs first) ----
Handle ChannelSetDsp(Handle channel, DspProc proc, void* user, int priority);
bool ChannelRemoveDsp(Handle channel, Handle dsp);
Handle ChannelSetFx(Handle channel, uint32_t type, int priority);
bool ChannelRemoveFx(Handle channel, Handle fx);
bool FxSetParameters(Handle fx, const void* params);
bool FxGetParameters(Handle fx, void* params);

// ---- Hooks for tests ----
// Device 0 in manual-clock mode: no timer thread and no update thread; the mix only advances
// through RenderNoSoundDevice. Takes effect at the next InitOutput(0, …).
void SetNoSoundManualClock(bool manual);
// With the manual clock, `now_ns` (or null) stands for the time at which the device plays what
// it was given, as a real output's steady clock does. Takes effect at the next InitOutput(0, …).
void SetNoSoundPlayoutClock(int64_t (*now_ns)());
// Renders `frames` stereo frames of the mix (refilling channels as it goes) into `out`
// (2 × frames floats; may be null to discard). Returns the frames rendered, or -1.
int64_t RenderNoSoundDevice(float* out, int64_t frames);
// Blocks until every sync raised so far has been delivered and its callback has returned.
void WaitForPendingSyncs();

}  // namespace lumen::audio

// ==== Internet streams, MIDI and encoders ====

namespace lumen::audio {

// Config options of network streams (applied to streams made later).
inline constexpr int kConfigNetTimeout = 11;  // ms: connecting, and the longest wait for data
inline constexpr int kConfigNetBuffer = 12;   // ms of sound kept ahead of playback
inline constexpr int kConfigNetPrebuf = 15;   // percent of the buffer filled before starting
inline constexpr int kConfigNetAgent = 16;    // string: the User-Agent sent
// String: the certificates https streams are checked against (a PEM bundle); unset or empty,
// the system's store. Certificates are always verified.
inline constexpr int kConfigNetCaFile = 0x10100;
// Config options of MIDI streams.
inline constexpr int kConfigMidiVoices = 0x10401;   // most voices sounding at once
inline constexpr int kConfigMidiDefFont = 0x10403;  // string: path of the fallback SoundFont

// Stream flags of URL and MIDI streams.
inline constexpr uint32_t kStreamBlock = 0x100000;     // accepted: we never keep the whole file
inline constexpr uint32_t kStreamStatus = 0x800000;    // accepted: status comes as tags
inline constexpr uint32_t kMidiSincInterp = 0x800000;  // MIDI: best (7th order) interpolation

// Opens an http:// or https:// stream (a file served over HTTP, a live radio stream, an HLS
// playlist) as a float stream. Blocks until the pre-buffer is filled. Errors: kErrorFileOpen
// (cannot connect: refused, unknown host, TLS handshake or certificate refused, HTTP error),
// kErrorTimeout, kErrorSsl (no https support at all), kErrorNoNetwork (no route),
// kErrorFileForm (not a format we know), kErrorCodec. A live stream has no length (-1); a file
// has one, can seek and raises kSyncDownload once when all of it has arrived. Tags: kHttp,
// kIcy (the response headers, "name: value") and kMeta (the latest "StreamTitle='…';"
// block); kSyncMeta fires when the in-band title changes.
Handle CreateUrlStream(const std::string& url, uint32_t flags);
// The same, giving up (kErrorEnded) as soon as `*cancel` becomes true; any thread may set it
// (a stream already made then ends too). For opening on a worker while the user moves on.
Handle CreateUrlStream(const std::string& url, uint32_t flags,
                       std::shared_ptr<const std::atomic<bool>> cancel);

// MIDI files (".mid", ".midi", ".kar", ".rmi"; CreateFileStream routes them here too), rendered
// at 44 100 Hz stereo with FluidSynth. Fails with kErrorFileOpen, kErrorFileForm (not a
// standard MIDI file) or kErrorCodec (no SoundFont could be loaded).
Handle CreateMidiFileStream(const std::filesystem::path& path, uint32_t flags);

struct MidiFontEntry {
    Handle font = 0;
    int preset = -1;  // -1 = every preset of the font
    int bank = 0;
};
// A SoundFont (.sf2/.sf3): its handle, or 0 (kErrorFileOpen, kErrorFileForm).
Handle MidiFontInit(const std::filesystem::path& path);
bool MidiFontFree(Handle font);
// The fonts of a MIDI stream, first entry first; stream 0 sets the default of streams made
// later.
bool MidiStreamSetFonts(Handle stream, const std::vector<MidiFontEntry>& fonts);
// Loads `path` and makes it the default font of MIDI streams made later: its handle, or 0 (the
// previous default stays). An empty path goes back to the system's General MIDI font.
Handle SetDefaultSoundFont(const std::filesystem::path& path);

// Encoders: they receive the channel's sound after its DSP chain, encode on a thread of their
// own and end with the channel. Handles of encoders are not channel handles.
inline constexpr uint32_t kEncodeFp16 = 4;            // WAV: 16-bit samples (else float)
inline constexpr uint32_t kEncodeAutoFree = 0x40000;  // the handle goes with the channel
// Errors: kErrorHandle, kErrorCreate (file), kErrorCodec (encoder not available),
// kErrorIllegalParam (options), kErrorFormat (channel layout the format cannot hold).
Handle EncodeStartWav(Handle channel, const std::filesystem::path& path, uint32_t flags);
Handle EncodeStartMp3(Handle channel, const std::string& options, const std::filesystem::path& path,
                      uint32_t flags);  // "--preset cbr N"
Handle EncodeStartOgg(Handle channel, const std::string& options, const std::filesystem::path& path,
                      uint32_t flags);  // "--bitrate N"
Handle EncodeStartFlac(Handle channel, const std::string& options,
                       const std::filesystem::path& path, uint32_t flags);
// Stops an encoder (or every encoder of a channel) and completes its file.
bool EncodeStop(Handle handle);
// kActivePlaying while encoding, kActiveStopped otherwise.
int EncodeIsActive(Handle encoder);

}  // namespace lumen::audio
