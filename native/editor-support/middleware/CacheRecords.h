#pragma once

// The records of baked animations, shared by the frame caches of both skeletal formats: per animation its frames,
// per frame the bones' world matrices, the finished vertices and indices, runs of vertices of one colour and runs
// of triangles of one texture and blend mode. A format whose vertices carry one colour leaves the dark one unset.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "editor-support/middleware/IOBuffer.h"
#include "editor-support/middleware/MiddlewareTypes.h"
#include "editor-support/middleware/Texture2D.h"
#include "math/Mat4.h"

namespace qz::middleware {

// A bone's world transform: identity but for a, c, b, d at 0, 1, 4, 5 and the world position at 12, 13.
struct BoneRecord {
    Mat4 globalTransformMatrix;
};

// A run of vertices with one light and one dark colour, ending at `endOffset` words into the frame's vertices.
struct ColorRecord {
    ColorB light;
    ColorB dark;
    int32_t endOffset{0};
};

// A run of triangles with one texture and blend mode; its indices count from its own first vertex.
struct SegmentRecord {
    int32_t indexCount{0};
    int32_t vertexFloatCount{0};
    int32_t blendMode{0};
    IntrusivePtr<Texture2D> texture;
};

struct FrameRecord {
    std::vector<std::unique_ptr<BoneRecord>> bones;
    std::vector<std::unique_ptr<ColorRecord>> colors;
    std::vector<std::unique_ptr<SegmentRecord>> segments;
    IOBuffer ib;
    IOBuffer vb;
};

constexpr float kCacheFrameTime = 1.0F / 60.0F;
constexpr float kCacheMaxTime = 120.0F;

// One animation's baked frames; frame i shows the pose after i + 1 steps of the frame time. The cache that bakes
// it appends frames, counts the time and marks it complete; players only read it.
class AnimationData {
public:
    explicit AnimationData(std::string name) : _animationName(std::move(name)) {}

    // Whether frame `toFrameIndex` (-1: the end) still has to be baked: not once complete or past the maximum time.
    bool needUpdate(int toFrameIndex) const {
        if (_isComplete || _totalTime > kCacheMaxTime) return false;
        return toFrameIndex == -1 || _frames.size() < static_cast<std::size_t>(toFrameIndex) + 1;
    }
    void reset() {
        _frames.clear();
        _isComplete = false;
        _totalTime = 0;
    }

    std::size_t getFrameCount() const { return _frames.size(); }
    FrameRecord *getFrameData(std::size_t index) const { return index < _frames.size() ? _frames[index].get() : nullptr; }
    const std::string &getName() const { return _animationName; }
    bool isComplete() const { return _isComplete; }
    float getTotalTime() const { return _totalTime; }

    // The baking side.
    FrameRecord &appendFrame() { return *_frames.emplace_back(std::make_unique<FrameRecord>()); }
    void addTime(float seconds) { _totalTime += seconds; }
    void setComplete() { _isComplete = true; }

private:
    std::string _animationName;
    bool _isComplete{false};
    float _totalTime{0};
    std::vector<std::unique_ptr<FrameRecord>> _frames;
};

// Where a player of baked frames stands in its animation: the frame shown, the clock of the round, the rounds played
// and the rounds to play (0 or less: for ever).
struct CachePlayhead {
    int curFrameIndex{-1};
    float accTime{0};
    int playCount{0};
    int playTimes{0};
    bool animationComplete{true};

    // From the first frame, for `times` rounds.
    void start(int times) {
        playTimes = times;
        curFrameIndex = 0;
        accTime = 0;
        playCount = 0;
        animationComplete = false;
    }
    // No time has passed in the first round yet: when a player tells that the animation starts.
    bool atStart() const { return static_cast<double>(accTime) <= 0.00001 && playCount == 0; }
    // The frame of `data` a player shows now: none without data or before the first frame.
    FrameRecord *shownFrame(const AnimationData *data) const {
        if (data == nullptr || curFrameIndex < 0) return nullptr;
        return data->getFrameData(static_cast<std::size_t>(curFrameIndex));
    }
    // Moves the clock on by `dt` and answers the frame it reached, baked first by `bake(frame)` while the data is not
    // complete. At or past the last frame of complete data a round ends (`*roundEnded`): after the last round the
    // last frame stays and the animation is complete, else the next round starts from the first frame. The player
    // tells its listeners of an ended round, then shows the frame.
    template <typename Bake>
    int advance(float dt, const AnimationData &data, const Bake &bake, bool *roundEnded) {
        accTime += dt;
        int frameIndex = static_cast<int>(std::floor(accTime / kCacheFrameTime));
        if (!data.isComplete()) bake(frameIndex);
        const int last = static_cast<int>(data.getFrameCount()) - 1;
        *roundEnded = data.isComplete() && frameIndex >= last;
        if (!*roundEnded) return frameIndex;
        ++playCount;
        accTime = 0;
        if (playTimes > 0 && playCount >= playTimes) {
            playCount = 0;
            animationComplete = true;
            return last;
        }
        return 0;
    }
};

// A cache's baked animations by name.
class AnimationDataSet {
public:
    AnimationData *find(const std::string &name) const {
        auto found = _byName.find(name);
        return found == _byName.end() ? nullptr : found->second.get();
    }
    // The named animation's data where frames up to `toFrameIndex` (-1: the end) are still to bake, else null.
    AnimationData *toBake(const std::string &name, int toFrameIndex) const {
        AnimationData *data = find(name);
        return data != nullptr && data->needUpdate(toFrameIndex) ? data : nullptr;
    }
    // Bakes the named animation's frames up to `toFrameIndex` (-1: to its end). One animation is baked at a time:
    // the one baked last is finished first when another is asked for. `start(name, data)` readies the player for
    // the animation (false: nothing can be baked), `step(data)` bakes one more frame.
    template <typename Start, typename Step>
    void bake(const std::string &name, int toFrameIndex, const Start &start, const Step &step) {
        AnimationData *data = toBake(name, toFrameIndex);
        if (data == nullptr) return;
        if (_baking != name) {
            bake(_baking, -1, start, step);
            _baking = name;
        }
        if (!start(name, *data)) return;
        do {
            step(*data);
        } while (data->needUpdate(toFrameIndex));
    }
    // The animation baked last.
    const std::string &baking() const { return _baking; }
    // The named animation's data, made empty on first request.
    AnimationData *add(const std::string &name) {
        std::unique_ptr<AnimationData> &data = _byName[name];
        if (!data) data = std::make_unique<AnimationData>(name);
        return data.get();
    }
    void reset(const std::string &name) {
        if (AnimationData *data = find(name)) data->reset();
    }
    void resetAll() {
        for (auto &[name, data] : _byName) data->reset();
    }
    void clear() { _byName.clear(); }

private:
    std::map<std::string, std::unique_ptr<AnimationData>> _byName;
    std::string _baking;
};

} // namespace qz::middleware
