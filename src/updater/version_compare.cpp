#include "updater/version_compare.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace lumen::updater {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The numbers of a version, each as its digits without leading zeros ("" is zero), so that a
// number too long for any integer type still compares by value.
std::vector<std::string_view> VersionNumbers(std::string_view text) {
    std::vector<std::string_view> numbers;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == 'v' || text[at] == 'V')) ++at;
    while (true) {
        const std::size_t start = at;
        while (at < text.size() && IsDigit(text[at])) ++at;
        if (at == start) break;  // a part without digits ends the list without it
        std::string_view number = text.substr(start, at - start);
        number.remove_prefix(std::min(number.find_first_not_of('0'), number.size()));
        numbers.push_back(number);
        if (at >= text.size() || text[at] != '.') break;
        ++at;
    }
    return numbers;
}

int CompareNumbers(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

}  // namespace

bool IsNewerVersion(std::string_view a, std::string_view b) {
    const std::vector<std::string_view> left = VersionNumbers(a);
    const std::vector<std::string_view> right = VersionNumbers(b);
    const std::size_t count = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view x = i < left.size() ? left[i] : std::string_view();
        const std::string_view y = i < right.size() ? right[i] : std::string_view();
        const int order = CompareNumbers(x, y);
        if (order != 0) return order > 0;
    }
    return false;
}

}  // namespace lumen::updater
