// The binary twins of the fixtures are made by the test writer from the JSON sources; the committed twins must be
// what the writer makes now (QZ_SPINE_WRITE_TWINS=1 rewrites them), and they must read back to the same data.

#include "BinaryWriter.h"
#include "SpineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace spinetest;

namespace {

class BinaryTwinTest : public testing::TestWithParam<const char *> {};

TEST_P(BinaryTwinTest, CommittedTwinIsTheWritersOutput) {
    std::string name = GetParam();
    std::string error;
    std::vector<unsigned char> bytes = jsonToBinary(readText(fixturePath(name + ".json")), error);
    ASSERT_FALSE(bytes.empty()) << error;
    if (std::getenv("QZ_SPINE_WRITE_TWINS")) {
        std::ofstream out(fixturePath(name + ".skel"), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string committed = readText(fixturePath(name + ".skel"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), committed) << name << ".skel is stale";
}

// The two readers agree on everything the data holds, not only on what the poses show.
TEST_P(BinaryTwinTest, ReadsLikeItsJsonSource) {
    std::string name = GetParam();
    std::unique_ptr<Loaded> json = loadFixture(name, false), binary = loadFixture(name, true);
    ASSERT_TRUE(json->data) << json->error;
    ASSERT_TRUE(binary->data) << binary->error;
    spine::SkeletonData &a = *json->data, &b = *binary->data;
    EXPECT_EQ(a.getHash(), b.getHash());
    EXPECT_EQ(a.getVersion(), b.getVersion());
    ASSERT_EQ(a.getBones().size(), b.getBones().size());
    for (size_t i = 0; i < a.getBones().size(); ++i) {
        EXPECT_EQ(a.getBones()[i]->getName(), b.getBones()[i]->getName());
        EXPECT_EQ(a.getBones()[i]->getTransformMode(), b.getBones()[i]->getTransformMode());
        EXPECT_FLOAT_EQ(a.getBones()[i]->getLength(), b.getBones()[i]->getLength());
    }
    ASSERT_EQ(a.getSlots().size(), b.getSlots().size());
    for (size_t i = 0; i < a.getSlots().size(); ++i) {
        EXPECT_EQ(a.getSlots()[i]->getAttachmentName(), b.getSlots()[i]->getAttachmentName());
        EXPECT_EQ(a.getSlots()[i]->getBlendMode(), b.getSlots()[i]->getBlendMode());
        EXPECT_EQ(a.getSlots()[i]->hasDarkColor(), b.getSlots()[i]->hasDarkColor());
    }
    ASSERT_EQ(a.getSkins().size(), b.getSkins().size());
    for (size_t i = 0; i < a.getSkins().size(); ++i) {
        spine::Skin *sb = b.findSkin(a.getSkins()[i]->getName());
        ASSERT_NE(sb, nullptr);
        spine::Skin::AttachmentMap::Entries ea = a.getSkins()[i]->getAttachments(), eb = sb->getAttachments();
        while (ea.hasNext()) {
            ASSERT_TRUE(eb.hasNext());
            spine::Skin::AttachmentMap::Entry &x = ea.next(), &y = eb.next();
            EXPECT_EQ(x._slotIndex, y._slotIndex);
            EXPECT_EQ(x._name, y._name);
            EXPECT_EQ(x._attachment->getName(), y._attachment->getName());
            EXPECT_STREQ(x._attachment->getRTTI().getClassName(), y._attachment->getRTTI().getClassName());
        }
        EXPECT_FALSE(eb.hasNext());
    }
    ASSERT_EQ(a.getAnimations().size(), b.getAnimations().size());
    for (size_t i = 0; i < a.getAnimations().size(); ++i) {
        spine::Animation &x = *a.getAnimations()[i], &y = *b.getAnimations()[i];
        EXPECT_EQ(x.getName(), y.getName());
        EXPECT_FLOAT_EQ(x.getDuration(), y.getDuration());
        ASSERT_EQ(x.getTimelines().size(), y.getTimelines().size()) << x.getName().buffer();
        for (size_t t = 0; t < x.getTimelines().size(); ++t)
            EXPECT_EQ(x.getTimelines()[t]->getPropertyId() & 0xF8000000, y.getTimelines()[t]->getPropertyId() & 0xF8000000);
    }
    EXPECT_EQ(a.getEvents().size(), b.getEvents().size());
    EXPECT_EQ(a.getIkConstraints().size(), b.getIkConstraints().size());
    EXPECT_EQ(a.getTransformConstraints().size(), b.getTransformConstraints().size());
    EXPECT_EQ(a.getPathConstraints().size(), b.getPathConstraints().size());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BinaryTwinTest, testing::Values("basic", "ik", "constraints", "mix", "clip"));

} // namespace
