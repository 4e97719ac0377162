// The sweep, run by the executable on tests/games/sweep: every native member registered on the namespaces and the
// global object, called with receivers of other classes, plain objects, a throwing proxy and undefined and with
// bad values at zero to three arguments, constructors with and without `new`. The process must survive, end by
// itself and name the number of members it called on its last line; the members that block, end the process or
// restart the engine are named in the game's skip list and never called.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bindings/manual/SharedGameRun.h"

namespace {

class SweepGame : public qztest::SharedGameRun<SweepGame> {
public:
    static constexpr const char *kGame = "sweep";
    // Under the sanitizers the sweep of about 1,500 members takes about a minute; it grows with every unit.
    static constexpr std::chrono::seconds kTimeout{600};
};

// The text of every script console line, in order.
std::vector<std::string> scriptLines(const std::string &output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("JS: ");
        if (at != std::string::npos) lines.push_back(line.substr(at + 4));
    }
    return lines;
}

TEST_F(SweepGame, TheProcessSurvivesEveryMemberAndEndsByItself) {
    EXPECT_FALSE(run->timedOut);
    EXPECT_EQ(run->exitCode, 0) << run->output.substr(run->output.size() > 4000 ? run->output.size() - 4000 : 0);
    EXPECT_TRUE(run->finished());
    for (const std::string &line : run->failedChecks()) ADD_FAILURE() << line;
    EXPECT_FALSE(run->has("runtime error:"));
    EXPECT_FALSE(run->has("AddressSanitizer"));
}

TEST_F(SweepGame, TheLastLineGivesTheNumberOfMembersCalled) {
    const std::vector<std::string> lines = scriptLines(run->output);
    ASSERT_FALSE(lines.empty());
    const std::string &last = lines.back();
    ASSERT_EQ(last.rfind("SWEEP CALLED ", 0), 0U) << last;
    const int called = std::stoi(last.substr(13));

    // One progress line per member, each member once, and as many as the walk found.
    std::set<std::string> swept;
    int found = 0;
    for (const std::string &line : lines) {
        if (line.rfind("SWEEP FOUND ", 0) == 0) found += std::stoi(line.substr(line.find(": ") + 2));
        if (line.rfind("SWEEP ", 0) != 0 || line.find(' ', 6) != std::string::npos) continue;
        EXPECT_TRUE(swept.insert(line.substr(6)).second) << "swept twice: " << line;
    }
    EXPECT_EQ(called, static_cast<int>(swept.size()));
    EXPECT_EQ(called, found);

    // Every kind of member the walk knows, from the namespaces and the global object.
    for (const char *member : {"jsb.Vec3",                   // a constructor of the core unit
                               "jsb.FileUtils.getInstance",  // a static
                               "jsb.FileUtils#isFileExist",  // a prototype method
                               "jsb.QZObject#name",          // an accessor
                               "jsb.ICanvasRenderingContext2D#fillStyle", // a setter-only accessor
                               "jsb.NativeBufferPool",       // a hand-written class
                               "jsb.garbageCollect",         // a namespace function
                               "jsb.zipUtils.inflateMemory", // a function of an object on a namespace
                               "jsb.process.argv",           // an accessor of an object on a namespace
                               "sys.localStorage.getItem",   // the local store
                               "TextDecoder",                // a class on the global object
                               "TextDecoder#decode",
                               "__isObjectValid",            // a global function
                               "render.Factory.init",        // the custom pipeline's unit
                               "render.BasicPipeline#beginSetup",
                               "jsb.SkinningModel#bindSkeleton", // the deforming models
                               "jsb.BakedSkinningModel#syncDataForJS",
                               "jsb.MorphRenderingInstance#setWeights",
                               "jsb.MorphRendering#createInstance",
                               "jsb.StdMorphRendering",
                               "jsb.Mesh#morphRendering",
                               "dragonBones.Rectangle",      // the DragonBones units
                               "dragonBones.QZFactory.getFactory",
                               "dragonBones.Armature#getBoneByDisplay",
                               "dragonBones.Slot#displayIndex",
                               "dragonBones.QZArmatureCacheDisplay#setDBEventCallback",
                               "gfx.Device#destroy",         // destroys the device under the rest of the sweep
                               "spine.Color",                // the skeletal unit: a constructor,
                               "spine.SkeletonDataMgr.getInstance", // a static,
                               "spine.AttachmentTimeline#setFrame", // frame indices of any value,
                               "spine.CurveTimeline#setCurve",      // curve indices of any value,
                               "spine.AnimationState#setAnimation", // track indices of any value,
                               "spine.Bone#data",                   // a getter
                               "spine.initSkeletonData",            // the hand-written part: a function,
                               "spine.VertexAttachment#computeWorldVertices", // a method on a prototype
                               "console.log"}) {
        EXPECT_EQ(swept.count(member), 1U) << member;
    }
}

TEST_F(SweepGame, SkippedMembersAreNamedWithTheirReasonAndNeverCalled) {
    const std::vector<std::string> lines = scriptLines(run->output);
    const std::set<std::string> all(lines.begin(), lines.end());
    for (const char *member : {"__exit", "__close", "__restartVM", "jsb.openURL", "jsb.showInputBox",
                               "jsb.ISystemWindow#closeWindow"}) {
        bool named = false;
        for (const std::string &line : lines) {
            if (line.rfind(std::string("SKIP ") + member + ": ", 0) == 0) named = true;
        }
        EXPECT_TRUE(named) << member;
        EXPECT_EQ(all.count(std::string("SWEEP ") + member), 0U) << member;
    }
}

} // namespace
