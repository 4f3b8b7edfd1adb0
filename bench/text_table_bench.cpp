// Building the text table at start and looking texts up (done for every announcement).
#include <benchmark/benchmark.h>

#include "base/text_table.h"

static void BuildTables(benchmark::State& state) {
    for (auto _ : state) lumen::text::BuildTextTables();
}
BENCHMARK(BuildTables);

static void LookUpFrench(benchmark::State& state) {
    lumen::text::BuildTextTables();
    lumen::text::SetLanguage("fr");
    for (auto _ : state) benchmark::DoNotOptimize(lumen::text::LookUpText("Play/Pause\tSpace"));
}
BENCHMARK(LookUpFrench);

static void LookUpMissing(benchmark::State& state) {
    lumen::text::BuildTextTables();
    for (auto _ : state)
        benchmark::DoNotOptimize(lumen::text::LookUpText("/music/some file name.flac"));
}
BENCHMARK(LookUpMissing);
