#pragma once

#include <vector>

#include "editor-support/dragonbones/animation/IAnimatable.h"

namespace dragonBones {

// Advances a list of animatable objects (armatures, or other clocks) by the same scaled time.
class WorldClock : public IAnimatable {
public:
    // One process-wide clock for callers that keep none of their own.
    static WorldClock* getStaticClock();

    float time = 0.0f;
    float timeScale = 1.0f;

    explicit WorldClock(float timeValue = 0.0f) : time(timeValue) {}
    ~WorldClock() override;

    // A negative passed time measures the time since the previous call on the steady clock.
    void advanceTime(float passedTime) override;
    void render() override;
    bool contains(const IAnimatable* value) const;
    // Adds the object once and makes this its clock.
    void add(IAnimatable* value);
    // Empties the object's entry (the list is compacted on the next advance) and leaves it without a clock.
    void remove(IAnimatable* value);
    void clear();

    WorldClock* getClock() const override { return _clock; }
    void setClock(WorldClock* value) override;
    // Moves `animatable`, whose clock is held in `clock`, over to `value`, and answers whether anything changed.
    // The held clock is set before the old clock lets go and the new one takes it, so that their calls back to
    // the animatable's setClock find nothing to do.
    static bool switchClock(IAnimatable* animatable, WorldClock*& clock, WorldClock* value);
    const std::vector<IAnimatable*>& getAnimatables() const { return _animatebles; }

private:
    std::vector<IAnimatable*> _animatebles;
    WorldClock* _clock = nullptr;
    double _systemTime = -1.0;
};

}  // namespace dragonBones
