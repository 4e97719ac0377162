// The runtime's own string, array and allocation hooks, the atlas layout and the world-vertex writers.

#include "SpineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <vector>

using namespace spine;
using namespace spinetest;

namespace {

TEST(SpineString, NoTextDiffersFromEmptyText) {
    String none, empty(""), copyOfNone(none), copyOfEmpty(empty);
    EXPECT_EQ(none.buffer(), nullptr);
    EXPECT_EQ(copyOfNone.buffer(), nullptr);
    ASSERT_NE(empty.buffer(), nullptr);
    EXPECT_STREQ(copyOfEmpty.buffer(), "");
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(none == empty);
    EXPECT_TRUE(String("ab") == String("ab"));
    String s("a");
    s.append(String()).append("b").append(3);
    EXPECT_STREQ(s.buffer(), "ab3");
    s = none;
    EXPECT_EQ(s.buffer(), nullptr);
    EXPECT_EQ(String("dir/file.atlas").lastIndexOf('/'), 3);
    EXPECT_STREQ(String("dir/file").substring(4).buffer(), "file");
}

TEST(SpineVector, GrowsShrinksAndCopiesItsOwnElements) {
    Vector<String> v;
    v.add(String("x"));
    for (int i = 0; i < 20; ++i) v.add(v[0]); // the added value lives in the vector while it grows
    EXPECT_EQ(v.size(), 21u);
    EXPECT_STREQ(v[20].buffer(), "x");
    v.removeAt(0);
    EXPECT_EQ(v.size(), 20u);
    v.setSize(3, String("y"));
    EXPECT_EQ(v.size(), 3u);
    v.setSize(5, String("y"));
    EXPECT_STREQ(v[4].buffer(), "y");
    Vector<String> copy(v);
    EXPECT_TRUE(copy == v);
    EXPECT_EQ(copy.indexOf(String("y")), 3);
    copy.clearAndRelease();
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(copy.getCapacity(), 0u);
    EXPECT_EQ(copy.buffer(), nullptr);
    copy.add(String("z")); // and grows again from nothing
    EXPECT_STREQ(copy[0].buffer(), "z");
}

// Storage given to an array holds its elements until they outgrow it, and is never freed by it (the stack array
// here would be, under the default hooks, a free of memory malloc never gave).
TEST(SpineVector, GivenStorageHoldsTheElementsUntilTheyOutgrowIt) {
    int storage[3] = {-1, -1, -1};
    {
        Vector<int> v;
        v.add(9); // a buffer of its own first, given back for the storage
        v.useStorage(storage, 3);
        EXPECT_EQ(v.size(), 0u);
        EXPECT_EQ(v.getCapacity(), 3u);
        for (int i = 0; i < 3; ++i) v.add(i * 10);
        EXPECT_EQ(v.buffer(), storage);
        EXPECT_EQ(storage[2], 20);
        Vector<int> copy(v);
        EXPECT_NE(copy.buffer(), storage);
        v.add(30); // past the storage: into a buffer of its own, the elements kept
        EXPECT_NE(v.buffer(), storage);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[3], 30);
        v[0] = 5;
        EXPECT_EQ(storage[0], 0);
    }
    {
        Vector<int> v;
        v.useStorage(storage, 3);
        v.setSize(2, 7);
        EXPECT_EQ(storage[1], 7);
        v.clearAndRelease();
        EXPECT_EQ(v.buffer(), nullptr);
    }
}

// Counts every block taken and given back, and remembers the released addresses.
class CountingExtension : public DefaultSpineExtension {
public:
    void *_alloc(size_t size, const char *file, int line) override {
        void *p = DefaultSpineExtension::_alloc(size, file, line);
        if (p) ++live;
        return p;
    }
    void *_calloc(size_t size, const char *file, int line) override {
        void *p = DefaultSpineExtension::_calloc(size, file, line);
        if (p) ++live;
        return p;
    }
    void _free(void *mem, const char *file, int line) override {
        if (mem) {
            --live;
            freed.insert(mem);
        }
        DefaultSpineExtension::_free(mem, file, line);
    }
    void _ended(void *object, const char *, int) override { gone.insert(object); }
    long live = 0;
    std::set<void *> freed;
    std::set<void *> gone; // objects told as ended inside a larger block
};

TEST(SpineExtensionHooks, EveryBlockGoesBackThroughTheFreeHook) {
    CountingExtension extension;
    SpineExtension *previous = SpineExtension::getInstance();
    SpineExtension::setInstance(&extension);
    void *dataAddress = nullptr, *skeletonAddress = nullptr, *entryAddress = nullptr;
    std::vector<void *> posed; // every bone and slot: a host keying views by address must see each one go
    {
        std::unique_ptr<Loaded> loaded = loadFixture("mix", false);
        ASSERT_TRUE(loaded->data) << loaded->error;
        dataAddress = loaded->data.get();
        Skeleton *skeleton = new Skeleton(loaded->data.get());
        skeletonAddress = skeleton;
        AnimationStateData stateData(loaded->data.get());
        AnimationState *state = new AnimationState(&stateData);
        entryAddress = state->setAnimation(0, String("walk"), true);
        state->update(0.1f);
        state->apply(*skeleton);
        for (size_t i = 0; i < skeleton->getBones().size(); ++i) posed.push_back(skeleton->getBones()[i]);
        for (size_t i = 0; i < skeleton->getSlots().size(); ++i) posed.push_back(skeleton->getSlots()[i]);
        delete state;
        delete skeleton;
        EXPECT_GT(extension.live, 0);
    }
    SpineExtension::setInstance(previous);
    EXPECT_EQ(extension.live, 0) << "blocks taken through the hooks and not given back";
    EXPECT_TRUE(extension.freed.count(dataAddress));
    EXPECT_TRUE(extension.freed.count(skeletonAddress));
    EXPECT_TRUE(extension.freed.count(entryAddress));
    ASSERT_FALSE(posed.empty());
    for (void *object : posed)
        EXPECT_TRUE(extension.freed.count(object) || extension.gone.count(object)) << "bone or slot at " << object;
}

TEST(SpineAtlas, ReadsPagesAndRegionsOfTheLayout) {
    CountingTextureLoader loader;
    {
        Atlas atlas(String(fixturePath("fixtures.atlas").c_str()), &loader);
        ASSERT_EQ(atlas.getPages().size(), 1u) << (atlas.getError().buffer() ? atlas.getError().buffer() : "");
        AtlasPage &page = *atlas.getPages()[0];
        EXPECT_STREQ(page.name.buffer(), "fixtures.png");
        EXPECT_EQ(loader.lastPath, fixturePath("fixtures.png"));
        EXPECT_EQ(page.width, 256);
        EXPECT_EQ(page.height, 256);
        EXPECT_EQ(page.format, Format_RGBA8888);
        EXPECT_EQ(page.minFilter, TextureFilter_Linear);
        EXPECT_EQ(page.magFilter, TextureFilter_Linear);
        EXPECT_EQ(page.uWrap, TextureWrap_ClampToEdge);
        EXPECT_EQ(page.getRendererObject(), &loader.token);
        EXPECT_EQ(atlas.getRegions().size(), 6u);

        AtlasRegion &rect = *atlas.findRegion(String("rect"));
        EXPECT_FLOAT_EQ(rect.u, 40 / 256.0f);
        EXPECT_FLOAT_EQ(rect.u2, 80 / 256.0f);
        EXPECT_FLOAT_EQ(rect.v2, 20 / 256.0f);
        EXPECT_EQ(rect.originalWidth, 48);
        EXPECT_EQ(rect.originalHeight, 24);
        EXPECT_FLOAT_EQ(rect.offsetX, 4);
        EXPECT_FLOAT_EQ(rect.offsetY, 2);
        EXPECT_EQ(rect.index, -1);

        AtlasRegion &rot = *atlas.findRegion(String("rot"));
        EXPECT_TRUE(rot.rotate);
        EXPECT_EQ(rot.degrees, 90);
        EXPECT_FLOAT_EQ(rot.u2, 20 / 256.0f); // rotated: the packed width is the height
        EXPECT_FLOAT_EQ(rot.v2, 70 / 256.0f);

        AtlasRegion &red = *atlas.findRegion(String("red"));
        ASSERT_EQ(red.splits.size(), 4u);
        EXPECT_EQ(red.splits[2], 2);
        ASSERT_EQ(red.pads.size(), 4u);
        EXPECT_EQ(red.pads[3], 1);
        EXPECT_EQ(red.index, 0);
        EXPECT_EQ(atlas.findRegion(String("none")), nullptr);

        atlas.flipV();
        EXPECT_FLOAT_EQ(rect.v2, 1 - 20 / 256.0f);
    }
    EXPECT_EQ(loader.loads, 1);
    EXPECT_EQ(loader.unloads, 1);

    // The repeat values.
    std::string text = readText(fixturePath("fixtures.atlas"));
    for (auto [value, u, v] : {std::tuple{"x", TextureWrap_Repeat, TextureWrap_ClampToEdge},
                               std::tuple{"y", TextureWrap_ClampToEdge, TextureWrap_Repeat},
                               std::tuple{"xy", TextureWrap_Repeat, TextureWrap_Repeat}}) {
        std::string t = text;
        t.replace(t.find("repeat: none"), 12, std::string("repeat: ") + value);
        Atlas atlas(t.data(), static_cast<int>(t.size()), "", nullptr);
        ASSERT_EQ(atlas.getPages().size(), 1u);
        EXPECT_EQ(atlas.getPages()[0]->uWrap, u) << value;
        EXPECT_EQ(atlas.getPages()[0]->vWrap, v) << value;
    }
}

TEST(SpineWorldVertices, OffsetAndStrideLeaveTheOtherFloats) {
    std::unique_ptr<Loaded> loaded = loadFixture("basic", false);
    ASSERT_TRUE(loaded->data) << loaded->error;
    Skeleton skeleton(loaded->data.get());
    skeleton.updateWorldTransform();
    Slot &head = *skeleton.findSlot(String("head"));
    auto *region = static_cast<RegionAttachment *>(head.getAttachment());
    float packed[8], strided[13];
    region->computeWorldVertices(head.getBone(), packed, 0, 2);
    std::fill(std::begin(strided), std::end(strided), -1.0f);
    region->computeWorldVertices(head.getBone(), strided, 1, 3);
    for (int i = 0; i < 13; ++i) {
        bool written = i >= 1 && i <= 11 && (i - 1) % 3 < 2;
        if (written)
            EXPECT_FLOAT_EQ(strided[i], packed[(i - 1) / 3 * 2 + (i - 1) % 3]) << i;
        else
            EXPECT_EQ(strided[i], -1.0f) << i;
    }

    Slot &flag = *skeleton.findSlot(String("flag"));
    auto *mesh = static_cast<VertexAttachment *>(flag.getAttachment());
    float all[10], four[16];
    mesh->computeWorldVertices(flag, 0, 10, all, 0, 2);
    std::fill(std::begin(four), std::end(four), -1.0f);
    mesh->computeWorldVertices(flag, 0, 8, four, 0, 4);
    for (int i = 0; i < 16; ++i) {
        if (i % 4 < 2)
            EXPECT_FLOAT_EQ(four[i], all[i / 4 * 2 + i % 4]) << i;
        else
            EXPECT_EQ(four[i], -1.0f) << i;
    }
    // A start past the first vertex reads from there.
    float tail[4];
    mesh->computeWorldVertices(flag, 6, 4, tail, 0, 2);
    EXPECT_FLOAT_EQ(tail[0], all[6]);
    EXPECT_FLOAT_EQ(tail[3], all[9]);
}

// A region's corner, and a vertex of a mesh no bones weigh, is the bone's world axes times its point in the bone's
// space, plus the bone's world position: (a x + b y + worldX, c x + d y + worldY). Small halves and integers keep
// every product and sum exact, so that each point is, to the bit, the value worked out by hand, packed in pairs and
// strided alike (the mesh's fifth point is one past the last pair).
TEST(SpineWorldVertices, BoneSpacePointsAreTheBonesAxesTimesThem) {
    std::unique_ptr<Loaded> loaded = loadFixture("basic", false);
    ASSERT_TRUE(loaded->data) << loaded->error;
    Skeleton skeleton(loaded->data.get());
    Slot &slot = *skeleton.findSlot(String("head"));
    Bone &bone = slot.getBone();
    bone.setA(2);
    bone.setB(-1);
    bone.setC(0.5f);
    bone.setD(3);
    bone.setWorldX(10);
    bone.setWorldY(-4);
    RegionAttachment region(String("corners"));
    MeshAttachment mesh(String("points"));
    const float local[10] = {1, 2, -3, 0.5f, -0.25f, -6, 4, -1.5f, 0.5f, 0.25f};
    for (int i = 0; i < 8; ++i) region.getOffset()[static_cast<size_t>(i)] = local[i];
    for (float v : local) mesh.getVertices().add(v);
    mesh.setWorldVerticesLength(10);
    const float expected[10] = {2 - 2 + 10.0f, 0.5f + 6 - 4, -6 - 0.5f + 10, -1.5f + 1.5f - 4, -0.5f + 6 + 10,
                                -0.125f - 18 - 4, 8 + 1.5f + 10, 2 - 4.5f - 4, 1 - 0.25f + 10, 0.25f + 0.75f - 4};
    ASSERT_EQ(slot.getDeform().size(), 0u);
    for (size_t stride : {2, 3, 5}) {
        for (size_t points : {4, 5}) {
            std::vector<float> out(2 + points * stride, -1);
            if (points == 4)
                region.computeWorldVertices(bone, out.data(), 1, stride);
            else
                mesh.computeWorldVertices(slot, 0, 10, out.data(), 1, stride);
            for (size_t i = 0; i < out.size(); ++i) {
                const size_t point = (i - 1) / stride, lane = (i - 1) % stride;
                const float want = i >= 1 && point < points && lane < 2 ? expected[point * 2 + lane] : -1;
                EXPECT_EQ(out[i], want) << (points == 4 ? "region" : "mesh") << ", stride " << stride << ", float "
                                        << i;
            }
        }
    }
}

TEST(SpineSkin, MapOrderSharingAndCopies) {
    std::unique_ptr<Loaded> loaded = loadFixture("basic", false);
    ASSERT_TRUE(loaded->data) << loaded->error;
    Skin &defaultSkin = *loaded->data->getDefaultSkin();
    // Entries come bucket by bucket in slot order.
    Skin::AttachmentMap::Entries entries = defaultSkin.getAttachments();
    size_t lastSlot = 0, count = 0;
    while (entries.hasNext()) {
        Skin::AttachmentMap::Entry &entry = entries.next();
        EXPECT_GE(entry._slotIndex, lastSlot);
        lastSlot = entry._slotIndex;
        ++count;
    }
    EXPECT_EQ(count, 12u);

    Skin shared(String("shared")), copied(String("copied"));
    shared.addSkin(&defaultSkin);
    copied.copySkin(&defaultSkin);
    Attachment *mesh = defaultSkin.getAttachment(1, String("armMesh"));
    EXPECT_EQ(shared.getAttachment(1, String("armMesh")), mesh);
    EXPECT_EQ(mesh->getRefCount(), 2);
    auto *copy = static_cast<MeshAttachment *>(copied.getAttachment(1, String("armMesh")));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, mesh);
    EXPECT_EQ(copy->getParentMesh(), mesh) << "a copied skin links its meshes to the originals";
    shared.removeAttachment(1, String("armMesh"));
    EXPECT_EQ(mesh->getRefCount(), 1);
    EXPECT_EQ(shared.getAttachment(99, String("armMesh")), nullptr);

    Vector<String> names;
    defaultSkin.findNamesForSlot(1, names);
    EXPECT_EQ(names.size(), 3u);
}

// The remainder the timelines and tracks loop their times with is, to the bit, the C library's: for times long
// past their animation's length, for times a float away from a whole number of lengths on either side, and for the
// signs, zeros, infinities, no-numbers and ratios past 2^23 the library alone handles.
TEST(SpineMath, RemainderIsTheLibrarysToTheBit) {
    const auto bits = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof(b));
        return b;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::pair<float, float>> cases = {
        {1000.0167f, 2}, {0.5f, 2}, {2, 2}, {6, 2}, {1.9999999f, 2}, {123.456f, 0.1f}, {7, 0.3333333f},
        {16777216, 3}, {8388607, 1}, {8388608, 1}, {1e30f, 1}, {1e-40f, 1e-41f}, {3, 1e-45f}, {-5.5f, 2},
        {0.0f, 2}, {-0.0f, 2}, {5, -2}, {5, 0}, {inf, 2}, {5, inf}, {nan, 2}, {5, nan}, {1e-30f, 2},
    };
    // A whole number of lengths, and one float either side of it.
    for (float length : {2.0f, 0.1f, 1.7f, 3.3333333f, 1e-3f}) {
        for (int k : {1, 3, 7, 100, 4097, 1000003}) {
            const float whole = static_cast<float>(k) * length;
            cases.push_back({whole, length});
            cases.push_back({std::nextafter(whole, 0.0f), length});
            cases.push_back({std::nextafter(whole, inf), length});
        }
    }
    for (const auto &c : cases) {
        const float expected = std::fmod(c.first, c.second), got = MathUtil::fmod(c.first, c.second);
        EXPECT_TRUE(bits(got) == bits(expected) || (std::isnan(got) && std::isnan(expected)))
            << c.first << " mod " << c.second << ": " << got << ", the library " << expected;
    }
    // A spread of positive pairs over many magnitudes, from a fixed sequence.
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    int differing = 0;
    for (int i = 0; i < 200000; ++i) {
        const float b = std::ldexp(static_cast<float>(next() >> 8) / 16777216.0f + 0.5f, static_cast<int>(next() % 40) - 20);
        const float a = b * std::ldexp(static_cast<float>(next() >> 8) / 16777216.0f, static_cast<int>(next() % 26));
        differing += bits(MathUtil::fmod(a, b)) != bits(std::fmod(a, b));
    }
    EXPECT_EQ(differing, 0);
}

// A bone's world axes are its x axis turned by rotation + shearX and its y axis by rotation + 90 + shearY, scaled
// by scaleX and scaleY, then turned by a parent's rotation: equal shears (none, or both alike) and unequal ones,
// at the root and below a parent turned by 40 degrees. The expected axes come from the angles themselves.
// Sets a bone's local rotation, shears and scales.
void setAxes(Bone &bone, float rotation, float shearX, float shearY, float scaleX, float scaleY) {
    bone.setRotation(rotation);
    bone.setShearX(shearX);
    bone.setShearY(shearY);
    bone.setScaleX(scaleX);
    bone.setScaleY(scaleY);
}

TEST(SpineBone, WorldAxesFollowRotationShearAndScale) {
    struct Case {
        float rotation, shearX, shearY, scaleX, scaleY;
    };
    const Case cases[] = {
        {30, 0, 0, 1, 1},     {30, 15, 15, 1, 1},  {0, 0, 30, 1, 1},    {-90, 10, -20, 2, 0.5f},
        {135, -25, -25, 1.5f, -0.75f}, {200, 40, 0, -1, 1},
    };
    CountingTextureLoader loader;
    Atlas atlas(String(fixturePath("fixtures.atlas").c_str()), &loader);
    SkeletonJson reader(&atlas);
    std::unique_ptr<SkeletonData> data(reader.readSkeletonData(
        R"({"bones": [{"name": "root"}, {"name": "child", "parent": "root", "x": 3, "y": 4}]})"));
    ASSERT_TRUE(data) << (reader.getError().buffer() ? reader.getError().buffer() : "");
    Skeleton skeleton(data.get());
    Bone &root = *skeleton.getBones()[0];
    Bone &child = *skeleton.getBones()[1];
    constexpr double kRad = 3.14159265358979323846 / 180;
    for (const Case &c : cases) {
        for (Bone *bone : {&root, &child}) {
            const double parentTurn = bone == &child ? 40 : 0;
            if (bone == &child)
                setAxes(root, 40, 0, 0, 1, 1);
            else
                setAxes(root, c.rotation, c.shearX, c.shearY, c.scaleX, c.scaleY);
            setAxes(child, c.rotation, c.shearX, c.shearY, c.scaleX, c.scaleY);
            skeleton.updateWorldTransform();
            const double xAxis = (parentTurn + c.rotation + c.shearX) * kRad;
            const double yAxis = (parentTurn + c.rotation + 90 + c.shearY) * kRad;
            const char *which = bone == &child ? "child" : "root";
            SCOPED_TRACE(testing::Message() << which << " rotation " << c.rotation << " shear " << c.shearX << ", "
                                            << c.shearY);
            EXPECT_NEAR(bone->getA(), std::cos(xAxis) * c.scaleX, 1e-5);
            EXPECT_NEAR(bone->getC(), std::sin(xAxis) * c.scaleX, 1e-5);
            EXPECT_NEAR(bone->getB(), std::cos(yAxis) * c.scaleY, 1e-5);
            EXPECT_NEAR(bone->getD(), std::sin(yAxis) * c.scaleY, 1e-5);
        }
    }
    // Below the turned root, the child's origin is its offset turned by 40 degrees.
    EXPECT_NEAR(child.getWorldX(), 3 * std::cos(40 * kRad) - 4 * std::sin(40 * kRad), 1e-5);
    EXPECT_NEAR(child.getWorldY(), 3 * std::sin(40 * kRad) + 4 * std::cos(40 * kRad), 1e-5);
}

// A chain of bones that inherit their parent's whole transform: each world transform is the parent's times the
// bone's local one (turned by rotation + shear, scaled, moved by its offset), the applied values are the local
// ones, and updating a bone by itself (as constraints do) gives the bits the skeleton's update gave.
TEST(SpineBone, ChainWorldIsTheParentsTransformTimesTheLocalOne) {
    struct Local {
        float x, y, rotation, scaleX, scaleY, shearX, shearY;
    };
    const Local chain[] = {
        {1, 2, 25, 1.5f, 0.5f, 10, -5}, {3, -1, -60, 0.8f, 1.25f, 0, 0}, {-2, 4, 170, -1, 2, 30, 30},
        {0.5f, 0.25f, 90, 1, -1, -45, 20},
    };
    std::unique_ptr<Loaded> loaded = loadJson(R"({"bones": [{"name": "root"}, {"name": "a", "parent": "root"},
        {"name": "b", "parent": "a"}, {"name": "c", "parent": "b"}]})");
    ASSERT_TRUE(loaded->data) << loaded->error;
    Skeleton skeleton(loaded->data.get());
    ASSERT_EQ(skeleton.getBones().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        Bone &bone = *skeleton.getBones()[i];
        const Local &l = chain[i];
        bone.setX(l.x);
        bone.setY(l.y);
        setAxes(bone, l.rotation, l.shearX, l.shearY, l.scaleX, l.scaleY);
    }
    skeleton.updateWorldTransform();
    constexpr double kRad = 3.14159265358979323846 / 180;
    double pa = 1, pb = 0, pc = 0, pd = 1, px = 0, py = 0; // above the root: the skeleton at the origin, unscaled
    for (size_t i = 0; i < 4; ++i) {
        Bone &bone = *skeleton.getBones()[i];
        const Local &l = chain[i];
        SCOPED_TRACE(testing::Message() << "bone " << i);
        const double xAxis = (l.rotation + l.shearX) * kRad, yAxis = (l.rotation + 90 + l.shearY) * kRad;
        const double la = std::cos(xAxis) * l.scaleX, lb = std::cos(yAxis) * l.scaleY;
        const double lc = std::sin(xAxis) * l.scaleX, ld = std::sin(yAxis) * l.scaleY;
        const double wx = pa * l.x + pb * l.y + px, wy = pc * l.x + pd * l.y + py;
        const double a = pa * la + pb * lc, b = pa * lb + pb * ld, c = pc * la + pd * lc, d = pc * lb + pd * ld;
        EXPECT_NEAR(bone.getWorldX(), wx, 1e-4);
        EXPECT_NEAR(bone.getWorldY(), wy, 1e-4);
        EXPECT_NEAR(bone.getA(), a, 1e-5);
        EXPECT_NEAR(bone.getB(), b, 1e-5);
        EXPECT_NEAR(bone.getC(), c, 1e-5);
        EXPECT_NEAR(bone.getD(), d, 1e-5);
        const float applied[] = {bone.getAX(), bone.getAY(), bone.getAppliedRotation(), bone.getAScaleX(),
                                 bone.getAScaleY(), bone.getAShearX(), bone.getAShearY()};
        const float local[] = {l.x, l.y, l.rotation, l.scaleX, l.scaleY, l.shearX, l.shearY};
        for (size_t k = 0; k < 7; ++k) EXPECT_EQ(applied[k], local[k]) << "applied value " << k;
        EXPECT_TRUE(bone.isAppliedValid());
        const float world[] = {bone.getA(), bone.getB(), bone.getC(), bone.getD(), bone.getWorldX(),
                               bone.getWorldY()};
        bone.setAppliedValid(false);
        bone.update();
        const float again[] = {bone.getA(), bone.getB(), bone.getC(), bone.getD(), bone.getWorldX(),
                               bone.getWorldY()};
        for (size_t k = 0; k < 6; ++k) EXPECT_EQ(again[k], world[k]) << "world value " << k << " by itself";
        EXPECT_TRUE(bone.isAppliedValid());
        pa = a, pb = b, pc = c, pd = d, px = wx, py = wy;
    }
}

TEST(SpineSkeleton, SkinSwitchAttachmentsAndBounds) {
    std::unique_ptr<Loaded> loaded = loadFixture("basic", false);
    ASSERT_TRUE(loaded->data) << loaded->error;
    Skeleton skeleton(loaded->data.get());
    skeleton.updateWorldTransform();
    Slot &arm = *skeleton.findSlot(String("arm"));
    Attachment *defaultMesh = arm.getAttachment();
    skeleton.setSkin(String("alt"));
    EXPECT_NE(arm.getAttachment(), defaultMesh) << "the new skin's attachment replaces the old skin's";
    EXPECT_STREQ(arm.getAttachment()->getName().buffer(), "armMesh");
    skeleton.setAttachment(String("armR"), String("blue"));
    EXPECT_STREQ(skeleton.findSlot(String("armR"))->getAttachment()->getName().buffer(), "blue");
    skeleton.setAttachment(String("armR"), String());
    EXPECT_EQ(skeleton.findSlot(String("armR"))->getAttachment(), nullptr);
    EXPECT_EQ(skeleton.getAttachment(String("head"), String("nothing")), nullptr);
    EXPECT_EQ(skeleton.findBoneIndex(String("hand")), 7);
    EXPECT_EQ(skeleton.getRootBone(), skeleton.getBones()[0]);

    float x, y, w, h;
    Vector<float> buffer;
    skeleton.getBounds(x, y, w, h, buffer);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);

    SkeletonBounds bounds;
    bounds.update(skeleton, true);
    ASSERT_EQ(bounds.getBoundingBoxes().size(), 1u);
    Bone &torso = *skeleton.findBone(String("torso"));
    float cx, cy;
    torso.localToWorld(30, 0, cx, cy);
    EXPECT_TRUE(bounds.aabbcontainsPoint(cx, cy));
    EXPECT_EQ(bounds.containsPoint(cx, cy), bounds.getBoundingBoxes()[0]);
    EXPECT_EQ(bounds.containsPoint(cx + 1000, cy), nullptr);
    EXPECT_EQ(bounds.intersectsSegment(cx - 1000, cy, cx + 1000, cy), bounds.getBoundingBoxes()[0]);
    EXPECT_TRUE(bounds.aabbIntersectsSkeleton(bounds));
    EXPECT_NE(bounds.getPolygon(bounds.getBoundingBoxes()[0]), nullptr);
    float lx, ly;
    torso.worldToLocal(cx, cy, lx, ly);
    EXPECT_NEAR(lx, 30, 1e-3);
    EXPECT_NEAR(ly, 0, 1e-3);
    SkeletonBounds empty;
    EXPECT_EQ(empty.getWidth(), 0);
}

} // namespace

namespace {

// A later entry of the same name replaces a linked mesh in its skin before the links are resolved; both readers
// drop the replaced mesh instead of resolving a freed one.
TEST(SpineReaders, ReplacedLinkedMeshIsDroppedNotResolved) {
    std::string json = readText(fixturePath("basic.json"));
    const std::string linked = "\"armLinked\": { \"type\": \"linkedmesh\", \"parent\": \"armMesh\", \"path\": \"rect\", \"width\": 48, \"height\": 24 },";
    size_t at = json.find(linked);
    ASSERT_NE(at, std::string::npos);
    std::string second = linked;
    second.replace(second.find("\"rect\""), 6, "\"square\"");
    json.insert(at + linked.size(), "\n        " + second);
    const std::unique_ptr<Loaded> loaded = loadJson(json);
    ASSERT_TRUE(loaded->data) << loaded->error;
    SkeletonData *data = loaded->data.get();
    auto *mesh = static_cast<MeshAttachment *>(data->getDefaultSkin()->getAttachment(1, String("armLinked")));
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->getPath().buffer(), "square");
    EXPECT_EQ(mesh->getRefCount(), 1);
    EXPECT_EQ(mesh->getParentMesh(), data->getDefaultSkin()->getAttachment(1, String("armMesh")));
}

} // namespace
