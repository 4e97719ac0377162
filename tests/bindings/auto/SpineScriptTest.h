#pragma once

// What the script-level Spine tests share: an engine with the Spine units, the skeletal runtime's fixtures
// (tests/editor-support/spine/fixtures) with their atlas read by script, helpers that read a fixture's binary form
// from script and pose it, and checks of poses and log lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bindings/auto/jsb_editor_support_auto.h"
#include "bindings/auto/jsb_spine_3_8_auto.h"
#include "bindings/jswrapper/EngineFixture.h"
#include "bindings/manual/jsb_spine_manual.h"

namespace spinescript {

inline const std::string kFixtures = std::string(QZ_SOURCE_DIR) + "/tests/editor-support/spine/fixtures/";

inline std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A script expression making a Uint8Array of the file's bytes.
inline std::string bytesOf(const std::string &path) {
    const std::string bytes = readFile(path);
    std::ostringstream out;
    out << "new Uint8Array([";
    for (size_t i = 0; i < bytes.size(); ++i) out << (i ? "," : "") << static_cast<int>(static_cast<unsigned char>(bytes[i]));
    out << "])";
    return out.str();
}

// A bone's world transform: a, b, c, d, worldX, worldY.
struct World {
    const char *bone;
    double v[6];
};

// An engine with the Spine units registered; their classes are dropped when the engine is torn down.
class SpineEngineTest : public setest::EngineTest {
protected:
    void queueRegistrations() override {
        engine->queueRegistration(register_all_editor_support);
        engine->queueRegistration(jsb::registerSpineUnit);
        engine->queueRegistration(register_all_spine_manual);
        engine->queueRegistration([](se::Object *) {
            se::ScriptEngine::instance()->queueAfterCleanupHook([] { se::ClassRegistry::clear(); });
            return true;
        });
    }
};

// Globals the fixture gives script: "atlasText" and "atlas" (the fixtures' atlas), "ikBytes", "constraintsBytes"
// and "basicBytes" (the fixtures' binary forms), "read(bytes, scale)" (skeleton data, or a thrown error) and
// "posed(data)" (a skeleton at its setup pose).
class SpineScriptTest : public SpineEngineTest {
protected:
    void SetUp() override {
        SpineEngineTest::SetUp();
        se::ScriptEngine::instance()->globalObject()->writeProperty("atlasText", se::Value(readFile(kFixtures + "fixtures.atlas")));
        se::ScriptEngine::instance()->globalObject()->writeProperty("fixtures", se::Value(kFixtures));
        eval("var atlas = new spine.TextureAtlas(atlasText, atlasText.length, '', null);"
             "function read(bytes, scale) { var r = new spine.SkeletonBinary(atlas); if (scale) r.scale = scale;"
             "  var d = r.readSkeletonData(bytes); if (!d) throw new Error(r.getError()); return d; }"
             "function posed(data) { var sk = new spine.Skeleton(data); sk.setToSetupPose(); sk.updateWorldTransform(); return sk; }");
        for (const char *name : {"ik", "constraints", "basic"}) {
            eval(std::string("var ") + name + "Bytes = " + bytesOf(kFixtures + name + ".skel") + ";");
        }
    }
    // Each of `sources` evaluates to true, run in this order (a source may declare what later ones read).
    void expectEachHolds(std::initializer_list<const char *> sources) {
        for (const char *source : sources) EXPECT_TRUE(truth(source)) << source;
    }
    // Every bone's world transform in `skeleton` (a script expression) against the expected one.
    void expectWorlds(const std::string &skeleton, const std::vector<World> &expected, const char *when) {
        static const char *kFields[] = {"a", "b", "c", "d", "worldX", "worldY"};
        for (const World &w : expected) {
            for (int i = 0; i < 6; ++i) {
                const double actual = number(skeleton + ".findBone('" + w.bone + "')." + kFields[i]);
                EXPECT_NEAR(actual, w.v[i], 1e-4 * std::max(1.0, std::fabs(w.v[i]))) << when << ": " << w.bone << "." << kFields[i];
            }
        }
    }
    // The log of `call` (run in a try block) holds each line in order, and none of `absent`.
    void expectLines(const std::string &call, const std::vector<std::string> &lines,
                     const std::vector<std::string> &absent = {}) {
        setest::LogCapture log;
        eval("try { " + call + "; } catch (e) {}");
        const std::string text = log.take();
        size_t at = 0;
        for (const std::string &line : lines) {
            const size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << call << ": missing or out of order: " << line << "\n" << text;
            if (found != std::string::npos) at = found + line.size();
        }
        for (const std::string &line : absent) EXPECT_EQ(text.find(line), std::string::npos) << call << ": " << line << "\n" << text;
    }
};

} // namespace spinescript
