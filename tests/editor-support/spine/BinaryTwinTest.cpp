// The binary twins of the fixtures are made by the test writer from the JSON sources; the committed twins must be
// what the writer makes now (QZ_SPINE_WRITE_TWINS=1 rewrites them), and they must read back to the same data.

#include "BinaryWriter.h"
#include "SpineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace spinetest;

namespace {

// Carries no state; it only ties the fixture name to the tests. Each TEST_P below runs once for
// each name in the list at the end of the file.
class BinaryTwinTest : public testing::TestWithParam<const char *> {};

TEST_P(BinaryTwinTest, CommittedTwinIsTheWritersOutput) {
    std::string name = GetParam();
    // A source that the writer cannot convert gives an empty vector and the reason in `error`.
    // Stopping here also keeps the rewrite below from replacing a twin with an empty file.
    std::string error;
    std::vector<unsigned char> bytes = jsonToBinary(readText(fixturePath(name + ".json")), error);
    ASSERT_FALSE(bytes.empty()) << error;
    // Only the presence of the variable counts, so setting it to 0 rewrites the twins as well.
    if (std::getenv("QZ_SPINE_WRITE_TWINS")) {
        // The stream closes at the end of this block, which flushes it before the file is read
        // back. Moved out of the block, it could leave the comparison with a partly written file.
        std::ofstream out(fixturePath(name + ".skel"), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Read again even after a rewrite, so that run also proves that the bytes reached the disk.
    std::string committed = readText(fixturePath(name + ".skel"));
    // The strings are built with their lengths, so zero bytes inside the data are compared too and
    // any differing byte fails.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), committed) << name << ".skel is stale";
}

// The two readers agree on everything the data holds, not only on what the poses show.
TEST_P(BinaryTwinTest, ReadsLikeItsJsonSource) {
    std::string name = GetParam();
    // The second argument chooses the reader: false loads the JSON source, true the binary twin.
    std::unique_ptr<Loaded> json = loadFixture(name, false), binary = loadFixture(name, true);
    // Both results are dereferenced just below, so a failed load has to stop the test here and
    // show the reader's own error.
    ASSERT_TRUE(json->data) << json->error;
    ASSERT_TRUE(binary->data) << binary->error;
    spine::SkeletonData &a = *json->data, &b = *binary->data;
    EXPECT_EQ(a.getHash(), b.getHash());
    EXPECT_EQ(a.getVersion(), b.getVersion());
    // Sizes are asserted and not merely expected, here and below, because the loops index both
    // sides with the count of the first.
    ASSERT_EQ(a.getBones().size(), b.getBones().size());
    for (size_t i = 0; i < a.getBones().size(); ++i) {
        EXPECT_EQ(a.getBones()[i]->getName(), b.getBones()[i]->getName());
        EXPECT_EQ(a.getBones()[i]->getTransformMode(), b.getBones()[i]->getTransformMode());
        // The lengths took different routes, one parsed from text and one stored as a 32-bit
        // float, so they are compared with a small tolerance.
        EXPECT_FLOAT_EQ(a.getBones()[i]->getLength(), b.getBones()[i]->getLength());
    }
    ASSERT_EQ(a.getSlots().size(), b.getSlots().size());
    for (size_t i = 0; i < a.getSlots().size(); ++i) {
        EXPECT_EQ(a.getSlots()[i]->getAttachmentName(), b.getSlots()[i]->getAttachmentName());
        EXPECT_EQ(a.getSlots()[i]->getBlendMode(), b.getSlots()[i]->getBlendMode());
        // The binary marks a missing dark colour with ffffffff, and this shows that the reader
        // takes it as none and not as white.
        EXPECT_EQ(a.getSlots()[i]->hasDarkColor(), b.getSlots()[i]->hasDarkColor());
    }
    ASSERT_EQ(a.getSkins().size(), b.getSkins().size());
    for (size_t i = 0; i < a.getSkins().size(); ++i) {
        // Looked up by name, because the writer puts the default skin first wherever it stands in
        // the JSON, so positions may differ.
        spine::Skin *sb = b.findSkin(a.getSkins()[i]->getName());
        ASSERT_NE(sb, nullptr);
        // Both maps are walked in step, which works because the writer keeps the order of the
        // JSON's attachments.
        spine::Skin::AttachmentMap::Entries ea = a.getSkins()[i]->getAttachments(), eb = sb->getAttachments();
        while (ea.hasNext()) {
            // Asserted before next() is called, as the second map may run out first.
            ASSERT_TRUE(eb.hasNext());
            spine::Skin::AttachmentMap::Entry &x = ea.next(), &y = eb.next();
            EXPECT_EQ(x._slotIndex, y._slotIndex);
            EXPECT_EQ(x._name, y._name);
            EXPECT_EQ(x._attachment->getName(), y._attachment->getName());
            // Class names are C strings, so their text is compared and not their addresses.
            EXPECT_STREQ(x._attachment->getRTTI().getClassName(), y._attachment->getRTTI().getClassName());
        }
        // The loop ends with the first map, so only this check notices extra attachments in the
        // twin.
        EXPECT_FALSE(eb.hasNext());
    }
    ASSERT_EQ(a.getAnimations().size(), b.getAnimations().size());
    for (size_t i = 0; i < a.getAnimations().size(); ++i) {
        spine::Animation &x = *a.getAnimations()[i], &y = *b.getAnimations()[i];
        EXPECT_EQ(x.getName(), y.getName());
        EXPECT_FLOAT_EQ(x.getDuration(), y.getDuration());
        ASSERT_EQ(x.getTimelines().size(), y.getTimelines().size()) << x.getName().buffer();
        // Only the top five bits of each id are compared. In the Spine runtime a deform timeline's
        // id also includes the id of its attachment, which is handed out per object and so differs
        // between two loads.
        for (size_t t = 0; t < x.getTimelines().size(); ++t)
            EXPECT_EQ(x.getTimelines()[t]->getPropertyId() & 0xF8000000, y.getTimelines()[t]->getPropertyId() & 0xF8000000);
    }
    // For events and constraints only the counts are compared here.
    EXPECT_EQ(a.getEvents().size(), b.getEvents().size());
    EXPECT_EQ(a.getIkConstraints().size(), b.getIkConstraints().size());
    EXPECT_EQ(a.getTransformConstraints().size(), b.getTransformConstraints().size());
    EXPECT_EQ(a.getPathConstraints().size(), b.getPathConstraints().size());
}

// A named skin keeps the bones and constraints it names (IK, then transform, then path ones, as the format lists
// them) and its own attachments; the default skin keeps none of them.
TEST(SpineBinarySkins, NamedSkinKeepsTheBonesConstraintsAndAttachmentsItNames) {
    // The named skin lists "c" before "b", and "t" before "s", against the order of the skeleton,
    // so a reader that sorted them or took them by position would be noticed. All three
    // attachments are called "square" and differ in width (2, 4 and 6), which tells them apart.
    // They give no path, so the fixture atlas needs a region of that name.
    const char *json = R"({
"skeleton": { "hash": "skins", "spine": "3.8.99" },
"bones": [ { "name": "root" }, { "name": "a", "parent": "root" }, { "name": "b", "parent": "root" },
           { "name": "c", "parent": "root" } ],
"slots": [ { "name": "s", "bone": "a" }, { "name": "t", "bone": "b" } ],
"ik": [ { "name": "reach", "order": 0, "bones": [ "a" ], "target": "c" },
        { "name": "grip", "order": 1, "bones": [ "b" ], "target": "c" } ],
"transform": [ { "name": "follow", "order": 2, "bones": [ "a" ], "target": "c" } ],
"path": [ { "name": "along", "order": 3, "bones": [ "b" ], "target": "s" } ],
"skins": [
  { "name": "default", "attachments": { "s": { "square": { "width": 2, "height": 2 } } } },
  { "name": "armoured", "bones": [ "c", "b" ], "ik": [ "grip" ], "transform": [ "follow" ], "path": [ "along" ],
    "attachments": { "t": { "square": { "width": 4, "height": 4 } }, "s": { "square": { "width": 6, "height": 6 } } } }
]
})";
    std::string error;
    std::vector<unsigned char> bytes = jsonToBinary(json, error);
    ASSERT_FALSE(bytes.empty()) << error;
    // Holds the atlas that the reader looks regions up in, and then takes over the data, so the
    // two stay together until the test ends.
    std::unique_ptr<Loaded> loaded = withFixtureAtlas();
    spine::SkeletonBinary reader(loaded->atlas.get());
    loaded->data.reset(reader.readSkeletonData(bytes.data(), static_cast<int>(bytes.size())));
    ASSERT_TRUE(loaded->data) << (reader.getError().buffer() ? reader.getError().buffer() : "");
    spine::SkeletonData &data = *loaded->data;

    spine::Skin *skin = data.findSkin("armoured");
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->getBones().size(), 2u);
    EXPECT_EQ(skin->getBones()[0], data.findBone("c"));
    EXPECT_EQ(skin->getBones()[1], data.findBone("b"));
    ASSERT_EQ(skin->getConstraints().size(), 3u);
    // "grip" is the second IK constraint, at index 1, so a reader that lost the index would give
    // "reach" here.
    EXPECT_EQ(skin->getConstraints()[0], data.findIkConstraint("grip"));
    EXPECT_EQ(skin->getConstraints()[1], data.findTransformConstraint("follow"));
    EXPECT_EQ(skin->getConstraints()[2], data.findPathConstraint("along"));
    // Slots are given by index: "s" is 0 and "t" is 1. The cast gives null both for a missing
    // attachment and for one of another type.
    auto *onT = dynamic_cast<spine::RegionAttachment *>(skin->getAttachment(1, "square"));
    auto *onS = dynamic_cast<spine::RegionAttachment *>(skin->getAttachment(0, "square"));
    ASSERT_NE(onT, nullptr);
    ASSERT_NE(onS, nullptr);
    EXPECT_FLOAT_EQ(onT->getWidth(), 4);
    EXPECT_FLOAT_EQ(onS->getWidth(), 6);

    spine::Skin *defaultSkin = data.getDefaultSkin();
    ASSERT_NE(defaultSkin, nullptr);
    EXPECT_EQ(defaultSkin->getBones().size(), 0u);
    EXPECT_EQ(defaultSkin->getConstraints().size(), 0u);
    auto *defaultOnS = dynamic_cast<spine::RegionAttachment *>(defaultSkin->getAttachment(0, "square"));
    ASSERT_NE(defaultOnS, nullptr);
    EXPECT_FLOAT_EQ(defaultOnS->getWidth(), 2);
    // The default skin names nothing for slot "t", so an attachment here would have leaked in from
    // the named skin.
    EXPECT_EQ(defaultSkin->getAttachment(1, "square"), nullptr);
}

// Each name needs a .json source and a .skel twin among the fixtures. For a new one, add the name
// and run once with the variable set to create the twin.
INSTANTIATE_TEST_SUITE_P(Fixtures, BinaryTwinTest, testing::Values("basic", "ik", "constraints", "mix", "clip"));

} // namespace
