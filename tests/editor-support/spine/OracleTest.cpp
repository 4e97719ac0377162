// Poses every fixture as the independent runtime did (the expected files beside the fixtures) and compares bone
// world transforms, slot colours, attachments, world vertices, draw order, events and clipped areas.

#include "SpineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace spine;
using namespace spinetest;
using rapidjson::Value;

namespace {

// Values compared and the largest relative difference seen, for the summary line of each fixture.
size_t comparedValues = 0;
// Both values are written by near() and reset at the start of replay(), so they cover one fixture
// in one format.
double largestDifference = 0;

// The tolerance is relative for large values and absolute below 1, because the scale never drops
// under 1. Expected 200 against 200.01 passes, as the limit is about 0.02; expected 0 against
// 0.001 fails, as the limit is 0.0001. A NaN makes the last comparison false and so fails, but it
// leaves largestDifference as it was.
bool near(double expected, double actual) {
    double scale = std::max({1.0, std::fabs(expected), std::fabs(actual)});
    ++comparedValues;
    largestDifference = std::max(largestDifference, std::fabs(expected - actual) / scale);
    return std::fabs(expected - actual) <= 1e-4 * scale;
}

// Fields are kept as text so that numbers and strings fit in one list; expectEvents turns the
// numeric ones back into numbers.
struct Recorded {
    std::vector<std::vector<std::string>> events; // each: type, track, animation, [event fields as text]
};

// A plain function has no captures, so it finds its Recorded through the state's renderer object,
// which must be set before the first notification. `event` is null for notifications that carry no
// event data: those record three fields, the others ten.
void listener(AnimationState *state, EventType type, TrackEntry *entry, Event *event) {
    auto *out = static_cast<Recorded *>(state->getRendererObject());
    std::vector<std::string> e = {std::to_string(static_cast<int>(type)), std::to_string(entry->getTrackIndex()),
                                  entry->getAnimation()->getName().buffer()};
    if (event) {
        // Streams print six significant digits by default, which is finer than the 1e-4 tolerance
        // of near().
        std::ostringstream f, t, v, b;
        f << event->getFloatValue();
        t << event->getTime();
        v << event->getVolume();
        b << event->getBalance();
        e.push_back(event->getData().getName().buffer());
        e.push_back(std::to_string(event->getIntValue()));
        e.push_back(f.str());
        // The buffer may be null, and a std::string can't be built from null. The empty text used
        // instead matches what expectEvents makes of a JSON null.
        e.push_back(event->getStringValue().buffer() ? event->getStringValue().buffer() : "");
        e.push_back(t.str());
        e.push_back(v.str());
        e.push_back(b.str());
    }
    out->events.push_back(e);
}

// World vertices as the oracle records them: region corners, vertex attachments, or a point's x, y and rotation.
bool worldVertices(Slot &slot, std::vector<float> &out) {
    // Returns false when there is no attachment or its kind has no vertices. `out` is cleared
    // first, so a buffer reused across slots keeps no values from the one before.
    Attachment *attachment = slot.getAttachment();
    out.clear();
    if (!attachment) return false;
    if (attachment->getRTTI().isExactly(RegionAttachment::rtti)) {
        // Four corners of x and y, written with a stride of 2.
        out.resize(8);
        static_cast<RegionAttachment *>(attachment)->computeWorldVertices(slot.getBone(), out.data(), 0, 2);
        return true;
    }
    if (attachment->getRTTI().isExactly(PointAttachment::rtti)) {
        auto *point = static_cast<PointAttachment *>(attachment);
        float x, y;
        point->computeWorldPosition(slot.getBone(), x, y);
        out = {x, y, point->computeWorldRotation(slot.getBone())};
        return true;
    }
    // instanceOf, unlike isExactly, also accepts derived types, so meshes and the other vertex
    // attachments share this branch.
    if (attachment->getRTTI().instanceOf(VertexAttachment::rtti)) {
        auto *vertex = static_cast<VertexAttachment *>(attachment);
        out.resize(vertex->getWorldVerticesLength());
        vertex->computeWorldVertices(slot, 0, out.size(), out.data(), 0, 2);
        return true;
    }
    return false;
}

// Half the cross product of two edges; fabs drops the sign, so the winding doesn't matter. The
// corners (0,0), (4,0), (0,3) give |4 * 3 - 0 * 0| / 2 = 6. Indices count vertices, hence the
// factor 2 into the floats.
double triangleArea(const float *v, unsigned short a, unsigned short b, unsigned short c) {
    double ax = v[a * 2], ay = v[a * 2 + 1], bx = v[b * 2], by = v[b * 2 + 1], cx = v[c * 2], cy = v[c * 2 + 1];
    return std::fabs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) / 2;
}

// Clipped area per slot index, by the runtime's clipper, walking the draw order as a renderer does.
std::map<int, double> clippedAreas(Skeleton &skeleton) {
    // A slot gets an entry only if it was drawn while a clip was open. An entry of 0 therefore
    // means clipped away entirely, and no entry means not clipped, which replay() tells apart.
    std::map<int, double> areas;
    SkeletonClipping clipper;
    std::vector<float> world;
    for (size_t i = 0; i < skeleton.getDrawOrder().size(); ++i) {
        Slot &slot = *skeleton.getDrawOrder()[i];
        if (!slot.getBone().isActive()) {
            // A slot that isn't drawn can still be the one at which the open clip ends, so the
            // clipper has to be told about it.
            clipper.clipEnd(slot);
            continue;
        }
        Attachment *attachment = slot.getAttachment();
        // The position in the skeleton's slot list, not in the draw order, so that the key matches
        // the slot loop in replay().
        int index = skeleton.getSlots().indexOf(&slot);
        if (attachment && attachment->getRTTI().isExactly(ClippingAttachment::rtti)) {
            clipper.clipStart(slot, static_cast<ClippingAttachment *>(attachment));
            // Skips the clipEnd below, which is for the slots that follow the clipping attachment.
            continue;
        }
        if (clipper.isClipping() && attachment &&
            (attachment->getRTTI().isExactly(RegionAttachment::rtti) ||
             attachment->getRTTI().isExactly(MeshAttachment::rtti))) {
            worldVertices(slot, world);
            Vector<unsigned short> triangles;
            Vector<float> *uvs;
            if (attachment->getRTTI().isExactly(RegionAttachment::rtti)) {
                // Two triangles, 0-1-2 and 2-3-0, cover the region's four corners.
                for (unsigned short t : {0, 1, 2, 2, 3, 0}) triangles.add(t);
                uvs = &static_cast<RegionAttachment *>(attachment)->getUVs();
            } else {
                triangles = static_cast<MeshAttachment *>(attachment)->getTriangles();
                uvs = &static_cast<MeshAttachment *>(attachment)->getUVs();
            }
            // The clipper wants texture coordinates along with the positions, though only the
            // resulting positions are used here.
            clipper.clipTriangles(world.data(), triangles.buffer(), triangles.size(), uvs->buffer(), 2);
            double area = 0;
            Vector<unsigned short> &out = clipper.getClippedTriangles();
            // Written as t + 2 < size because size - 2 would wrap for an empty result, which here
            // simply leaves the area at 0.
            for (size_t t = 0; t + 2 < out.size(); t += 3)
                area += triangleArea(clipper.getClippedVertices().buffer(), out[t], out[t + 1], out[t + 2]);
            areas[index] = area;
        }
        clipper.clipEnd(slot);
    }
    // Closes a clip whose end slot never came up in the draw order.
    clipper.clipEnd();
    return areas;
}

// An action is an array of its name followed by its arguments. The fatal checks return only from
// this function: replay() goes on with the sample, so one bad action may bring further failures
// after it.
void perform(AnimationState &state, Skeleton &skeleton, const Value &action) {
    std::string op = action[0].GetString();
    if (op == "setAnimation") {
        // Null here means that the animation was not found, so a misspelt name in a fixture is
        // reported at the action.
        ASSERT_NE(state.setAnimation(action[1].GetUint(), String(action[2].GetString()), action[3].GetBool()), nullptr);
    } else if (op == "addAnimation") {
        ASSERT_NE(state.addAnimation(action[1].GetUint(), String(action[2].GetString()), action[3].GetBool(),
                                     static_cast<float>(action[4].GetDouble())),
                  nullptr);
    } else if (op == "setEmptyAnimation") {
        state.setEmptyAnimation(action[1].GetUint(), static_cast<float>(action[2].GetDouble()));
    } else if (op == "addEmptyAnimation") {
        state.addEmptyAnimation(action[1].GetUint(), static_cast<float>(action[2].GetDouble()),
                                static_cast<float>(action[3].GetDouble()));
    } else if (op == "setMix") {
        state.getData()->setMix(String(action[1].GetString()), String(action[2].GetString()),
                                static_cast<float>(action[3].GetDouble()));
    } else if (op == "setDefaultMix") {
        state.getData()->setDefaultMix(static_cast<float>(action[1].GetDouble()));
    } else if (op == "setSkin") {
        skeleton.setSkin(String(action[1].GetString()));
    } else if (op == "setSlotsToSetupPose") {
        skeleton.setSlotsToSetupPose();
    } else {
        FAIL() << "unknown action " << op;
    }
}

void expectNumbers(const Value &expected, const float *actual, size_t count, const std::string &where) {
    ASSERT_TRUE(expected.IsArray()) << where;
    // Must come before the loop, which indexes the JSON array up to `count`.
    ASSERT_EQ(expected.Size(), count) << where;
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(near(expected[static_cast<rapidjson::SizeType>(i)].GetDouble(), actual[i]))
            << where << "[" << i << "]: expected " << expected[static_cast<rapidjson::SizeType>(i)].GetDouble()
            << ", got " << actual[i];
}

void expectEvents(const Value &expected, const Recorded &recorded, const std::string &where) {
    ASSERT_EQ(expected.Size(), recorded.events.size()) << where;
    for (rapidjson::SizeType i = 0; i < expected.Size(); ++i) {
        const Value &e = expected[i];
        const std::vector<std::string> &r = recorded.events[i];
        // Fatal, so that r[k] below stays in range.
        ASSERT_EQ(e.Size(), r.size()) << where << " event " << i;
        for (rapidjson::SizeType k = 0; k < e.Size(); ++k) {
            // The type in the expected file decides how a field is compared: numbers through
            // near(), so "1" equals 1.0, and the rest as exact text, with null standing for an
            // empty string. std::stod throws if the recorded text is no number.
            if (e[k].IsNumber())
                EXPECT_TRUE(near(e[k].GetDouble(), std::stod(r[k]))) << where << " event " << i << " field " << k;
            else
                EXPECT_EQ(std::string(e[k].IsString() ? e[k].GetString() : ""), r[k]) << where << " event " << i;
        }
    }
}

// Plays each run on a fresh skeleton and state, and compares everything after each sample. The
// JSON and binary forms of a fixture are held to the same expected file, so both loaders must lead
// to the same poses.
void replay(const std::string &name, bool binary) {
    comparedValues = 0;
    largestDifference = 0;
    std::unique_ptr<Loaded> loaded = loadFixture(name, binary);
    ASSERT_TRUE(loaded->data) << loaded->error;
    std::string text = readText(fixturePath(name + ".expected.json"));
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    ASSERT_FALSE(doc.HasParseError());
    for (const Value &run : doc["runs"].GetArray()) {
        std::string runName = std::string(name) + (binary ? ".skel " : ".json ") + run["name"].GetString();
        Skeleton skeleton(loaded->data.get());
        skeleton.setToSetupPose();
        skeleton.updateWorldTransform();
        Recorded recorded; // outlives the state, whose end notifies the listener
        AnimationStateData stateData(loaded->data.get());
        AnimationState state(&stateData);
        state.setRendererObject(&recorded);
        state.setListener(listener);
        const Value &samples = run["samples"];
        const Value &expected = run["expected"];
        ASSERT_EQ(samples.Size(), 5u);
        std::vector<float> world;
        for (rapidjson::SizeType s = 0; s < samples.Size(); ++s) {
            std::string where = runName + " sample " + std::to_string(s);
            // Actions come before the update, so this sample's dt already counts for the
            // animations they start.
            if (samples[s].HasMember("do"))
                for (const Value &action : samples[s]["do"].GetArray()) perform(state, skeleton, action);
            // The order matters: update advances the tracks, apply writes local values, and
            // updateWorldTransform derives from them the world values that the checks below read.
            state.update(static_cast<float>(samples[s]["dt"].GetDouble()));
            state.apply(skeleton);
            skeleton.updateWorldTransform();

            const Value &e = expected[s];
            ASSERT_EQ(e["bones"].Size(), skeleton.getBones().size());
            for (size_t b = 0; b < skeleton.getBones().size(); ++b) {
                Bone &bone = *skeleton.getBones()[b];
                float m[6] = {bone.getA(), bone.getB(), bone.getC(), bone.getD(), bone.getWorldX(), bone.getWorldY()};
                expectNumbers(e["bones"][static_cast<rapidjson::SizeType>(b)], m, 6,
                              where + " bone " + bone.getData().getName().buffer());
            }
            // Computed once per sample, because clipping depends on walking the whole draw order
            // and not on a slot alone.
            std::map<int, double> areas = clippedAreas(skeleton);
            for (size_t i = 0; i < skeleton.getSlots().size(); ++i) {
                Slot &slot = *skeleton.getSlots()[i];
                const Value &es = e["slots"][static_cast<rapidjson::SizeType>(i)];
                std::string at = where + " slot " + slot.getData().getName().buffer();
                Color &c = slot.getColor();
                float color[4] = {c.r, c.g, c.b, c.a};
                expectNumbers(es["color"], color, 4, at + " colour");
                if (es["dark"].IsNull()) {
                    EXPECT_FALSE(slot.hasDarkColor()) << at;
                } else {
                    Color &d = slot.getDarkColor();
                    float dark[3] = {d.r, d.g, d.b};
                    expectNumbers(es["dark"], dark, 3, at + " dark colour");
                }
                if (es["attachment"].IsNull()) {
                    EXPECT_EQ(slot.getAttachment(), nullptr) << at;
                } else {
                    // Fatal, as the next line reads the attachment's name.
                    ASSERT_NE(slot.getAttachment(), nullptr) << at;
                    EXPECT_STREQ(slot.getAttachment()->getName().buffer(), es["attachment"].GetString()) << at;
                }
                if (worldVertices(slot, world))
                    expectNumbers(es["vertices"], world.data(), world.size(), at + " vertices");
                else
                    EXPECT_TRUE(es["vertices"].IsNull()) << at;
                if (es.HasMember("clippedArea")) {
                    // Checked first because operator[] on a map would insert a 0 for a missing
                    // slot and so hide that it was not clipped.
                    ASSERT_TRUE(areas.count(static_cast<int>(i))) << at << " was not clipped";
                    EXPECT_TRUE(near(es["clippedArea"].GetDouble(), areas[static_cast<int>(i)]))
                        << at << " clipped area: expected " << es["clippedArea"].GetDouble() << ", got "
                        << areas[static_cast<int>(i)];
                } else {
                    EXPECT_FALSE(areas.count(static_cast<int>(i))) << at << " was clipped";
                }
            }
            ASSERT_EQ(e["drawOrder"].Size(), skeleton.getDrawOrder().size());
            for (size_t i = 0; i < skeleton.getDrawOrder().size(); ++i)
                EXPECT_EQ(e["drawOrder"][static_cast<rapidjson::SizeType>(i)].GetInt(),
                          skeleton.getSlots().indexOf(skeleton.getDrawOrder()[i]))
                    << where << " draw order " << i;
            expectEvents(e["events"], recorded, where + " events");
            // Emptied after each sample, so that the next one is compared only with what was
            // raised since, its own actions included.
            recorded.events.clear();
        }
    }
    std::printf("%s%s: %zu values compared, largest relative difference %.2g\n", name.c_str(),
                binary ? ".skel" : ".json", comparedValues, largestDifference);
}

struct Case {
    const char *name;
    bool binary;
};

class OracleTest : public testing::TestWithParam<Case> {};

// One body serves every fixture and format; a failure shows up under the name built in the
// instantiation below.
TEST_P(OracleTest, PosesAsTheIndependentRuntime) { replay(GetParam().name, GetParam().binary); }

INSTANTIATE_TEST_SUITE_P(Fixtures, OracleTest,
                         testing::Values(Case{"basic", false}, Case{"ik", false}, Case{"constraints", false},
                                         Case{"mix", false}, Case{"clip", false}, Case{"basic", true},
                                         Case{"ik", true}, Case{"constraints", true}, Case{"mix", true},
                                         Case{"clip", true}),
                         [](const testing::TestParamInfo<Case> &info) {
                             // gtest needs unique names of letters, digits or underscores, so the
                             // format is added as a word: "basic" becomes basicJson and
                             // basicBinary.
                             return std::string(info.param.name) + (info.param.binary ? "Binary" : "Json");
                         });

} // namespace
