// An exception thrown again and again at one place: written whole once, then counted and summarised at most once a
// second of the engine clock, each place on its own.
#include <gtest/gtest.h>

#include <cstdint>

#include "application/ExceptionRepeats.h"

namespace {

using qz::ExceptionRepeats;
using Verdict = ExceptionRepeats::Verdict;
constexpr int64_t kFrame = 16666667; // a sixtieth of a second
constexpr int64_t kSecond = 1000000000;

TEST(ExceptionRepeats, AThrowEveryFrameIsReportedOnceThenSummarisedOnceASecond) {
    ExceptionRepeats repeats;
    uint64_t reports = 0;
    uint64_t summaries = 0;
    uint64_t summarised = 0;
    // 3 s of frames, starting at an arbitrary clock reading.
    const int64_t start = 5 * kSecond;
    const int frames = 180;
    for (int i = 0; i < frames; ++i) {
        uint64_t count = 0;
        switch (repeats.note("main.js:6:5\nError: boom", start + i * kFrame, &count)) {
            case Verdict::Report: ++reports; break;
            case Verdict::Summarise:
                ++summaries;
                summarised += count;
                break;
            case Verdict::Count: break;
        }
    }
    EXPECT_EQ(reports, 1U);
    // Summaries at the first frames at least 1 s after the report (frame 60) and after that (120); frame 180 would
    // be the next, one past the run.
    EXPECT_EQ(summaries, 2U);
    EXPECT_EQ(summarised, 120U); // frames 1 to 120, each counted once
}

TEST(ExceptionRepeats, PlacesAreCountedApartAndAClearStartsAfresh) {
    ExceptionRepeats repeats;
    uint64_t count = 0;
    EXPECT_EQ(repeats.note("a.js:1:1\nError: x", 0, &count), Verdict::Report);
    EXPECT_EQ(repeats.note("a.js:2:1\nError: x", 0, &count), Verdict::Report);
    EXPECT_EQ(repeats.note("a.js:1:1\nError: y", 0, &count), Verdict::Report);
    EXPECT_EQ(repeats.note("a.js:1:1\nError: x", kSecond - 1, &count), Verdict::Count);
    EXPECT_EQ(repeats.note("a.js:1:1\nError: x", kSecond, &count), Verdict::Summarise);
    EXPECT_EQ(count, 2U);
    // Quiet for a while, then once more: a summary of that one repeat.
    EXPECT_EQ(repeats.note("a.js:1:1\nError: x", 10 * kSecond, &count), Verdict::Summarise);
    EXPECT_EQ(count, 1U);
    repeats.clear();
    EXPECT_EQ(repeats.note("a.js:1:1\nError: x", 10 * kSecond, &count), Verdict::Report);
}

} // namespace
