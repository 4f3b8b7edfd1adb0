// Decoding a 10-minute MP3 and FLAC to float through our file source, beside a plain FFmpeg
// decode loop (demux, decode, convert to interleaved float) over the same file in the same run.
// The files are made with the ffmpeg command on first use, in the temporary folder.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/file_source.h"

// The process environment, handed unchanged to the spawned ffmpeg so that its PATH and locale
// match the benchmark's.
extern char** environ;

namespace {

// Returns the path of a 600-second stereo 44.1 kHz sine file in the temporary folder, running the
// ffmpeg command only when the file is absent; returns an empty string when the spawn fails or
// ffmpeg does not exit with status 0.
std::string MakeTenMinuteFile(const std::string& extension) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("lumen-bench-10min" + extension)).string();
    // Any existing file of that name is reused as it is, so only the first run pays for the
    // encode.
    if (std::filesystem::exists(path)) return path;
    std::vector<std::string> args = {
        "ffmpeg", "-v",    "error", "-y",
        "-f",     "lavfi", "-i",    "sine=frequency=440:sample_rate=44100:duration=600",
        "-ac",    "2"};
    // Only MP3 gets an explicit encoder and bitrate; for ".flac" ffmpeg chooses the encoder from
    // the output file name.
    if (extension == ".mp3") args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", "192k"});
    args.push_back(path);
    std::vector<char*> argv;
    // argv points into the strings held by args, so args must stay alive until the spawn;
    // posix_spawnp needs the null-terminated array added next.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    // A kill by signal or a nonzero exit gives an empty path, which Decode turns into a skipped
    // benchmark.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? path : std::string();
}

// Counts frames read in blocks of 4096 until Read returns 0 or less; returns -1 when the source
// cannot be opened.
int64_t DecodeWithOurSource(const std::string& path) {
    int error = 0;
    auto source = lumen::audio::OpenFileSource(path, error);
    if (!source) return -1;
    // Room for 4096 interleaved frames, e.g. 8192 floats for a stereo file.
    std::vector<float> buffer(4096 * static_cast<size_t>(source->Format().channels));
    int64_t total = 0;
    for (int64_t n; (n = source->Read(buffer.data(), 4096)) > 0;) total += n;
    return total;
}

int64_t DecodeWithPlainFfmpeg(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    avcodec_open2(context, codec, nullptr);
    SwrContext* swr = nullptr;
    // Input and output share the layout and rate, so swresample only changes the sample format
    // (for example planar to packed float) and never resamples.
    swr_alloc_set_opts2(&swr, &context->ch_layout, AV_SAMPLE_FMT_FLT, context->sample_rate,
                        &context->ch_layout, context->sample_fmt, context->sample_rate, 0, nullptr);
    swr_init(swr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Every converted frame overwrites this buffer; only the counts returned by swr_convert are
    // kept.
    std::vector<float> out(8192 * static_cast<size_t>(context->ch_layout.nb_channels));
    int64_t total = 0;
    // Pulls every frame the decoder has ready after a send and adds the frames each conversion
    // returns to total.
    auto drain = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            uint8_t* planes[] = {reinterpret_cast<uint8_t*>(out.data())};
            total += swr_convert(swr, planes, 8192, const_cast<const uint8_t**>(frame->data),
                                 frame->nb_samples);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(context, packet) == 0) drain();
        av_packet_unref(packet);
    }
    // A null packet puts the decoder into draining mode, so the drain that follows collects the
    // frames it still holds.
    avcodec_send_packet(context, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return total;
}

// Shared body of the four registered cases: extension picks the file and ours picks the decode
// path. The file is made before the timing loop, so encoding is never timed, and each iteration
// decodes the whole file.
void Decode(benchmark::State& state, const std::string& extension, bool ours) {
    const std::string path = MakeTenMinuteFile(extension);
    if (path.empty()) {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        frames = ours ? DecodeWithOurSource(path) : DecodeWithPlainFfmpeg(path);
        benchmark::DoNotOptimize(frames);
    }
    // Reports the frame count of the last iteration, so both paths can be checked for the same
    // amount of output.
    state.counters["frames"] = static_cast<double>(frames);
}

BENCHMARK_CAPTURE(Decode, Mp3Ours, std::string(".mp3"), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, Mp3PlainFfmpeg, std::string(".mp3"), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, FlacOurs, std::string(".flac"), true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, FlacPlainFfmpeg, std::string(".flac"), false)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
