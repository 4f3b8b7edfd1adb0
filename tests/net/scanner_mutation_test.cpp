// The fuzz targets' checks over a fixed set of mutations of every web fixture, so the
// scanners are exercised on broken input in every build, with or without libFuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "net/web_test_env.h"
#include "scanner_driver.h"
#include "support/byte_mutator.h"

namespace lumen::fuzz {
namespace {

// Tokens the scanners look for, so mutations reach their edges.
constexpr std::string_view kTokens[] = {
    "<item",
    "</item>",
    "<channel",
    "</channel>",
    "<title>",
    "</title>",
    "<![CDATA[",
    "]]>",
    "&amp;",
    "&#x2019;",
    "&#",
    ";",
    "<enclosure",
    "url=\"",
    "url='",
    "<podcast:chapters",
    "<br",
    "</p>",
    "<outline",
    "/>",
    "</outline>",
    "type=\"audio\"",
    "xmlUrl=\"",
    "{",
    "}",
    "[",
    "]",
    "\"",
    "\\",
    ":",
    "\"hits\"",
    "\"stations\"",
    "\"results\"",
    "\"streams\"",
    "\"chapters\"",
    "\"startTime\"",
    "\"collectionName\"",
    "\"feedUrl\"",
    "[playlist]",
    "file1=",
    "#EXTINF:",
    "http",
    "\n",
    "\r",
    std::string_view("\0", 1),
    "\xC3",
};

using testing::Lcg;

// kTokens is handed to the shared mutator so that mutations splice in what the scanners look for.
std::string Mutate(std::string input, Lcg& random) {
    return testing::Mutate(std::move(input), kTokens, random);
}

// Both scanner groups see every input; there is no EXPECT here, so only the checks inside the
// runners, or a crash, can fail a test.
void RunAll(const std::string& input) {
    RunDirectoryScanners(input);
    RunFeedScanners(input);
}

TEST(ScannerMutationTest, FixturesTruncatedEverywhere) {
    for (const auto& entry : std::filesystem::directory_iterator(LUMEN_WEB_FIXTURE_DIR)) {
        const std::string content = testing::WebFixture(entry.path().filename().string());
        // Around 300 cut points per fixture: a 9000-byte fixture gives step 30 and cuts 0, 30, ...
        // 9000, each used as both a prefix and a suffix, so the whole and the empty text are
        // included.
        const std::size_t step = std::max<std::size_t>(1, content.size() / 300);
        for (std::size_t cut = 0; cut <= content.size(); cut += step) {
            RunAll(content.substr(0, cut));
            RunAll(content.substr(cut));
        }
    }
}

TEST(ScannerMutationTest, RandomisedEditsOfEveryFixture) {
    // A fixed seed makes the mutated inputs the same on each run.
    Lcg random(20240305);
    for (const auto& entry : std::filesystem::directory_iterator(LUMEN_WEB_FIXTURE_DIR)) {
        const std::string content = testing::WebFixture(entry.path().filename().string());
        for (int round = 0; round < 400; ++round) RunAll(Mutate(content, random));
    }
}

// Deep nesting, long unclosed runs, thousands of repeated tags, numbers and entities out of range,
// and lone lead bytes, to test depth and length limits.
TEST(ScannerMutationTest, PathologicalInputs) {
    const std::string cases[] = {
        std::string(100000, '{'),
        std::string(100000, '['),
        std::string(50000, '"'),
        [] {
            std::string s;
            for (int i = 0; i < 20000; ++i) s += "<outline ";
            return s + "/>";
        }(),
        [] {
            std::string s;
            for (int i = 0; i < 20000; ++i) s += "<item><title>t</title>";
            return s;
        }(),
        [] {
            std::string s = "<title>";
            // "&amp;amp;" decodes only once, and "&#99999999;" names a code point beyond the
            // Unicode range.
            for (int i = 0; i < 20000; ++i) s += "&amp;amp;&#x2019;&#99999999;";
            return s + "</title>";
        }(),
        [] {
            std::string s = "\"chapters\":[";
            // The title's value is an escaped quote with no closing quote, so every chapter string
            // runs on into the next, and 1e999 overflows a double.
            for (int i = 0; i < 20000; ++i) s += "{\"startTime\":1e999,\"title\":\"\\\"}";
            return s;
        }(),
        std::string("\"collectionName\"") + std::string(5000, '\xC3'),
    };
    for (const std::string& input : cases) RunAll(input);
}

}  // namespace
}  // namespace lumen::fuzz
