#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace qz {

// Keeps an exception thrown again and again at one place (a game that throws in every frame) from writing one
// full report per frame: the first report of a place is written whole, later ones are counted, and at most one
// summary a second tells how many there were. Times are the engine clock's nanoseconds.
class ExceptionRepeats {
public:
    enum class Verdict {
        Report,    // first seen: write the whole report
        Summarise, // a second or more since the last line about it: write a summary of `repeats`
        Count,     // counted, nothing to write
    };
    static constexpr int64_t SUMMARY_INTERVAL_NANOSECONDS = 1000000000;

    // `place` tells the exceptions apart (location and message). `repeats` receives the repeats a summary covers.
    Verdict note(const std::string &place, int64_t nowNanoseconds, uint64_t *repeats);
    // Forgets every place (a restarted script context throws anew).
    void clear() { _places.clear(); }

private:
    struct Place {
        int64_t lastLine{0};
        uint64_t repeats{0};
    };
    std::unordered_map<std::string, Place> _places;
};

} // namespace qz
