// https streams played through FFmpeg are checked like every other web access: a server whose
// certificate the trusted store does not vouch for is refused, with the text of a failed
// connection; trusted, the same server plays.
#include <gtest/gtest.h>

#include "audio/audio_library.h"
#include "net/test_http_server.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"

namespace lumen::audio {
namespace {
using lumen::testing::HttpReply;
using lumen::testing::ReadFile;
using lumen::testing::TempFolder;
using lumen::testing::TestHttpServer;

class StreamTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitOutput(0, 44100));
        lumen::testing::WriteSineWav(folder_ / "tone.wav", 1.0, 44100, 2);
        HttpReply reply;
        reply.headers = {{"Content-Type", "audio/wav"}};
        reply.body = ReadFile(folder_ / "tone.wav");
        server_.Serve("/tone.wav", reply);
        SetConfig(kConfigNetTimeout, 5000);
    }
    void TearDown() override {
        SetConfigString(kConfigNetCaFile, "");
        FreeOutput();
    }
    TempFolder folder_;
    TestHttpServer server_{TestHttpServer::Kind::kTls};
};

TEST_F(StreamTlsTest, AnUntrustedCertificateIsRefused) {
    SetConfigString(kConfigNetCaFile, "");  // the system's store knows nothing of the test CA
    EXPECT_EQ(CreateUrlStream(server_.BaseUrl() + "/tone.wav", kStreamDecode | kSampleFloat), 0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);
}

TEST_F(StreamTlsTest, ATrustedCertificatePlays) {
    SetConfigString(kConfigNetCaFile, TestHttpServer::CaFile());
    const Handle stream =
        CreateUrlStream(server_.BaseUrl() + "/tone.wav", kStreamDecode | kSampleFloat);
    ASSERT_NE(stream, 0u) << LastError();
    EXPECT_NEAR(ChannelBytes2Seconds(stream, ChannelGetLength(stream)), 1.0, 0.01);
    StreamFree(stream);
}

}  // namespace
}  // namespace lumen::audio
