// MIDI streams through FluidSynth with the system's General MIDI SoundFont: length from the
// tempo map, non-silent rendering, seeking, fonts that are missing.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_library.h"
#include "audio/file_source.h"
#include "engine_test_util.h"
#include "support/temp_folder.h"

namespace lumen::audio::testing {
namespace {

// Written as the header's division; at the opening 120 bpm, 480 ticks last 0.5 s, so tick 960 is 1
// s.
constexpr int kTicks = 480;  // per quarter note

// MIDI variable-length quantity: seven bits per byte, most significant first, with the top bit set
// on all but the last. For 960, 0x40 is written, then 7 is inserted in front as 0x87, giving 87
// 40.
std::string Vlq(uint32_t v) {
    std::string out(1, static_cast<char>(v & 0x7F));
    while ((v >>= 7) != 0) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    return out;
}

// The low `bytes` bytes of v, big-endian: Be(6, 4) gives 00 00 00 06.
std::string Be(uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// At 120 beats per minute: a piano C4 from 0 to 1 s, silence, an E4 from 1.5 s (tick 1440) to
// tick 1920 (2 s); then the tempo doubles and the track ends 480 ticks later, at 2.25 s.
std::string TinyMidiFile() {
    std::string track;
    track += Vlq(0) + "\xFF\x51\x03" + Be(500000, 3);
    // Literals holding a zero byte need the explicit length, or the char-pointer constructor would
    // stop at that byte.
    track += Vlq(0) + std::string("\xC0\x00", 2);  // program 0: piano
    track += Vlq(0) + "\x90\x3C\x64";
    track += Vlq(960) + std::string("\x80\x3C\x00", 3);
    track += Vlq(480) + "\x90\x40\x64";
    track += Vlq(480) + std::string("\x80\x40\x00", 3);
    // Tempo goes from 500000 to 250000 microseconds per quarter, so the last 480 ticks take 0.25
    // s, not 0.5 s.
    track += Vlq(0) + "\xFF\x51\x03" + Be(250000, 3);
    track += Vlq(480) + std::string("\xFF\x2F\x00", 3);
    // Format 0 with one track; the track size is taken from the events built above.
    return "MThd" + Be(6, 4) + Be(0, 2) + Be(1, 2) + Be(kTicks, 2) + "MTrk" +
           Be(static_cast<uint32_t>(track.size()), 4) + track;
}

constexpr int64_t kLengthFrames = 99225;  // 2.25 s at 44 100 Hz

class MidiStreamTest : public ManualOutputTest {
protected:
    void SetUp() override {
        ManualOutputTest::SetUp();
        lumen::testing::WriteFile(folder_ / "tune.mid", TinyMidiFile());
    }
    // Undoes the font choices the font test makes, so none carries into the next test.
    void TearDown() override {
        SetDefaultSoundFont("");
        SetConfigString(kConfigMidiDefFont, "");
        ManualOutputTest::TearDown();
    }

    // Asks for 4096 stereo float frames (32768 bytes) per call and appends got / 4 floats until a
    // call returns zero or less.
    static std::vector<float> ReadAll(Handle stream) {
        std::vector<float> all;
        std::vector<float> buffer(4096 * 2);
        for (int32_t got; (got = ChannelGetData(stream, buffer.data(), 4096 * 8)) > 0;)
            all.insert(all.end(), buffer.begin(), buffer.begin() + got / 4);
        return all;
    }
    // The range [from, to) is clamped to the vector's end; an empty range gives 0.
    static float Peak(const std::vector<float>& samples, size_t from, size_t to) {
        float peak = 0;
        for (size_t i = from; i < std::min(to, samples.size()); ++i)
            peak = std::max(peak, std::abs(samples[i]));
        return peak;
    }

    lumen::testing::TempFolder folder_;
};

TEST_F(MidiStreamTest, RendersTheTuneWithTheSystemFontForItsWholeLength) {
    const Handle stream = CreateFileStream(folder_ / "tune.mid", kStreamDecode | kSampleFloat);
    ASSERT_NE(stream, 0u) << LastError();
    ChannelInfo info;
    ASSERT_TRUE(ChannelGetInfo(stream, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.channels, 2u);
    // Lengths and positions count bytes, 8 per stereo float frame.
    EXPECT_EQ(ChannelGetLength(stream), kLengthFrames * 8);

    const std::vector<float> all = ReadAll(stream);
    EXPECT_EQ(static_cast<int64_t>(all.size()), kLengthFrames * 2);
    EXPECT_EQ(ChannelGetPosition(stream), kLengthFrames * 8);
    const float first = Peak(all, 0, 44100 * 2);  // the C4
    EXPECT_GT(first, 0.1f);
    EXPECT_LT(first, 1.0f);                                   // loud enough, not clipping
    // Indices are interleaved: frame 66150 (1.5 s) is index 132300, the 2000 extra samples skip
    // the attack, and the range ends at 2 s.
    EXPECT_GT(Peak(all, 66150 * 2 + 2000, 88200 * 2), 0.1f);  // the E4
    StreamFree(stream);
}

TEST_F(MidiStreamTest, SeekingLandsWherePositionSays) {
    const Handle stream =
        CreateMidiFileStream(folder_ / "tune.mid", kStreamDecode | kSampleFloat | kMidiSincInterp);
    ASSERT_NE(stream, 0u) << LastError();
    // 0.2 s before the E4 starts: silence, then the note.
    const int64_t target = 66150 - 8820;
    // 57330 frames: 8820 (0.2 s) before the E4 at frame 66150.
    ASSERT_TRUE(ChannelSetPosition(stream, target * 8));
    EXPECT_EQ(ChannelGetPosition(stream), target * 8);
    const std::vector<float> rest = ReadAll(stream);
    // Exactly the remaining 41895 frames follow the seek.
    EXPECT_EQ(static_cast<int64_t>(rest.size()), (kLengthFrames - target) * 2);
    int64_t onset = -1;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (std::abs(rest[i]) > 0.01f) {
            // The first sample above 0.01 is the onset; i / 2 turns its index into a frame.
            onset = static_cast<int64_t>(i / 2);
            break;
        }
    }
    EXPECT_NEAR(static_cast<double>(onset), 8820, 441);  // within 10 ms
    // Back to the start: the C4 sounds again at once.
    ASSERT_TRUE(ChannelSetPosition(stream, 0));
    std::vector<float> start(4410 * 2);
    ASSERT_EQ(ChannelGetData(stream, start.data(), 4410 * 8), 4410 * 8);
    EXPECT_GT(Peak(start, 0, start.size()), 0.05f);
    StreamFree(stream);
}

TEST_F(MidiStreamTest, FontsCanBeChosenAndMissingOnesFailCleanly) {
    // A missing file and a file that is not a SoundFont fail with different errors.
    EXPECT_EQ(SetDefaultSoundFont("/nonexistent/none.sf2"), 0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);
    EXPECT_EQ(MidiFontInit(folder_ / "tune.mid"), 0u);  // not a SoundFont
    EXPECT_EQ(LastError(), kErrorFileForm);

    const Handle font = SetDefaultSoundFont("/usr/share/sounds/sf2/TimGM6mb.sf2");
    ASSERT_NE(font, 0u) << LastError();
    const Handle stream = CreateMidiFileStream(folder_ / "tune.mid", kStreamDecode);
    ASSERT_NE(stream, 0u) << LastError();
    EXPECT_TRUE(MidiStreamSetFonts(stream, {MidiFontEntry{font, -1, 0}}));
    // font + 1000 is not expected to be a loaded font, so the call fails with kErrorHandle.
    EXPECT_FALSE(MidiStreamSetFonts(stream, {MidiFontEntry{font + 1000, -1, 0}}));
    EXPECT_EQ(LastError(), kErrorHandle);
    EXPECT_GT(Peak(ReadAll(stream), 0, 44100 * 2), 0.1f);
    StreamFree(stream);

    // No font at all: the stream is refused rather than silent.
    SetDefaultSoundFont("");
    // With the default font cleared and the configured path missing, no font can load, so stream
    // creation and OpenFileSource both refuse with kErrorCodec.
    SetConfigString(kConfigMidiDefFont, "/nonexistent/none.sf2");
    EXPECT_EQ(CreateMidiFileStream(folder_ / "tune.mid", kStreamDecode), 0u);
    EXPECT_EQ(LastError(), kErrorCodec);
    int error = 0;
    EXPECT_EQ(OpenFileSource(folder_ / "tune.mid", error), nullptr);
    EXPECT_EQ(error, kErrorCodec);

    lumen::testing::WriteFile(folder_ / "broken.mid", "MThd this is not MIDI");
    // With the config path cleared, the bad header itself is reported as kErrorFileForm.
    SetConfigString(kConfigMidiDefFont, "");
    EXPECT_EQ(CreateFileStream(folder_ / "broken.mid", kStreamDecode), 0u);
    EXPECT_EQ(LastError(), kErrorFileForm);
}

}  // namespace
}  // namespace lumen::audio::testing
