// The next start of a repeating event, on the local calendar of a zone with daylight saving.
#include "scheduler/next_start.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace lumen::scheduler {
namespace {

class NextStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TZ");
        old_tz_ = old != nullptr ? old : "";
        had_tz_ = old != nullptr;
        setenv("TZ", "Europe/Paris", 1);
        tzset();
    }
    void TearDown() override {
        if (had_tz_)
            setenv("TZ", old_tz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string old_tz_;
    bool had_tz_ = false;
};

// "YYYY-MM-DD HH:MM" local time ↔ seconds since 1970.
std::int64_t Local(const char* text) {
    std::tm tm{};
    if (std::sscanf(text, "%d-%d-%d %d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min) != 5)
        ADD_FAILURE() << text;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

std::string Shown(std::optional<std::int64_t> time) {
    if (!time) return "none";
    const std::time_t t = static_cast<std::time_t>(*time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local));
}

TEST_F(NextStartTest, OnePeriodAfterThePreviousStart) {
    struct Case {
        const char* from;
        int repeat;
        const char* next;
    };
    const Case cases[] = {
        {"2026-03-02 07:00", kDaily, "2026-03-03 07:00"},
        // 24 hours later: the spring change moves the local hour.
        {"2026-03-28 07:00", kDaily, "2026-03-29 08:00"},
        {"2026-03-02 07:00", kWeekly, "2026-03-09 07:00"},
        {"2026-03-06 07:00", kWeekdays, "2026-03-09 07:00"},  // Friday → Monday
        {"2026-03-02 07:00", kWeekdays, "2026-03-03 07:00"},  // Monday → Tuesday
        {"2026-03-08 07:00", kWeekends, "2026-03-14 07:00"},  // Sunday → next Saturday
        {"2026-03-07 07:00", kWeekends, "2026-03-08 07:00"},  // Saturday → Sunday
        {"2026-01-31 07:00", kMonthly, "2026-03-03 07:00"},   // no 31 February
        {"2028-01-31 07:00", kMonthly, "2028-03-02 07:00"},   // leap year
        {"2026-03-03 07:00", kMonthly, "2026-04-03 07:00"},   // keeps the day afterwards
        {"2026-12-15 21:30", kMonthly, "2027-01-15 21:30"},   // December → January
        {"2026-03-02 07:00", kOnce, "none"},
        {"2026-03-02 07:00", 9, "none"},  // unknown kind
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(FollowingStart(Local(c.from), c.repeat)), c.next)
            << c.from << " repeat " << c.repeat;
}

TEST_F(NextStartTest, AfterTheProgramWasOffTheNextStartIsTheFirstAfterNow) {
    struct Case {
        const char* from;
        int repeat;
        const char* now;
        const char* next;
    };
    const Case cases[] = {
        {"2026-03-02 07:00", kDaily, "2026-03-02 07:00", "2026-03-03 07:00"},
        {"2026-03-02 07:00", kDaily, "2026-03-05 12:00", "2026-03-06 07:00"},
        {"2026-03-02 07:00", kDaily, "2026-03-06 07:00", "2026-03-07 07:00"},  // not at now
        {"2026-03-06 07:00", kWeekdays, "2026-03-10 09:00", "2026-03-11 07:00"},
        // Whole weeks of seconds: after the spring change the local hour is one later.
        {"2026-03-02 07:00", kWeekly, "2026-04-01 00:00", "2026-04-06 08:00"},
        {"2026-01-31 07:00", kMonthly, "2026-05-10 00:00", "2026-06-03 07:00"},
        {"2026-03-02 07:00", kOnce, "2026-04-01 00:00", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(NextStartAfter(Local(c.from), c.repeat, Local(c.now))), c.next)
            << c.from << " repeat " << c.repeat << " now " << c.now;
}

}  // namespace
}  // namespace lumen::scheduler
