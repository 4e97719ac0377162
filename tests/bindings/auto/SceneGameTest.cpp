// The geometry and scene binding units run by the real executable on tests/games/scene: every script check
// passes, each bad call writes its lines with the bound name of its member, and the good calls write none.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::section;

// Checks the text a game run leaves behind, cut into sections that are looked up by mark. Two
// tests hold tables of failing calls, each row giving a mark, the text fragments expected for it
// and a bound name. Two more pass lists of marks to expectQuiet, which wants a section for each
// with no error text in it. The last test walks one long section call by call and gathers a
// verdict per member. The tests only read from the run, so they need no order among themselves,
// but the marks must match those in the run's output.
QZ_SHARED_GAME_SUITE(SceneGame, "scene")


void expectQuiet(const qztest::GameRun &run, const std::vector<const char *> &marks) {
    // A fatal assertion inside this helper returns from the helper alone, so the first mark with
    // an empty section ends the loop and the marks after it go unchecked.
    for (const char *mark : marks) {
        const std::string text = section(run, mark);
        // Without this check a misspelt or never reached mark would pass, because the searches
        // below find nothing in an empty text.
        ASSERT_FALSE(text.empty()) << mark;
        // These fragments cover several sources of output, from failed invocations and engine
        // errors to conversion warnings. A new kind of error line has to be added here before the
        // quiet tests can notice it.
        for (const char *line : {"Failed to invoke", "jsb: ERROR", "[SE_ERROR]", "[warn]", "convert error"}) {
            // Not fatal, so one noisy section reports each fragment it contains, together with its
            // whole text.
            EXPECT_EQ(text.find(line), std::string::npos) << mark << "\n" << text;
        }
    }
}

// Stops before the line number, so edits that shift lines in the conversion code leave the
// expectation valid.
const std::string kConversions = "jsb: ERROR: File bindings/kit/jsb_kit.cpp: Line: ";
// Both strings are built during static initialization, before a test has started, so they can't
// depend on the game run.
const auto [kGeometryPlace, kGeometryFile] = qztest::boundFileLines("geometry");

TEST_F(SceneGame, ShapeFailuresWriteTheirLinesInOrder) {
    // Fragments are listed in the order of the failures, and a repeated one stands for a repeated
    // failure: "vertices from four elements" names the Vec3 conversion four times. For overloaded
    // members the row follows the attempts. "intersect with a number" has overload 0 failing on
    // Frustum, then overload 1 on Plane, and only then the count message, which says 1 although
    // the count itself fitted both overloads.
    qztest::expectFailureLines(*run, {
        {"center from an object with only x",
         {kConversions, "Function: set_member_field\n", "Property 'y' is not set", "Property 'z' is not set"},
         ""},
        {"center from a number",
         {"Function: sevalue_to_native\n", "Convert parameter to Vec3 failed!", kGeometryFile,
          "Function: js_qz_geometry_AABB_center_set\n", "Error processing arguments"},
         "js_qz_geometry_AABB_center_set"},
        {"rotation from a string",
         {"Convert parameter to Quaternion failed!", "Function: js_qz_geometry_Capsule_rotation_set\n"},
         "js_qz_geometry_Capsule_rotation_set"},
        {"AABB with three arguments", {kGeometryPlace, "Illegal arguments for construction of AABB"},
         "js_new_qz_geometry_AABB"},
        {"ShapeBase without arguments", {kGeometryPlace, "wrong number of arguments: 0, was expecting 1"},
         "js_new_qz_geometry_ShapeBase"},
        {"Line with seven arguments", {"Illegal arguments for construction of Line"}, "js_new_qz_geometry_Line"},
        {"Frustum from a number",
         {"Convert parameter to Frustum failed!", "Function: js_new_qz_geometry_Frustum__SWIG_1\n",
          "Error processing arguments", "Illegal arguments for construction of Frustum"},
         "js_new_qz_geometry_Frustum"},
        {"vertices from four elements",
         {"Convert parameter to Vec3 failed!", "Convert parameter to Vec3 failed!", "Convert parameter to Vec3 failed!",
          "Convert parameter to Vec3 failed!"},
         ""},
        {"planes from four elements", {"Convert parameter to Plane failed!", "Convert parameter to Plane failed!"}, ""},
        {"intersect with a number",
         {"Convert parameter to Frustum failed!", "Function: js_qz_geometry_Sphere_intersect__SWIG_0\n",
          "Convert parameter to Plane failed!", "Function: js_qz_geometry_Sphere_intersect__SWIG_1\n", kGeometryPlace,
          "wrong number of arguments: 1\n"},
         "js_qz_geometry_Sphere_intersect"},
        {"intersect with an empty object", {"Property 'planes' is not set", "Property 'vertices' is not set"}, ""},
        {"createPerspective with five arguments", {"wrong number of arguments: 5, was expecting 6"},
         "js_qz_geometry_Frustum_createPerspective_static"},
        {"createOrthographic with a bad matrix",
         {"Convert parameter to Matrix4 failed!", "Function: js_qz_geometry_Frustum_createOrthographic__SWIG_1\n",
          "wrong number of arguments: 5\n"},
         "js_qz_geometry_Frustum_createOrthographic"},
        {"createOrthographic of a box target",
         {"Function: js_qz_geometry_Frustum_createOrthographic_static__SWIG_0\n", "Error processing arguments"},
         "js_qz_geometry_Frustum_createOrthographic"},
        {"bezier spline with six knots", {"Spline error: less than 4 knots or not a multiple of 4."}, ""},
        {"spline knots of a number",
         {"[warn] failed to convert to qzstd::vector", "Function: js_qz_geometry_Spline_setKnots\n"},
         "js_qz_geometry_Spline_setKnots"},
        {"getPoint with three arguments", {kGeometryPlace, "wrong number of arguments: 3\n"},
         "js_qz_geometry_Spline_getPoint"},
        {"getPoints of -1",
         {"Function: js_qz_geometry_Spline_getPoints__SWIG_1\n", "Error processing arguments", kGeometryPlace,
          "wrong number of arguments: 1\n", "Function: js_qz_geometry_Spline_getPoints__SWIG_0\n",
          "Error processing arguments", kGeometryPlace, "wrong number of arguments: 2\n"},
         "js_qz_geometry_Spline_getPoints"},
        {"getPoints of 2^32",
         {"Function: js_qz_geometry_Spline_getPoints__SWIG_1\n", "Error processing arguments",
          "Function: js_qz_geometry_Spline_getPoints__SWIG_0\n", "Error processing arguments"},
         "js_qz_geometry_Spline_getPoints"},
        {"underlyingData without native object", {}, "js_qz_geometry_Sphere_underlyingData"},
    });
}

TEST_F(SceneGame, GoodShapeCallsWriteNoBindingErrors) {
    expectQuiet(*run, {"quiet shapes", "quiet frusta", "quiet splines", "quiet memory", "quiet shape lifetime"});
}

// Same pair as for geometry, for the scene unit's bound file; the node table below uses it.
const auto [kScenePlace, kSceneFile] = qztest::boundFileLines("scene");

TEST_F(SceneGame, NodeFailuresWriteTheirLinesInOrder) {
    // Rows made by refusedArguments sit beside rows written out in full. A partly filled object is
    // reported by its missing fields: with only x given, y and z each get a line. The last row
    // expects no fragments, as those calls fail without writing.
    qztest::expectFailureLines(*run, {
        {"walk of a number", {kSceneFile, "Function: js_qz_Node_walk__SWIG_0\n", kScenePlace,
                              "wrong number of arguments: 1\n"},
         "js_qz_Node_walk"},
        {"walk with three arguments", {kScenePlace, "wrong number of arguments: 3\n"}, "js_qz_Node_walk"},
        {"walk with a visitor that throws", {"Uncaught Exception", "visitor threw"}, ""},
        {"event handler that throws", {"Uncaught Exception", "handler threw"}, ""},
        qztest::refusedArguments("temp array too short",
                                 "js_scene_Node_setTempFloatArray", {},
                                 {"jsb: ERROR: File bindings/manual/jsb_scene_manual.cpp: Line: "}),
        {"temp array of a number", {"Function: js_scene_Node_setTempFloatArray\n"}, "js_scene_Node_setTempFloatArray"},
        {"temp array without arguments",
         {"[SE_ERROR]  (bindings/manual/jsb_scene_manual.cpp, ", "wrong number of arguments: 0, was expecting 1"},
         "js_scene_Node_setTempFloatArray"},
        {"Node with two arguments", {kScenePlace, "Illegal arguments for construction of Node"}, "js_new_qz_Node"},
        {"Node of a boolean",
         {"Function: js_new_qz_Node__SWIG_1\n", "Error processing arguments",
          "Illegal arguments for construction of Node"},
         "js_new_qz_Node"},
        {"setWorldPosition of an object with only x",
         {"Function: set_member_field\n", "Property 'y' is not set", "Property 'z' is not set"}, ""},
        {"setWorldPosition of a number",
         {"Convert parameter to Vec3 failed!", "Function: js_qz_Node_setWorldPosition__SWIG_0\n",
          "wrong number of arguments: 1\n"},
         "js_qz_Node_setWorldPosition"},
        {"translate with three arguments", {kScenePlace, "wrong number of arguments: 3\n"}, "js_qz_Node_translate"},
        {"getLayer with an argument", {kScenePlace, "wrong number of arguments: 1, was expecting 0"},
         "js_qz_Node_getLayer"},
        {"pauseSystemEvents without an argument", {"wrong number of arguments: 0, was expecting 1"},
         "js_qz_Node_pauseSystemEvents"},
        qztest::refusedArguments("_id of an object", "js_qz_Node__id_set"),
        qztest::refusedArguments("addChild of a Vec3", "js_qz_Node_addChild"),
        {"Layers of a number",
         {"[warn] failed to convert to qzstd::vector", "Function: js_qz_Layers_makeMaskInclude_static\n"},
         "js_qz_Layers_makeMaskInclude_static"},
        {"shared buffer without native object",
         {"Function: js_qz_Node_initAndReturnSharedBuffer\n", "Invalid Native Object"},
         "js_qz_Node_initAndReturnSharedBuffer"},
        {"fast paths on a receiver of another class", {}, ""},
    });
}

TEST_F(SceneGame, GoodNodeCallsWriteNoBindingErrors) {
    // The last mark is also a row in the failure table. Listing it here adds the stricter demand
    // that its section exists and holds none of the error fragments.
    expectQuiet(*run, {"quiet nodes", "quiet walk", "quiet transforms", "quiet node lifetime",
                       "fast paths on a receiver of another class"});
}

// Every node member called on a Vec3 fails, and for each member one of the calls (the one with its count, or
// any for the overloaded and hand-written ones) fails at the receiver under the member's bound name
// ("js_qz_Node_<member>", or the hand-written "js_..._Node_<member without its underscore>").
TEST_F(SceneGame, NodeMembersOnForeignReceiversFailAtTheReceiver) {
    const std::string text = section(*run, "node members on a Vec3");
    ASSERT_FALSE(text.empty());
    // Maps a member to whether at least one of its calls failed at the receiver; a member enters
    // the map at its first call.
    std::map<std::string, bool> refused;
    size_t calls = 0;
    // The loop header has no step; the body moves to the next marker at its end, and npos after
    // the last one stops it.
    for (size_t at = text.find("JS: CALL node "); at != std::string::npos;) {
        // Searching from at + 1 keeps the marker at the current position from being found again.
        const size_t next = text.find("JS: CALL node ", at + 1);
        // A chunk holds one call's marker line and all output up to the next marker; the last
        // chunk runs to the end of the section.
        const std::string chunk = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        const std::string head = chunk.substr(0, chunk.find('\n'));
        // The member is the last word of the marker line. The marker itself contains spaces, so
        // rfind always succeeds.
        const std::string member = head.substr(head.rfind(' ') + 1);
        ++calls;
        EXPECT_NE(chunk.find("[ERROR] Failed to invoke "), std::string::npos) << chunk;
        // Needs both a receiver type of failure and the member's bound name, so a call refused for
        // its argument count alone doesn't qualify. "_id" matches directly in
        // "js_qz_Node__id_set", while "_setTempFloatArray" matches
        // "js_scene_Node_setTempFloatArray" only once its first character is dropped.
        const bool atReceiver = (chunk.find("Error processing arguments") != std::string::npos ||
                                 chunk.find("Invalid Native Object") != std::string::npos) &&
                                (chunk.find("Node_" + member) != std::string::npos ||
                                 chunk.find("Node_" + member.substr(1)) != std::string::npos);
        // Once true it stays true: calls giving false, true, false leave the member refused. The
        // assignment also records members with no such call, which the final loop then reports.
        refused[member] = refused[member] || atReceiver;
        at = next;
    }
    // Guards against a section cut short, where the few members seen could all pass; at least 201
    // calls are required.
    EXPECT_GT(calls, 200U);
    for (const auto &[member, wasRefused] : refused) EXPECT_TRUE(wasRefused) << member;
}

} // namespace
