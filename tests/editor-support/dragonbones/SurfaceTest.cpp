// Surface bones: the grid placed and moved by a surface timeline, the bones on it placed through the triangle of
// the cell under them (inside, on the far side of a cell's diagonal, and beyond the grid), a bone below one of
// them, a surface on a surface; from the JSON data and from its binary form; damaged surfaces read as bones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DragonBonesBinaryWriter.h"
#include "DragonBonesTestSupport.h"

namespace db = dragonBones;

namespace {

// "sheet": 2 x 1 cells over (0, 0)..(200, 50) in the armature's space. "a", "b", "c" lie on it, "tip" 40 along
// "a", "inner" is a 1 x 1 surface over the sheet's left half, "d" at its centre. "bend" moves the sheet's
// middle bottom point (index 4) by (40, 20) over 10 frames.
const char* kBones = R"("bone": [
    {"name": "root"},
    {"type": "surface", "name": "sheet", "segmentX": 2, "segmentY": 1,
     "vertices": [0, 0, 100, 0, 200, 0, 0, 50, 100, 50, 200, 50]},
    {"name": "a", "parent": "sheet", "transform": {"x": -150, "y": -150}},
    {"name": "b", "parent": "sheet", "transform": {"x": -10, "y": 190}},
    {"name": "c", "parent": "sheet", "transform": {"x": 300, "y": 0}},
    {"name": "tip", "parent": "a", "transform": {"x": 40}},
    {"type": "surface", "name": "inner", "parent": "sheet", "segmentX": 1, "segmentY": 1,
     "vertices": [-200, -200, 0, -200, -200, 200, 0, 200]},
    {"name": "d", "parent": "inner"}])";

std::string surfaceJson() {
    return std::string(R"({"name": "surf", "frameRate": 10, "armature": [{"name": "surf", "frameRate": 10, )") + kBones +
           R"(, "animation": [{"name": "bend", "duration": 10, "surface": [{"name": "sheet", "frame": [
             {"duration": 10, "tweenEasing": 0}, {"duration": 0, "offset": 8, "vertices": [40, 20]}]}]}]}]})";
}

std::string surfaceBinary() {
    dbtest::BinaryWriter w;
    w.header = std::string(R"({"name": "surf", "frameRate": 10, "offset": @OFFSETS@, "armature": [{"name": "surf",
      "frameRate": 10, )") + kBones +
               R"(, "animation": [{"name": "bend", "duration": 10, "bone": [{"name": "sheet", "timeline": [50, 0]}]}]}]})";
    // 2 key frames of 12 values from frame float 0, frames at 0 (linear) and 2.
    w.timelines = {100, 0, 2, 12, 0, 0, 0, 2};
    w.frames = {0, 1, 10, 0};
    w.frameFloats.assign(24, 0.0f);
    w.frameFloats[12 + 8] = 40.0f;
    w.frameFloats[12 + 9] = 20.0f;
    return w.bytes();
}

struct Point {
    double x = 0, y = 0;
};
Point operator+(Point p, Point q) { return {p.x + q.x, p.y + q.y}; }
Point operator-(Point p, Point q) { return {p.x - q.x, p.y - q.y}; }
Point operator*(double s, Point p) { return {s * p.x, s * p.y}; }

// A grid of columns x rows cells over the square of side 400 about the origin, its corner points row by row.
struct Grid {
    int columns = 1, rows = 1;
    std::vector<Point> points;
    Point at(int column, int row) const { return points[static_cast<std::size_t>(row * (columns + 1) + column)]; }
    // Where the point (x, y) of the square lands: in the triangle of its cell, barycentric, the nearest edge
    // cell's triangle extended outside.
    Point place(double x, double y) const {
        const double u = (x + 200.0) / (400.0 / columns);
        const double v = (y + 200.0) / (400.0 / rows);
        const int c = std::clamp(static_cast<int>(std::floor(u)), 0, columns - 1);
        const int r = std::clamp(static_cast<int>(std::floor(v)), 0, rows - 1);
        const double fu = u - c, fv = v - r;
        if (fu + fv <= 1.0) {
            return at(c, r) + fu * (at(c + 1, r) - at(c, r)) + fv * (at(c, r + 1) - at(c, r));
        }
        const Point br = at(c + 1, r + 1);
        return br + (1.0 - fu) * (at(c, r + 1) - br) + (1.0 - fv) * (at(c + 1, r) - br);
    }
};

void expectAt(const db::Armature* armature, const char* bone, Point expected) {
    const db::Matrix& m = const_cast<db::Armature*>(armature)->getBone(bone)->globalTransformMatrix;
    EXPECT_NEAR(m.tx, expected.x, 1e-3) << bone;
    EXPECT_NEAR(m.ty, expected.y, 1e-3) << bone;
}

TEST(DragonBonesSurfaces, BonesOnASurfaceFollowItsGridAsItIsMoved) {
    const std::string binary = surfaceBinary();
    const std::string json = surfaceJson();
    const struct {
        const char* form;
        const std::string& input;
    } forms[] = {{"JSON", json}, {"binary", binary}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        dbtest::TestFactory factory;
        dbtest::ErrorLines errors;
        ASSERT_NE(factory.parseDragonBonesData(form.input.data(), form.input.size(), "surf"), nullptr) << errors.all();
        EXPECT_TRUE(errors.lines.empty()) << errors.all();
        db::Armature* armature = factory.buildArmature("surf", "surf");
        ASSERT_NE(armature, nullptr);
        auto* sheet = dynamic_cast<db::Surface*>(armature->getBone("sheet"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(dynamic_cast<db::Surface*>(armature->getBone("inner")), nullptr);
        EXPECT_EQ(dynamic_cast<db::Surface*>(armature->getBone("a")), nullptr);
        armature->getAnimation()->play("bend");
        const double times[] = {0.0, 0.25, 0.5, 1.0};
        double previous = 0.0;
        for (double t : times) {
            SCOPED_TRACE(t);
            armature->advanceTime(static_cast<float>(t - previous));
            previous = t;
            Grid grid;
            grid.columns = 2;
            grid.points = {{0, 0}, {100, 0}, {200, 0}, {0, 50}, {100 + 40 * t, 50 + 20 * t}, {200, 50}};
            ASSERT_EQ(sheet->_vertices.size(), 12u);
            EXPECT_NEAR(sheet->_vertices[8], grid.points[4].x, 1e-4);
            EXPECT_NEAR(sheet->_vertices[9], grid.points[4].y, 1e-4);
            // The sheet's own matrix: its square onto the parallelogram of its corners (0, 0), (200, 0), (0, 50).
            const db::Matrix& own = sheet->globalTransformMatrix;
            EXPECT_NEAR(own.a, 0.5, 1e-6);
            EXPECT_NEAR(own.d, 0.125, 1e-6);
            EXPECT_NEAR(own.tx, 100.0, 1e-4);
            EXPECT_NEAR(own.ty, 25.0, 1e-4);

            const Point a = grid.place(-150, -150);  // left cell, upper-left triangle
            expectAt(armature, "a", a);
            expectAt(armature, "b", grid.place(-10, 190));  // left cell, past its diagonal
            expectAt(armature, "c", grid.place(300, 0));    // beyond the right edge
            // "a"'s matrix is its triangle's: along the top edge per unit of x, down the left edge per unit of y.
            const db::Matrix& m = armature->getBone("a")->globalTransformMatrix;
            const Point across = (1.0 / 200.0) * (grid.at(1, 0) - grid.at(0, 0));
            const Point down = (1.0 / 400.0) * (grid.at(0, 1) - grid.at(0, 0));
            EXPECT_NEAR(m.a, across.x, 1e-6);
            EXPECT_NEAR(m.b, across.y, 1e-6);
            EXPECT_NEAR(m.c, down.x, 1e-6);
            EXPECT_NEAR(m.d, down.y, 1e-6);
            expectAt(armature, "tip", a + 40.0 * across);
            // "inner" spans the sheet's left cell; "d" at its centre sits on that cell's diagonal.
            Grid inner;
            inner.points = {grid.at(0, 0), grid.at(1, 0), grid.at(0, 1), grid.at(1, 1)};
            expectAt(armature, "d", inner.place(0, 0));
        }
        armature->dispose();
        factory.getDragonBones()->advanceTime(0.0f);
    }
}

TEST(DragonBonesSurfaces, TwoStatesMoveTheGridByTheirShares) {
    // "up" lifts the middle bottom point by 40, "right" moves it by 40 along x: half a fade from one to the other
    // gives half of each.
    const std::string json = std::string(R"({"name": "surf", "frameRate": 10, "armature": [{"name": "surf", )") +
                             kBones + R"(, "animation": [
      {"name": "up", "duration": 10, "surface": [{"name": "sheet", "frame": [{"offset": 9, "vertices": [-40]}]}]},
      {"name": "right", "duration": 10, "surface": [{"name": "sheet", "frame": [{"offset": 8, "vertices": [40]}]}]}]}]})";
    dbtest::TestFactory factory;
    ASSERT_NE(factory.parseDragonBonesData(json.data(), json.size(), "surf"), nullptr);
    db::Armature* armature = factory.buildArmature("surf", "surf");
    ASSERT_NE(armature, nullptr);
    auto* sheet = dynamic_cast<db::Surface*>(armature->getBone("sheet"));
    ASSERT_NE(sheet, nullptr);
    armature->getAnimation()->play("up");
    armature->advanceTime(0.1f);
    EXPECT_NEAR(sheet->_vertices[9], 10.0, 1e-4);
    armature->getAnimation()->fadeIn("right", 0.4f);
    armature->advanceTime(0.2f);
    EXPECT_NEAR(sheet->_vertices[8], 100.0 + 0.5 * 40.0, 1e-4);
    EXPECT_NEAR(sheet->_vertices[9], 50.0 - 0.5 * 40.0, 1e-4);
    Grid grid;
    grid.columns = 2;
    grid.points = {{0, 0}, {100, 0}, {200, 0}, {0, 50}, {120, 30}, {200, 50}};
    expectAt(armature, "b", grid.place(-10, 190));
    armature->dispose();
    factory.getDragonBones()->advanceTime(0.0f);
}

TEST(DragonBonesSurfaces, DamagedSurfacesAreReadAsBonesWithAnErrorLine) {
    auto with = [](const std::string& surface, const std::string& animation) {
        return R"({"name": "s", "armature": [{"name": "s", "bone": [)" + surface +
               R"(, {"name": "on", "parent": "sheet", "transform": {"x": 10}}], "animation": [{"name": "go", "duration": 4)" +
               animation + "}]}]}";
    };
    const std::string good = R"({"type": "surface", "name": "sheet", "segmentX": 1, "segmentY": 1,
      "vertices": [0, 0, 10, 0, 0, 10, 10, 10]})";
    std::string grid100 = R"({"type": "surface", "name": "sheet", "segmentX": 100, "segmentY": 100, "vertices": [0)";
    for (int i = 1; i < 101 * 101 * 2; ++i) {
        grid100 += ",0";
    }
    grid100 += "]}";
    std::string manyFrames = "{}";
    for (int i = 1; i < 206; ++i) {
        manyFrames += ",{}";
    }
    const struct {
        const char* name;
        std::string input;
        bool surface;  // the sheet is still a surface
        const char* errorLine;
    } cases[] = {
        {"no segments", with(R"({"type": "surface", "name": "sheet", "vertices": [0, 0, 1, 0, 0, 1, 1, 1]})", ""), false,
         "no usable segment counts"},
        {"too many segments",
         with(R"({"type": "surface", "name": "sheet", "segmentX": 101, "segmentY": 1, "vertices": []})", ""), false,
         "no usable segment counts"},
        {"a point short",
         with(R"({"type": "surface", "name": "sheet", "segmentX": 1, "segmentY": 1, "vertices": [0, 0, 1, 0, 0, 1, 1]})", ""),
         false, "a point for every corner"},
        {"no points", with(R"({"type": "surface", "name": "sheet", "segmentX": 2, "segmentY": 2})", ""), false,
         "a point for every corner"},
        {"a timeline for a bone", with(good, R"(, "surface": [{"name": "on", "frame": [{"vertices": [1]}]}])"), true,
         "missing surface"},
        {"a timeline without frames", with(good, R"(, "surface": [{"name": "sheet"}])"), true, "missing surface"},
        // 20402 values a frame on a 100 x 100 grid: 206 frames of two bytes each would ask for 4.2 million.
        {"a timeline of more values than fit", with(grid100, R"(, "surface": [{"name": "sheet", "frame": [)" + manyFrames + "]}]"),
         true, "more values than a timeline holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::ParsedCase parsed(c.input);
        ASSERT_NE(parsed.data, nullptr) << parsed.errors.all();
        EXPECT_TRUE(parsed.errors.contains(c.errorLine)) << parsed.errors.all();
        db::Armature* armature = parsed.factory.buildArmature("s", "case");
        ASSERT_NE(armature, nullptr);
        EXPECT_EQ(dynamic_cast<db::Surface*>(armature->getBone("sheet")) != nullptr, c.surface);
        armature->getAnimation()->play("go");
        armature->advanceTime(0.1f);
        // Read as a bone, the sheet places "on" like a bone at its origin.
        if (!c.surface) {
            EXPECT_NEAR(armature->getBone("on")->globalTransformMatrix.tx, 10.0, 1e-5);
        }
        armature->dispose();
        parsed.factory.getDragonBones()->advanceTime(0.0f);
    }
    // A binary surface timeline whose values lie past the frame floats is skipped.
    dbtest::BinaryWriter w;
    w.header = std::string(R"({"name": "surf", "frameRate": 10, "offset": @OFFSETS@, "armature": [{"name": "surf", )") +
               kBones + R"(, "animation": [{"name": "bend", "duration": 10, "bone": [{"name": "sheet", "timeline": [50, 0]}]}]}]})";
    w.timelines = {100, 0, 2, 12, 0, 0, 0, 2};
    w.frames = {0, 1, 10, 0};
    w.frameFloats.assign(20, 0.0f);  // four short of two frames
    const std::string damaged = w.bytes();
    dbtest::TestFactory factory;
    dbtest::ErrorLines errors;
    db::DragonBonesData* data = factory.parseDragonBonesData(damaged.data(), damaged.size(), "bin");
    ASSERT_NE(data, nullptr) << errors.all();
    EXPECT_TRUE(errors.contains("past the data's arrays")) << errors.all();
    EXPECT_EQ(data->getArmature("surf")->getAnimation("bend")->getBoneTimelines("sheet"), nullptr);
}

}  // namespace
