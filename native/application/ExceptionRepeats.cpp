/*
 * Decides whether an exception is reported, counted or summarised, from a per-place time and
 * count.
 */
#include "application/ExceptionRepeats.h"

namespace qz {

ExceptionRepeats::Verdict ExceptionRepeats::note(const std::string &place, int64_t nowNanoseconds, uint64_t *repeats) {
    auto [it, first] = _places.try_emplace(place);
    Place &entry = it->second;
    if (first) {
        entry.lastLine = nowNanoseconds;
        return Verdict::Report;
    }
    ++entry.repeats;
    // Repeats at 0.4 s and 0.8 s are counted; one at 1.2 s summarises 3.
    if (nowNanoseconds - entry.lastLine < SUMMARY_INTERVAL_NANOSECONDS) return Verdict::Count;
    if (repeats) *repeats = entry.repeats;
    entry.repeats = 0;
    entry.lastLine = nowNanoseconds;
    return Verdict::Summarise;
}

} // namespace qz
