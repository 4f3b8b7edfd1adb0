// Seeded byte mutations for the parser mutation tests: the same seed gives the same inputs on
// every machine, so a failure names a reproducible case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumen::testing {

class Lcg {
public:
    explicit Lcg(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return state_ >> 33;
    }
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }

private:
    std::uint64_t state_;
};

// One to four edits: flip a byte, insert one of `tokens`, delete a run, repeat a run, or cut.
inline std::string Mutate(std::string input, std::span<const std::string_view> tokens,
                          Lcg& random) {
    const int edits = 1 + static_cast<int>(random.Below(4));
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = random.Below(input.size() + 1);
        switch (random.Below(5)) {
            case 0:  // flip a byte
                if (!input.empty())
                    input[random.Below(input.size())] = static_cast<char>(random.Next());
                break;
            case 1:  // insert a token
                input.insert(at, std::string(tokens[random.Below(tokens.size())]));
                break;
            case 2:  // delete a run
                input.erase(at, random.Below(64));
                break;
            case 3:  // repeat a run
                input.insert(at, input.substr(random.Below(input.size() + 1), random.Below(200)));
                break;
            default:  // cut
                input.resize(at);
        }
    }
    return input;
}

}  // namespace lumen::testing
