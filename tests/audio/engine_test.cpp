// Handles, error codes, devices and syncs of the audio engine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_library.h"
#include "audio/fx_types.h"
#include "engine_test_util.h"
#include "support/temp_folder.h"

namespace lumen::audio::testing {
namespace {

using EngineTest = ManualOutputTest;

// Each entry calls the library with a handle it never issued and reports true only when the call
// signals failure in its own way: false, -1, 0, a null pointer or the stopped state.
TEST_F(EngineTest, CallsOnUnknownHandlesFailWithTheHandleError) {
    const Handle bogus = 0x7ffffff0;
    float value = 0;
    ChannelInfo info;
    char buffer[64];
    // Pairs a call name, printed when an expectation fails, with a check that returns true when
    // that call reports failure.
    struct Case {
        const char* name;
        std::function<bool()> fails;
    };
    const std::vector<Case> cases = {
        {"StreamFree", [&] { return !StreamFree(bogus); }},
        {"ChannelPlay", [&] { return !ChannelPlay(bogus, false); }},
        {"ChannelPause", [&] { return !ChannelPause(bogus); }},
        {"ChannelStop", [&] { return !ChannelStop(bogus); }},
        {"ChannelIsActive", [&] { return ChannelIsActive(bogus) == kActiveStopped; }},
        {"ChannelGetInfo", [&] { return !ChannelGetInfo(bogus, &info); }},
        {"ChannelSetAttribute", [&] { return !ChannelSetAttribute(bogus, kAttribVolume, 1); }},
        {"ChannelGetAttribute", [&] { return !ChannelGetAttribute(bogus, kAttribVolume, &value); }},
        {"ChannelGetLength", [&] { return ChannelGetLength(bogus) == -1; }},
        {"ChannelGetPosition", [&] { return ChannelGetPosition(bogus) == -1; }},
        {"ChannelSetPosition", [&] { return !ChannelSetPosition(bogus, 0); }},
        {"ChannelGetData", [&] { return ChannelGetData(bogus, buffer, sizeof buffer) == -1; }},
        {"ChannelGetTags", [&] { return ChannelGetTags(bogus, 2) == nullptr; }},
        {"ChannelSetSync",
         [&] {
             // The no-op callback only fills the parameter; the test expects 0 because the handle
             // is not accepted.
             return ChannelSetSync(
                        bogus, kSyncEnd, 0, [](Handle, Handle, uint32_t, void*) {}, nullptr) == 0;
         }},
        {"ChannelSetDsp",
         [&] {
             return ChannelSetDsp(
                        bogus, [](Handle, Handle, float*, uint32_t, void*) {}, nullptr, 0) == 0;
         }},
        {"ChannelSetFx", [&] { return ChannelSetFx(bogus, kFxVolume, 0) == 0; }},
        {"FxSetParameters",
         [&] {
             // The parameter values do not matter here; the test only expects the handle error.
             VolumeFxParams p;
             return !FxSetParameters(bogus, &p);
         }},
        {"CreateTempoStream", [&] { return CreateTempoStream(bogus, kSampleFloat) == 0; }},
    };
    for (const Case& c : cases) {
        // Clearing the error first stops an error left by the previous case from satisfying the
        // check below.
        SetLastError(kOk);
        EXPECT_TRUE(c.fails()) << c.name;
        EXPECT_EQ(LastError(), kErrorHandle) << c.name;
    }
}

// Handles are compared after a free and a new create to show that numbers come from a rising
// counter and are not recycled.
TEST_F(EngineTest, HandlesAreNeverReusedAndFreeingTwiceFails) {
    const Handle first = MakeStream(100, 2, Constant(0));
    ASSERT_NE(first, 0u);
    EXPECT_EQ(LastError(), kOk);
    ASSERT_TRUE(StreamFree(first));
    EXPECT_EQ(LastError(), kOk);
    // Freeing the same handle a second time must fail and must set the handle error.
    EXPECT_FALSE(StreamFree(first));
    EXPECT_EQ(LastError(), kErrorHandle);
    const Handle second = MakeStream(100, 2, Constant(0));
    EXPECT_NE(second, first);
    // Greater-than, not just not-equal, shows that the new handle was taken above the freed one.
    EXPECT_GT(second, first);
}

TEST_F(EngineTest, DecodeChannelsCannotBePlayedAndPlayableOnesGiveNoData) {
    // A decode channel is meant to be pulled with ChannelGetData, so play and pause on it fail
    // with the decode error.
    const Handle decode = MakeStream(100, 2, Constant(0), kStreamDecode | kSampleFloat);
    ASSERT_NE(decode, 0u);
    EXPECT_FALSE(ChannelPlay(decode, false));
    EXPECT_EQ(LastError(), kErrorDecode);
    EXPECT_FALSE(ChannelPause(decode));
    EXPECT_EQ(LastError(), kErrorDecode);

    const Handle playable = MakeStream(100, 2, Constant(0));
    float buffer[16];
    // A playable channel feeds the mix and cannot be read directly, so the data call gives -1 and
    // the not-available error.
    EXPECT_EQ(ChannelGetData(playable, buffer, sizeof buffer), -1);
    EXPECT_EQ(LastError(), kErrorNotAvailable);
    // Tempo streams are built over decode channels only.
    EXPECT_EQ(CreateTempoStream(playable, kSampleFloat), 0u);
    EXPECT_EQ(LastError(), kErrorDecode);
    // 99 is passed as a sync type the library does not define, so it is refused with the
    // illegal-type error.
    EXPECT_EQ(ChannelSetSync(
                  playable, 99, 0, [](Handle, Handle, uint32_t, void*) {}, nullptr),
              0u);
    EXPECT_EQ(LastError(), kErrorIllegalType);
    // The effect type is not one of the library's effect types, so no effect is made and the
    // illegal-type error is set.
    EXPECT_EQ(ChannelSetFx(playable, 0xdead, 0), 0u);
    EXPECT_EQ(LastError(), kErrorIllegalType);
}

TEST_F(EngineTest, InfoCarriesTheFloatFlagAndTheSourceFormat) {
    const Handle decode = MakeStream(100, 2, Constant(0), kStreamDecode | kSampleFloat | kUnicode);
    ChannelInfo info;
    ASSERT_TRUE(ChannelGetInfo(decode, &info));
    // 44100 and 2 come from MakeStream's default rate kRate and the channel count passed above.
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.channels, 2u);
    // kUnicode is also set, so masking with kSampleFloat shows that the float flag itself survives
    // in the info.
    EXPECT_EQ(info.flags & kSampleFloat, kSampleFloat);
    EXPECT_EQ(info.flags & kStreamDecode, kStreamDecode);
    // 16 is the SyntheticSource's original_bits, reported here as the source format.
    EXPECT_EQ(info.original_resolution, 16u);
    float bitrate = 0;
    ASSERT_TRUE(ChannelGetAttribute(decode, kAttribBitrate, &bitrate));
    // 1411.2 is the value the SyntheticSource returns as its bitrate in kbps.
    EXPECT_FLOAT_EQ(bitrate, 1411.2f);
    const TagBlock* tags = ChannelGetTags(decode, static_cast<int>(TagKind::kOgg));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->entries.front(), "TITLE=Synthetic");
    // The synthetic source only has Ogg tags, so an ID3 request gives null and the not-available
    // error.
    EXPECT_EQ(ChannelGetTags(decode, static_cast<int>(TagKind::kId3)), nullptr);
    EXPECT_EQ(LastError(), kErrorNotAvailable);
}

TEST_F(EngineTest, FreeingTheOutputEndsEveryStream) {
    const Handle stream = MakeStream(44100, 2, Constant(0.1f));
    const Handle decode = MakeStream(44100, 2, Constant(0.1f), kStreamDecode | kSampleFloat);
    ASSERT_TRUE(ChannelPlay(stream, false));
    // A second init while the output is open fails with kErrorAlready and leaves the open output
    // as it is.
    EXPECT_FALSE(InitOutput(0, kRate));
    EXPECT_EQ(LastError(), kErrorAlready);
    ASSERT_TRUE(FreeOutput());
    EXPECT_FALSE(ChannelPlay(stream, false));
    EXPECT_EQ(LastError(), kErrorHandle);
    // The decode channel was never played, yet freeing the output ended it too, so its handle is
    // gone.
    EXPECT_FALSE(StreamFree(decode));
    EXPECT_EQ(LastError(), kErrorHandle);
    // With no output, creating a stream fails with the init error and gives 0.
    EXPECT_EQ(MakeStream(10, 1, Constant(0)), 0u);
    EXPECT_EQ(LastError(), kErrorInit);
    EXPECT_FALSE(FreeOutput());
    EXPECT_EQ(LastError(), kErrorInit);
    ASSERT_TRUE(InitOutput(0, kRate));  // for TearDown
}

// ---- Devices (real SDL, dummy driver) ----

TEST(EngineDeviceTest, DeviceZeroIsNoSoundAndTheListEndsWithAnError) {
    // There is no fixture here, so these device tests run against the real device list.
    DeviceInfo info;
    ASSERT_TRUE(GetDeviceInfo(0, &info));
    EXPECT_EQ(info.name, "No sound");
    EXPECT_EQ(info.flags & kDeviceEnabled, kDeviceEnabled);
    int count = 0;
    bool saw_default = false;
    // Indexes are walked from 1 until the library refuses one; the ASSERT_LT bound stops a list
    // that never ends.
    while (GetDeviceInfo(count + 1, &info)) {
        ++count;
        EXPECT_FALSE(info.name.empty());
        EXPECT_EQ(info.flags & kDeviceEnabled, kDeviceEnabled);
        saw_default = saw_default || (info.flags & kDeviceDefault) != 0;
        ASSERT_LT(count, 100);
    }
    // The call that ended the loop must have set the device error.
    EXPECT_EQ(LastError(), kErrorDevice);
    EXPECT_GE(count, 1) << "the dummy driver offers one device";
    EXPECT_TRUE(saw_default);
}

TEST(EngineDeviceTest, TheDefaultDeviceOpensOnTheDummyDriverAndPlays) {
    // Without the fixture the manual clock switch is set here, so the output runs on its own.
    SetNoSoundManualClock(false);
    ASSERT_TRUE(InitOutput(-1, kRate)) << LastError();
    // The output device reports -1, the default device as it was requested.
    EXPECT_EQ(GetOutputDevice(), -1);
    const Handle stream = MakeStream(kRate * 10, 2, Sine(440));
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(ChannelPlay(stream, false));
    EXPECT_EQ(ChannelIsActive(stream), kActivePlaying);
    EXPECT_TRUE(ChannelPause(stream));
    EXPECT_EQ(ChannelIsActive(stream), kActivePaused);
    EXPECT_TRUE(FreeOutput());
    // FreeOutput ended the stream, so asking about it reports stopped and sets the handle error.
    EXPECT_EQ(ChannelIsActive(stream), kActiveStopped);
    EXPECT_EQ(LastError(), kErrorHandle);
}

TEST(EngineDeviceTest, WithNoUsableDriverTheDefaultFailsAndNoSoundStillWorks) {
    // The environment variable is set only for this scope, pointing SDL at a driver that does not
    // exist; either driver or device error is accepted.
    lumen::testing::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    EXPECT_FALSE(InitOutput(-1, kRate));
    EXPECT_TRUE(LastError() == kErrorDriver || LastError() == kErrorDevice) << LastError();
    EXPECT_FALSE(InitOutput(1, kRate));
    EXPECT_TRUE(LastError() == kErrorDriver || LastError() == kErrorDevice) << LastError();
    DeviceInfo info;
    // With no driver, device 1 is not listed.
    EXPECT_FALSE(GetDeviceInfo(1, &info));

    SetNoSoundManualClock(false);
    // Device 0 plays without any driver, so it still opens and plays.
    ASSERT_TRUE(InitOutput(0, kRate)) << LastError();
    const Handle stream = MakeStream(kRate, 2, Sine(440));
    ASSERT_TRUE(ChannelPlay(stream, false));
    EXPECT_NE(ChannelIsActive(stream), kActiveStopped);
    EXPECT_TRUE(FreeOutput());
}

TEST(EngineDeviceTest, NoSoundDeviceAdvancesOnItsOwnClockAndEndsStreams) {
    SetNoSoundManualClock(false);
    // A shorter update period than the fixture's 100 makes the update thread run more often; it is
    // put back at the end of the test.
    SetConfig(kConfigUpdatePeriod, 20);
    ASSERT_TRUE(InitOutput(0, kRate)) << LastError();
    struct Ended {
        std::mutex lock;
        std::condition_variable done;
        int count = 0;
    } ended;
    // kRate / 10 is 4410 frames, 0.1 s of sound at 44100 Hz, so it ends soon after play.
    const Handle stream = MakeStream(kRate / 10, 2, Sine(440));
    // A stream that frees itself from inside its own DSP must not upset the others.
    const Handle doomed = MakeStream(kRate * 10, 2, Sine(220));
    // The DSP frees its own channel the first time it runs on the update thread.
    ASSERT_NE(
        ChannelSetDsp(
            doomed, [](Handle, Handle channel, float*, uint32_t, void*) { StreamFree(channel); },
            nullptr, 0),
        0u);
    // The end sync counts under the lock and wakes the waiting test thread.
    ASSERT_NE(ChannelSetSync(
                  stream, kSyncEnd, 0,
                  [](Handle, Handle, uint32_t, void* user) {
                      auto* e = static_cast<Ended*>(user);
                      std::lock_guard guard(e->lock);
                      ++e->count;
                      e->done.notify_all();
                  },
                  &ended),
              0u);
    ASSERT_TRUE(ChannelPlay(stream, false));
    ASSERT_TRUE(ChannelPlay(doomed, false));
    {
        std::unique_lock guard(ended.lock);
        // A generous bound only so that a broken build cannot hang the suite.
        ended.done.wait_for(guard, std::chrono::seconds(20), [&] { return ended.count > 0; });
        // Exactly one end sync is expected for the short stream.
        EXPECT_EQ(ended.count, 1);
    }
    // Position equal to length shows that the stream played to its last frame.
    EXPECT_EQ(ChannelGetPosition(stream), ChannelGetLength(stream));
    EXPECT_EQ(ChannelIsActive(doomed), kActiveStopped);  // freed on the update thread
    EXPECT_EQ(LastError(), kErrorHandle);
    EXPECT_TRUE(FreeOutput());
    SetConfig(kConfigUpdatePeriod, 100);
}

// ---- Syncs ----

struct EndRecord {
    // Set to the number of times the end sync ran.
    std::atomic<int> fired{0};
    // Holds the result of the first free inside the sync.
    std::atomic<bool> freed{false};
    // Holds the error of the second free, -1 until the sync sets it.
    std::atomic<int> error_after_free{-1};
    Handle stream = 0;
    // Frames the user stream still has to give; it counts down to 0.
    int64_t frames_left = 0;
};

uint32_t FiniteUserStream(Handle, float* buffer, uint32_t bytes, void* user) {
    auto* record = static_cast<EndRecord*>(user);
    // A stereo float frame is 8 bytes, so 4096 bytes ask for 512 frames; with 300 frames left only
    // 300 are written.
    const int64_t frames = std::min<int64_t>(bytes / 8, record->frames_left);
    for (int64_t i = 0; i < frames * 2; ++i) buffer[i] = 0.25f;
    record->frames_left -= frames;
    // Returns the bytes written, or-ed with kStreamProcEnd once no frames are left; in the example
    // above 2400 with the end flag.
    return static_cast<uint32_t>(frames * 8) | (record->frames_left == 0 ? kStreamProcEnd : 0);
}

TEST_F(EngineTest, AUserStreamThatEndsPlaysOutAndFiresTheEndSyncOnceWhereItMayFreeItself) {
    EndRecord record;
    record.frames_left = 10000;
    record.stream = CreateUserStream(kRate, 2, kSampleFloat, FiniteUserStream, &record);
    ASSERT_NE(record.stream, 0u);
    // kSyncOneTime removes the sync after its first call.
    const Handle sync = ChannelSetSync(
        record.stream, kSyncEnd | kSyncOneTime, 0,
        [](Handle, Handle channel, uint32_t, void* user) {
            auto* r = static_cast<EndRecord*>(user);
            r->fired++;
            r->freed = StreamFree(channel);
            // Freeing again must fail; its error is kept for the check below.
            StreamFree(channel);
            r->error_after_free = LastError();
        },
        &record);
    ASSERT_NE(sync, 0u);
    ASSERT_TRUE(ChannelPlay(record.stream, false));

    // 44100 frames are rendered, far more than the 10000 the stream gives, so the end and its sync
    // are reached.
    const std::vector<float> out = Render(kRate);
    WaitForPendingSyncs();
    // 10000 frames cover indexes 0 to 9999, so 9999 is the last sounding frame.
    EXPECT_EQ(LastSounding(out), 9999);  // every frame it gave, nothing more
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    // 9999 * 2 + 1 is the right sample of the last frame.
    EXPECT_FLOAT_EQ(out[9999 * 2 + 1], 0.25f);
    EXPECT_EQ(record.fired.load(), 1);
    EXPECT_TRUE(record.freed.load());
    EXPECT_EQ(record.error_after_free.load(), kErrorHandle);

    // Rendering more must not run the sync again, since the stream was freed and the sync was
    // one-time.
    Render(kRate / 2);
    WaitForPendingSyncs();
    EXPECT_EQ(record.fired.load(), 1);
    EXPECT_EQ(ChannelIsActive(record.stream), kActiveStopped);
    EXPECT_EQ(LastError(), kErrorHandle);
}

TEST_F(EngineTest, EndSyncFiresOnlyAfterTheBufferedSoundIsHeard) {
    std::atomic<int> fired{0};
    const Handle stream = MakeStream(4410, 2, Constant(0.5f));  // 0.1 s, all buffered at once
    ASSERT_NE(
        ChannelSetSync(
            stream, kSyncEnd, 0,
            [](Handle, Handle, uint32_t, void* user) { ++*static_cast<std::atomic<int>*>(user); },
            &fired),
        0u);
    ASSERT_TRUE(ChannelPlay(stream, false));
    // 4000 of the 4410 frames have been heard, so the end is not reached yet.
    Render(4000);
    WaitForPendingSyncs();
    EXPECT_EQ(fired.load(), 0);
    EXPECT_EQ(ChannelIsActive(stream), kActivePlaying);
    // After 5000 frames in all, the 4410 have been heard and the end sync runs once.
    Render(1000);
    WaitForPendingSyncs();
    EXPECT_EQ(fired.load(), 1);
    EXPECT_EQ(ChannelIsActive(stream), kActiveStopped);
    // Playing an ended stream again starts it over, and it ends (and syncs) again.
    ASSERT_TRUE(ChannelPlay(stream, false));
    // 5000 frames are more than the whole stream, so it ends a second time.
    Render(5000);
    WaitForPendingSyncs();
    EXPECT_EQ(fired.load(), 2);
}

TEST_F(EngineTest, MetadataAndDownloadSyncsAreRaisedByTheStreamAndRemovable) {
    const Handle stream = MakeStream(100, 2, Constant(0), kStreamDecode | kSampleFloat);
    struct Seen {
        std::vector<uint32_t> data;
    } seen;
    // Each call appends its data value, so the order and count of syncs can be checked.
    auto record = [](Handle, Handle, uint32_t data, void* user) {
        static_cast<Seen*>(user)->data.push_back(data);
    };
    const Handle meta = ChannelSetSync(stream, kSyncMeta, 0, record, &seen);
    const Handle download = ChannelSetSync(stream, kSyncDownload | kSyncOneTime, 0, record, &seen);
    ASSERT_NE(meta, 0u);
    ASSERT_NE(download, 0u);
    ASSERT_TRUE(ChannelRaiseSync(stream, kSyncMeta, 1));
    ASSERT_TRUE(ChannelRaiseSync(stream, kSyncDownload, 2));
    ASSERT_TRUE(ChannelRaiseSync(stream, kSyncDownload, 3));  // one-time: gone already
    WaitForPendingSyncs();
    // Only 1 and 2 arrive: the third raise found the one-time download sync already removed.
    EXPECT_EQ(seen.data, (std::vector<uint32_t>{1, 2}));
    ASSERT_TRUE(ChannelRemoveSync(stream, meta));
    // Removing the same sync again fails with the handle error.
    EXPECT_FALSE(ChannelRemoveSync(stream, meta));
    EXPECT_EQ(LastError(), kErrorHandle);
    ASSERT_TRUE(ChannelRaiseSync(stream, kSyncMeta, 4));
    WaitForPendingSyncs();
    // The list is unchanged because the meta sync was removed before the raise.
    EXPECT_EQ(seen.data, (std::vector<uint32_t>{1, 2}));
}

}  // namespace
}  // namespace lumen::audio::testing
