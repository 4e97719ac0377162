// Inputs made to hurt the skeleton readers: nesting deep enough to exhaust the stack of a recursive parse, bones
// found by name among duplicates and missing names, and angles no wrap into one turn can hold.

#include "BinaryWriter.h"
#include "SpineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace spine;
using namespace spinetest;

namespace {

// Far deeper than any stack holds frames for: a reader that recursed once per level would crash on it.
constexpr std::size_t kCrashingDepth = 175000;

// A skeleton of one bone whose root object also holds `arrays` nested arrays.
std::string nesting(std::size_t arrays) {
    return R"({"bones": [{"name": "root"}], "deep": )" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

std::string errorOf(SkeletonJson &reader) { return reader.getError().buffer() ? reader.getError().buffer() : ""; }

TEST(SpineHostileInput, JsonNestedPastTheLimitIsRefusedWithOneLine) {
    AtlasAttachmentLoader loader(nullptr);
    SkeletonJson reader(&loader, false);
    const std::string crashing(kCrashingDepth, '[');
    EXPECT_EQ(reader.readSkeletonData(crashing.c_str()), nullptr);
    EXPECT_EQ(errorOf(reader), "Invalid skeleton JSON: JSON nested deeper than 512 levels");
    // The root object and 512 arrays are one level past the limit, 511 arrays exactly at it.
    EXPECT_EQ(reader.readSkeletonData(nesting(512).c_str()), nullptr);
    EXPECT_NE(errorOf(reader).find("nested deeper than 512 levels"), std::string::npos) << errorOf(reader);
    SkeletonData *data = reader.readSkeletonData(nesting(511).c_str());
    ASSERT_NE(data, nullptr) << errorOf(reader);
    EXPECT_EQ(data->getBones().size(), 1u);
    delete data;
}

// The name of each bone and, after a '<', its parent's, with the parent's index.
std::string parents(SkeletonData &data) {
    std::string out;
    for (size_t i = 0; i < data.getBones().size(); ++i) {
        BoneData *bone = data.getBones()[i];
        out += (i ? " " : "") + std::string(bone->getName().buffer());
        if (bone->getParent())
            out += "<" + std::string(bone->getParent()->getName().buffer()) + "#" +
                   std::to_string(bone->getParent()->getIndex());
    }
    return out;
}

TEST(SpineHostileInput, BonesAndSlotsAreFoundByTheirFirstName) {
    AtlasAttachmentLoader loader(nullptr);
    SkeletonJson reader(&loader, false);
    // Two bones named "arm": children, slots and timelines naming "arm" take the first.
    const char *duplicates = R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root"},
        {"name": "arm", "parent": "root"}, {"name": "hand", "parent": "arm"}],
      "slots": [{"name": "s", "bone": "arm"}, {"name": "s", "bone": "hand"}],
      "animations": {"wave": {"bones": {"arm": {"rotate": [{"angle": 10}]}},
                              "slots": {"s": {"color": [{"color": "ff0000ff"}]}}}}})";
    SkeletonData *data = reader.readSkeletonData(duplicates);
    ASSERT_NE(data, nullptr) << errorOf(reader);
    EXPECT_EQ(parents(*data), "root arm<root#0 arm<root#0 hand<arm#1");
    EXPECT_EQ(&data->getSlots()[0]->getBoneData(), data->getBones()[1]);
    Animation *wave = data->findAnimation("wave");
    ASSERT_NE(wave, nullptr);
    ASSERT_EQ(wave->getTimelines().size(), 2u);
    for (size_t i = 0; i < wave->getTimelines().size(); ++i) {
        Timeline *timeline = wave->getTimelines()[i];
        if (timeline->getRTTI().isExactly(RotateTimeline::rtti))
            EXPECT_EQ(static_cast<RotateTimeline *>(timeline)->getBoneIndex(), 1);
        else
            EXPECT_EQ(static_cast<ColorTimeline *>(timeline)->getSlotIndex(), 0);
    }
    delete data;

    // A parent must be a bone read before its child: a missing one, or one that comes later, is refused.
    const struct {
        const char *json;
        const char *error;
    } refused[] = {
        {R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "nobody"}]})", "parent bone not found: nobody"},
        {R"({"bones": [{"name": "root"}, {"name": "hand", "parent": "arm"}, {"name": "arm", "parent": "root"}]})",
         "parent bone not found: arm"},
        {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "Root"}]})", "slot bone not found: Root"},
    };
    for (const auto &c : refused) {
        EXPECT_EQ(reader.readSkeletonData(c.json), nullptr) << c.json;
        EXPECT_EQ(errorOf(reader), std::string("Invalid skeleton JSON: ") + c.error);
    }
}

TEST(SpineHostileInput, AnglesWrapIntoOneTurnOrAreNoNumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float angle;
        float wrapped;
    } cases[] = {
        {190, -170}, {-190, 170}, {720 + 45, 45},
        // One turn is [-180, 180): its ends and the angles beside them.
        {180, -180}, {-180, -180}, {179.5f, 179.5f}, {-179.5f, -179.5f}, {180.5f, -179.5f}, {-180.5f, 179.5f},
        {540, -180}, {0, 0},
        // Past the range of the rounding: 10^10 = 27777777 turns and 280 degrees; 3 x 10^9 = 8333333 turns and 120.
        {1e10f, -80}, {-1e10f, 80}, {3e9f, 120},
        {infinity, nan}, {-infinity, nan}, {nan, nan},
    };
    for (const auto &c : cases) {
        const float wrapped = spine::detail::wrapDegrees(c.angle);
        if (std::isnan(c.wrapped)) {
            EXPECT_TRUE(std::isnan(wrapped)) << c.angle << " wraps to " << wrapped;
        } else {
            EXPECT_FLOAT_EQ(wrapped, c.wrapped) << c.angle;
        }
    }
}

// A bone whose setup angle and rotate keys are near the float range's end: posing and mixing add them past it.
const char *kHugeRotation = R"({"bones": [{"name": "root", "rotation": 3e38}],
  "animations": {"a": {"bones": {"root": {"rotate": [{"angle": 3e38}, {"time": 1, "angle": -3e38}]}}},
                 "b": {"bones": {"root": {"rotate": [{"angle": 3e38}]}}}}})";

void poseThroughMixes(SkeletonData &data) {
    Skeleton skeleton(&data);
    AnimationStateData stateData(&data);
    stateData.setDefaultMix(0.5f);
    AnimationState state(&stateData);
    state.setAnimation(0, data.findAnimation("a"), true);
    for (int step = 0; step < 6; ++step) {
        if (step == 2) state.setAnimation(0, data.findAnimation("b"), true);
        state.update(0.2f);
        state.apply(skeleton);
        skeleton.updateWorldTransform();
    }
    // No angle past the float range has a place in a turn.
    EXPECT_FALSE(std::isfinite(skeleton.getRootBone()->getRotation())) << skeleton.getRootBone()->getRotation();
}

TEST(SpineHostileInput, RotationsPastTheFloatRangePoseWithoutOverflow) {
    AtlasAttachmentLoader loader(nullptr);
    SkeletonJson json(&loader, false);
    SkeletonData *fromJson = json.readSkeletonData(kHugeRotation);
    ASSERT_NE(fromJson, nullptr) << errorOf(json);
    poseThroughMixes(*fromJson);
    delete fromJson;

    std::string error;
    std::vector<unsigned char> bytes = jsonToBinary(kHugeRotation, error);
    ASSERT_FALSE(bytes.empty()) << error;
    SkeletonBinary binary(&loader, false);
    SkeletonData *fromBinary = binary.readSkeletonData(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_NE(fromBinary, nullptr) << (binary.getError().buffer() ? binary.getError().buffer() : "");
    poseThroughMixes(*fromBinary);
    delete fromBinary;
}

} // namespace
