// The parser fuzz targets' checks over a fixed set of mutations of their seed files, so the
// parsers of local files meet broken input in every build, with or without libFuzzer; and the
// inputs that once crashed or hung the player, kept as regression cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "parser_driver.h"
#include "support/byte_mutator.h"
#include "support/temp_folder.h"

namespace lumen::fuzz {
namespace {

constexpr std::string_view kTokens[] = {
    "[",
    "]",
    "=",
    "\n",
    "\r\n",
    "[playlist]",
    "File1=",
    "#",
    "http://",
    "\\",
    "/",
    "MThd",
    "MTrk",
    "RIFF",
    "RMID",
    "data",
    "\xFF\x51\x03",
    "\xFF\xFB",
    "Xing",
    "Info",
    "LAME",
    "ID3",
    "TIT2",
    "CHAP",
    "COMM",
    "TAG",
    "fLaC",
    "OggS",
    "APETAGEX",
    "LIST",
    "INFO",
    "icy-",
    ": ",
    "StreamTitle='",
    "';",
    "\xFF\xFE",
    "\xFE\xFF",
    "\xEF\xBB\xBF",
    std::string_view("\0", 1),
    "\xFF\xFF\xFF\xF8",
    "\x7F\xFF\xFF\xFF",
    "\xC3",
};

using testing::Lcg;

std::string Mutate(std::string input, Lcg& random) {
    return testing::Mutate(std::move(input), kTokens, random);
}

struct Parser {
    const char* name;
    const char* seeds;  // folder of tests/fixtures/parsers
    std::function<void(std::string_view)> run;
};

void PrintTo(const Parser& parser, std::ostream* out) {
    *out << parser.name;
}

const Parser kParsers[] = {
    {"ini_pls", "ini", RunIniAndPls},
    {"m3u", "m3u", RunM3u},
    {"midi", "midi", RunMidi},
    {"mp3_info", "mp3", RunMp3Info},
    {"id3", "id3", RunId3},
    {"icy_headers", "icy", RunIcyHeaders},
    {"tag_reader", "tags", RunTagReader},
};

class ParserMutationTest : public ::testing::TestWithParam<Parser> {
protected:
    std::vector<std::string> Seeds() const {
        std::vector<std::string> seeds;
        const auto folder = std::filesystem::path(LUMEN_PARSER_SEED_DIR) / GetParam().seeds;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            seeds.push_back(lumen::testing::ReadFile(entry.path()));
        std::sort(seeds.begin(), seeds.end());
        return seeds;
    }
};

TEST_P(ParserMutationTest, SeedsCutEverywhere) {
    for (const std::string& seed : Seeds()) {
        ASSERT_FALSE(seed.empty());
        for (std::size_t cut = 0; cut <= seed.size(); ++cut) {
            GetParam().run(seed.substr(0, cut));
            GetParam().run(seed.substr(cut));
        }
    }
}

TEST_P(ParserMutationTest, RandomisedEditsOfEverySeed) {
    Lcg random(20261214);
    for (const std::string& seed : Seeds())
        for (int round = 0; round < 3000; ++round) GetParam().run(Mutate(seed, random));
}

// Inputs that once crashed or hung the player, and a few built to be large.
TEST_P(ParserMutationTest, RegressionAndPathologicalInputs) {
    const std::string cases[] = {
        // A 36-byte RIFF MIDI file whose chunk size wrapped the walk back onto itself.
        std::string("RIFF\x1C\x00\x00\x00RMIDLIST\xF8\xFF\xFF\xFF", 20) + std::string(16, '\0'),
        // A tempo of 0 (a NaN cast to an integer).
        std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x00\x0B"
                    "\x00\xFF\x51\x03\x00\x00\x00\x00\xFF\x2F\x00",
                    33),
        std::string("folder\0junk\n", 12),
        std::string("[playlist]\nFile1=a\0b\n", 21),
        "\xFF\xFE[\x00",
        std::string(100000, '['),
        std::string(100000, '\n'),
        [] {
            std::string s = "[Playlist]\n";
            for (int i = 0; i < 20000; ++i) s += "Track" + std::to_string(i) + "=x\n";
            return s;
        }(),
        std::string("ID3\x04\x00\x40\x7F\x7F\x7F\x7F", 10) + std::string(1000, '\xFF'),
        std::string("fLaC\x04\xFF\xFF\xFF", 8) + std::string(64, '\xFF'),
    };
    for (const std::string& input : cases) GetParam().run(input);
}

INSTANTIATE_TEST_SUITE_P(Parsers, ParserMutationTest, ::testing::ValuesIn(kParsers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumen::fuzz
