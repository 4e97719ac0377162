/*
 * Runs timers grouped by target pointer, then the posted functions, all from update(). Each target
 * has an entry that holds one reference on each of its timers and a cursor that removals keep in
 * step with the walk. Callbacks may schedule and unschedule: an entry being walked is only marked
 * as emptied and removed afterwards, and a running timer that gets removed is kept alive until its
 * update ends. Timer state has no lock, so it belongs to the updating thread; mutexes guard only
 * the posted functions and the engine scheduler provider. A separate list collects references to
 * be dropped together later.
 */
#include "base/Scheduler.h"

#include <algorithm>
#include <iterator>

#include "base/Log.h"
#include "base/MonotonicClock.h"

namespace qz {

void TimerTargetCallback::trigger(float seconds) {
    if (callback) callback(seconds);
}

void TimerTargetCallback::cancel() {
    if (scheduler != nullptr) scheduler->cancelTimer(this);
}

Scheduler::Scheduler() : _clock(&monotonicNanoseconds) {
    _postedFunctions.reserve(30);
}

Scheduler::~Scheduler() {
    // Done while the members still exist, because callbacks released here may call back into the
    // scheduler.
    unscheduleAll();
}

void Scheduler::setClock(Clock clock) {
    // An empty clock restores the monotonic one, so runPostedFunctions can call _clock without
    // testing it.
    _clock = clock ? std::move(clock) : Clock(&monotonicNanoseconds);
}

Scheduler::TargetEntry *Scheduler::findEntry(void *target) const {
    auto it = _timersByTarget.find(target);
    return it == _timersByTarget.end() ? nullptr : it->second.get();
}

void Scheduler::schedule(const TimerTargetCallback::Callback &callback, void *target, float interval, bool paused,
                         const std::string &key) {
    schedule(callback, target, interval, Timer::REPEAT_FOREVER, 0.0F, paused, key);
}

// Keys are unique within a target. Scheduling a key that is present changes only its interval; the
// new callback, repeat, delay and paused values are ignored, and the elapsed time carries on.
void Scheduler::schedule(const TimerTargetCallback::Callback &callback, void *target, float interval, uint32_t repeat,
                         float delay, bool paused, const std::string &key) {
    TargetEntry *entry = findEntry(target);
    if (entry == nullptr) {
        auto created = std::make_unique<TargetEntry>();
        created->target = target;
        // Pausing belongs to the target, so the argument counts only when the entry is created;
        // later timers follow the entry's current state.
        created->paused = paused;
        entry = created.get();
        _timersByTarget.emplace(target, std::move(created));
    }

    if (entry->timers.empty()) {
        if (entry->timers.capacity() < 10) entry->timers.reserve(10);
    } else {
        for (Timer *timer : entry->timers) {
            auto *keyed = static_cast<TimerTargetCallback *>(timer);
            if (keyed->key == key) {
                QZ_LOGD("QZScheduler#scheduleSelector. Selector already scheduled. Updating interval from: %.4f to %.4f",
                        static_cast<double>(keyed->interval), static_cast<double>(interval));
                keyed->interval = interval;
                return;
            }
        }
    }

    auto *timer = new TimerTargetCallback();
    timer->addRef(); // the entry's reference
    timer->scheduler = this;
    timer->target = target;
    timer->callback = callback;
    timer->key = key;
    // Marks a timer that has not started; updateTimer compares with exactly this value.
    timer->elapsed = -1.0F;
    timer->interval = interval;
    timer->delay = delay;
    timer->delayPending = delay > 0.0F;
    timer->repeat = repeat;
    timer->repeatsForever = repeat == Timer::REPEAT_FOREVER;
    timer->fireCount = 0;
    entry->timers.push_back(timer);
}

// May destroy the entry, so callers must not touch it afterwards unless it is the one being
// updated.
void Scheduler::removeTimerAt(TargetEntry &entry, size_t index) {
    Timer *timer = entry.timers[index];
    if (timer == entry.runningTimer && !entry.runningTimerRetained) {
        // Its callback may still be running; keep it alive until the update is done with it.
        timer->addRef();
        // Also tells updateTimer to stop firing this timer; update() drops the extra reference.
        entry.runningTimerRetained = true;
    }
    entry.timers.erase(entry.timers.begin() + static_cast<std::ptrdiff_t>(index));
    // Steps back so that the walk's increment lands on the timer that moved up. With A, B, C and
    // the cursor at 1, removing B leaves A, C and the cursor at 0; the next step reaches C at 1.
    if (entry.cursor >= static_cast<int32_t>(index)) --entry.cursor;
    if (entry.timers.empty()) {
        if (&entry == _currentEntry) {
            // update() still holds a pointer to this entry, so its removal is left to the end of
            // that target's turn.
            _currentEntryEmptied = true;
        } else {
            removeEntry(entry.target);
        }
    }
    // Dropped last: the timer's destructor releases its callback, whose captures may call back into us.
    timer->release();
}

void Scheduler::unschedule(const std::string &key, void *target) {
    if (target == nullptr || key.empty()) return;
    TargetEntry *entry = findEntry(target);
    if (entry == nullptr) return;
    for (size_t i = 0; i < entry->timers.size(); ++i) {
        if (static_cast<TimerTargetCallback *>(entry->timers[i])->key == key) {
            removeTimerAt(*entry, i);
            return;
        }
    }
}

// Does nothing for a timer already removed, so a timer that ends after its callback unscheduled it
// is not released twice.
void Scheduler::cancelTimer(TimerTargetCallback *timer) {
    // By identity rather than by key: a timer scheduled with an empty key must still be able to end itself.
    TargetEntry *entry = findEntry(timer->target);
    if (entry == nullptr) return;
    auto it = std::find(entry->timers.begin(), entry->timers.end(), timer);
    if (it != entry->timers.end()) removeTimerAt(*entry, static_cast<size_t>(it - entry->timers.begin()));
}

bool Scheduler::isScheduled(const std::string &key, void *target) const {
    TargetEntry *entry = findEntry(target);
    if (entry == nullptr) return false;
    return std::any_of(entry->timers.begin(), entry->timers.end(),
                       [&](Timer *timer) { return static_cast<TimerTargetCallback *>(timer)->key == key; });
}

void Scheduler::removeAllTimersOf(TargetEntry &entry) {
    if (entry.runningTimer != nullptr && !entry.runningTimerRetained &&
        std::find(entry.timers.begin(), entry.timers.end(), entry.runningTimer) != entry.timers.end()) {
        entry.runningTimer->addRef();
        entry.runningTimerRetained = true;
    }
    std::vector<Timer *> timers;
    // Taken out before any release, so a destructor that calls back finds the entry empty or gone.
    timers.swap(entry.timers);
    if (&entry == _currentEntry) {
        _currentEntryEmptied = true;
    } else {
        removeEntry(entry.target);
    }
    for (Timer *timer : timers) timer->release();
}

void Scheduler::removeEntry(void *target) {
    auto it = _timersByTarget.find(target);
    if (it == _timersByTarget.end()) return;
    std::unique_ptr<TargetEntry> entry = std::move(it->second);
    _timersByTarget.erase(it);
    for (Timer *timer : entry->timers) timer->release();
}

void Scheduler::unscheduleAllForTarget(void *target) {
    if (target == nullptr) return;
    if (TargetEntry *entry = findEntry(target)) removeAllTimersOf(*entry);
}

// Works from a copy of the targets and looks each up again, because releasing one target's
// callbacks may remove others. Posted functions stay queued.
void Scheduler::unscheduleAll() {
    std::vector<void *> targets;
    targets.reserve(_timersByTarget.size());
    for (const auto &item : _timersByTarget) targets.push_back(item.first);
    for (void *target : targets) {
        if (TargetEntry *entry = findEntry(target)) removeAllTimersOf(*entry);
    }
}

// No effect on a target without timers. While paused, timers gather no elapsed time, so nothing is
// caught up after resuming.
void Scheduler::pauseTarget(void *target) {
    if (TargetEntry *entry = findEntry(target)) entry->paused = true;
}

void Scheduler::resumeTarget(void *target) {
    if (TargetEntry *entry = findEntry(target)) entry->paused = false;
}

bool Scheduler::isTargetPaused(void *target) const {
    TargetEntry *entry = findEntry(target);
    return entry != nullptr && entry->paused;
}

void Scheduler::updateTimer(TargetEntry &entry, Timer *timer, float dt) {
    if (timer->elapsed == -1.0F) {
        // The first update only starts the timer.
        timer->elapsed = 0.0F;
        timer->fireCount = 0;
        // The dt of this first update is not counted.
        return;
    }
    // A callback that removed this timer (or all of its target's) ends the catch-up firings at once.
    auto stopped = [&] { return entry.runningTimerRetained || _currentEntryEmptied; };
    // The count must exceed repeat, so repeat 0 fires once and repeat 2 fires three times, the
    // delayed firing included.
    auto finished = [&] { return !timer->repeatsForever && timer->fireCount > timer->repeat; };

    timer->elapsed += dt;
    if (timer->delayPending) {
        if (timer->delay > timer->elapsed) return;
        timer->trigger(timer->delay);
        // Time beyond the delay counts towards the first interval: with delay 2 and elapsed 2.25,
        // 0.25 is carried over.
        timer->elapsed -= timer->delay;
        ++timer->fireCount;
        timer->delayPending = false;
        if (finished()) {
            timer->cancel();
            return;
        }
        if (stopped()) return;
    }

    // An interval of zero or less takes all the elapsed time as one step and so fires once here.
    // With interval 0.5 and elapsed 1.25 the loop below fires twice, passing 0.5 each time, and
    // keeps 0.25.
    const float step = timer->interval > 0.0F ? timer->interval : timer->elapsed;
    if (timer->elapsed < step) return;
    while (true) {
        timer->trigger(step);
        timer->elapsed -= step;
        ++timer->fireCount;
        if (finished()) {
            timer->cancel();
            return;
        }
        if (timer->elapsed <= 0.0F || timer->elapsed < step || stopped()) return;
    }
}

void Scheduler::update(float dt) {
    // Callbacks may add or remove whole targets, so walk a snapshot of the targets present now and look each up
    // again: one removed meanwhile is skipped, one added meanwhile waits for the next update.
    std::vector<void *> targets;
    targets.reserve(_timersByTarget.size());
    for (const auto &item : _timersByTarget) targets.push_back(item.first);

    for (void *target : targets) {
        TargetEntry *entry = findEntry(target);
        if (entry == nullptr) continue;
        _currentEntry = entry;
        _currentEntryEmptied = false;
        if (!entry->paused) {
            // The size is read again on each round, so a timer that a callback adds to this target
            // can be reached in the same pass, which only starts it.
            for (entry->cursor = 0; entry->cursor < static_cast<int32_t>(entry->timers.size()); ++entry->cursor) {
                Timer *timer = entry->timers[static_cast<size_t>(entry->cursor)];
                entry->runningTimer = timer;
                entry->runningTimerRetained = false;
                updateTimer(*entry, timer, dt);
                const bool retained = entry->runningTimerRetained;
                entry->runningTimer = nullptr;
                entry->runningTimerRetained = false;
                // Released after the running state is cleared, since this may destroy the timer
                // and its callback's captures.
                if (retained) timer->release();
            }
        }
        _currentEntry = nullptr;
        // A callback may have removed all timers and then scheduled a new one on the same target;
        // the entry is kept in that case.
        if (_currentEntryEmptied && entry->timers.empty()) removeEntry(target);
        _currentEntryEmptied = false;
    }
    _currentEntry = nullptr;
    // Comes after the timers, so a function posted by a timer callback can run in this same
    // update.
    runPostedFunctions();
}

void Scheduler::postToEngineThread(const Function &function) {
    if (!function) return;
    std::lock_guard<std::mutex> lock(_postedMutex);
    _postedFunctions.push_back(function);
}

// Runs the batch without holding the lock, so a function may post others; those wait for the next
// drain. The budget is tested before each function, and one that has begun is not cut short.
void Scheduler::runPostedFunctions() {
    const int64_t start = _clock();
    std::vector<Function> batch;
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        if (_postedFunctions.empty()) return;
        batch.swap(_postedFunctions);
    }
    size_t ran = 0;
    while (ran < batch.size()) {
        if (_clock() - start >= POSTED_FUNCTIONS_BUDGET_NS) break;
        batch[ran]();
        ++ran;
    }
    if (ran < batch.size()) {
        // Ahead of whatever was posted while this drain ran.
        std::lock_guard<std::mutex> lock(_postedMutex);
        // If A, B and C were queued and A posted D before the budget ran out, the queue becomes B,
        // C, D.
        _postedFunctions.insert(_postedFunctions.begin(), std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(ran)),
                                std::make_move_iterator(batch.end()));
    }
}

void Scheduler::removeAllPostedFunctions() {
    std::vector<Function> dropped;
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        dropped.swap(_postedFunctions);
    }
    // Destroyed outside the lock: a function's captures may post again when they die.
}

// Functions in a batch being run are not counted.
size_t Scheduler::getPostedFunctionCount() const {
    std::lock_guard<std::mutex> lock(_postedMutex);
    return _postedFunctions.size();
}

namespace {

std::vector<RefCounted *> &pendingReleases() {
    static std::vector<RefCounted *> list;
    return list;
}

std::mutex &providerMutex() {
    static std::mutex mutex;
    return mutex;
}

EngineSchedulerProvider &provider() {
    static EngineSchedulerProvider current;
    return current;
}

} // namespace

// The list takes no reference of its own: each entry stands for one that releaseAll drops, so an
// object added twice is released twice. There is no lock, so all calls belong on one thread.
void PendingReleaseList::add(RefCounted *object) {
    if (object != nullptr) pendingReleases().push_back(object);
}

void PendingReleaseList::releaseAll() {
    // Moved out first: a dropped object's destructor may add others to the list.
    std::vector<RefCounted *> objects;
    objects.swap(pendingReleases());
    for (RefCounted *object : objects) object->release();
    objects.clear();
    // Swapped only when nothing was added meanwhile; otherwise the new entries would be lost with
    // the local vector.
    if (pendingReleases().empty()) pendingReleases().swap(objects); // keep the storage for the next frame
}

size_t PendingReleaseList::size() {
    return pendingReleases().size();
}

void setEngineSchedulerProvider(EngineSchedulerProvider newProvider) {
    std::lock_guard<std::mutex> lock(providerMutex());
    provider() = std::move(newProvider);
}

std::shared_ptr<Scheduler> getEngineScheduler() {
    EngineSchedulerProvider current;
    {
        std::lock_guard<std::mutex> lock(providerMutex());
        current = provider();
    }
    // Called outside the lock, so a provider may itself replace the provider without deadlock. The
    // result is null when none is set.
    return current ? current() : nullptr;
}

} // namespace qz
