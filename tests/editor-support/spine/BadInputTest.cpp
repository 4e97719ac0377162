// Damaged atlases, skeleton JSON and skeleton binaries: each reader gives no data and one error line, and never
// reads outside its input (the sanitizer pass and the fuzz targets run the same readers).

#include "BinaryWriter.h"
#include "SpineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace spine;
using namespace spinetest;

namespace {

// Only the first match is swapped, so `from` has to carry enough surrounding text to reach the
// intended place before any other. If the fixture no longer holds the text, the test is marked as
// failed and the input comes back unchanged, so a case cannot quietly go on with undamaged data.
std::string replaced(std::string text, const std::string &from, const std::string &to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture text not found: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The ASSERT leaves only this helper, before a null buffer could be turned into a std::string; the
// calling test goes on with its next case.
void expectErrorLine(const String &error, const std::string &expectedPart, const std::string &what) {
    ASSERT_NE(error.buffer(), nullptr) << what;
    std::string text = error.buffer();
    EXPECT_NE(text.find(expectedPart), std::string::npos) << what << ": " << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << what << ": one line";
}

// One damaged atlas: a label for failure messages, the full text, and a part the error line must
// contain. The text is a std::string because it is passed on with its length and may hold zero
// bytes.
struct AtlasCase {
    const char *name;
    std::string text;
    const char *error;
};

TEST(SpineBadInput, AtlasGivesNoPagesAndOneErrorLine) {
    // The two cut cases end just before a key found in this text. If such a key went missing, find
    // would give npos, substr would keep the whole atlas, and the case would fail because pages
    // appear.
    std::string good = readText(fixturePath("fixtures.atlas"));
    std::vector<AtlasCase> cases = {
        {"empty", "", "no page"},
        {"truncated in a region", good.substr(0, good.find("orig: 48")), "expected \"orig"},
        {"truncated in the page header", good.substr(0, good.find("filter:")), "expected \"filter"},
        {"garbage", std::string("\x01\xff\x7f garbage\n:::\n\x00zz", 20), "format"},
        {"unknown format", replaced(good, "RGBA8888", "RGBA9999"), "unknown format"},
        {"non-numeric position", replaced(good, "xy: 40, 0", "xy: forty, 0"), "expected \"xy"},
        {"huge size", replaced(good, "size: 32, 32", "size: 99999999999999999999, 32"), "expected \"size"},
        {"negative size", replaced(good, "size: 40, 20", "size: -40, 20"), "expected \"size"},
        {"split with three values", replaced(good, "split: 1, 1, 2, 2", "split: 1, 1, 2"), "split or pad"},
        {"unknown repeat", replaced(good, "repeat: none", "repeat: sideways"), "unknown repeat"},
    };
    for (const AtlasCase &c : cases) {
        // Declared before the atlas that is given its address, so it is destroyed after it. A new
        // loader per case also starts the load count afresh.
        CountingTextureLoader loader;
        Atlas atlas(c.text.data(), static_cast<int>(c.text.size()), "dir", &loader);
        EXPECT_EQ(atlas.getPages().size(), 0u) << c.name;
        EXPECT_EQ(atlas.getRegions().size(), 0u) << c.name;
        // A failure late in the text must not leave textures behind from pages that were read
        // before it, so the count has to stay at zero.
        EXPECT_EQ(loader.loads, 0) << c.name << ": no texture for a failed atlas";
        expectErrorLine(atlas.getError(), c.error, c.name);
    }
    CountingTextureLoader loader;
    // This constructor takes a path instead of text, so the failure comes from opening the file
    // and not from parsing it.
    Atlas missing(String("/nonexistent/none.atlas"), &loader);
    EXPECT_EQ(missing.getPages().size(), 0u);
    expectErrorLine(missing.getError(), "Unable to read atlas file", "missing file");
}

struct SkeletonCase {
    const char *name;
    std::string json;
    const char *error;
};

// Builds the damaged skeletons from the fixtures on each call. The JSON test runs all of them, and
// the binary test picks some by name, so renaming a case here means changing the filter there too.
std::vector<SkeletonCase> skeletonCases() {
    std::string basic = readText(fixturePath("basic.json"));
    std::string clip = readText(fixturePath("clip.json"));
    // Each edit breaks one rule and leaves the rest of the text valid, so the expected message can
    // only come from that rule. For example, six deform values from offset 2 end at 8, but from
    // offset 8 they end at 14; and a vertex that claims 9 bones needs 36 more numbers where one is
    // left.
    return {
        {"truncated", basic.substr(0, basic.size() / 2), "invalid JSON"},
        {"garbage", "\x01\x02{]]not json", "invalid JSON"},
        {"root is an array", "[1, 2, 3]", "root is not an object"},
        {"unknown attachment type", replaced(basic, "\"type\": \"point\"", "\"type\": \"sprite\""),
         "unknown attachment type: sprite"},
        {"weight names a missing bone", replaced(basic, "1, 3, -5, -8, 1, 2, 3, 25", "1, 42, -5, -8, 1, 2, 3, 25"),
         "missing bone"},
        {"triangle index past the vertices", replaced(basic, "\"triangles\": [ 0, 1, 2, 2, 3, 0 ]", "\"triangles\": [ 0, 1, 2, 2, 3, 7 ]"),
         "past the 4 vertices"},
        {"weighted vertices running past their data", replaced(basic, "7, -5, 8, 0.5, 1, 3, -5, 8, 1 ]", "7, -5, 8, 0.5, 9, 3 ]"),
         "run past"},
        {"unknown parent bone", replaced(basic, "\"parent\": \"torso\", \"length\": 20", "\"parent\": \"nobody\", \"length\": 20"),
         "parent bone not found"},
        {"number where text belongs", replaced(basic, "\"bone\": \"tail\"", "\"bone\": 7"), "is not a string"},
        {"missing region path", replaced(basic, "\"path\": \"skin\", \"width\": 64, \"height\": 64, \"color\"", "\"path\": \"nothere\", \"width\": 64, \"height\": 64, \"color\""),
         "region not found in atlas: nothere"},
        {"deform past the vertices", replaced(basic, "\"offset\": 2, \"vertices\": [ 5, 3, 8, -4, 5, 3 ]", "\"offset\": 8, \"vertices\": [ 5, 3, 8, -4, 5, 3 ]"),
         "runs past its vertices"},
        {"draw order offset leaving the slots", replaced(basic, "\"offset\": 3 }", "\"offset\": 30 }"), "leaves the slots"},
        {"linked mesh without its parent", replaced(basic, "\"parent\": \"armMesh\", \"path\": \"rect\"", "\"parent\": \"noMesh\", \"path\": \"rect\""),
         "parent mesh not found: noMesh"},
        {"negative vertex count", replaced(clip, "\"vertexCount\": 4", "\"vertexCount\": -4"), "negative vertexCount"},
        {"unknown timeline", replaced(basic, "\"shear\": [ { \"time\": 0.2", "\"skew\": [ { \"time\": 0.2"), "unknown bone timeline: skew"},
        {"timeline without frames", replaced(basic, "\"tail\": { \"scale\": [ { \"x\": 1, \"y\": 1 }, { \"time\": 0.6, \"x\": -1.5, \"y\": 0.5 } ] }", "\"tail\": { \"scale\": [] }"),
         "has no frames"},
        {"unknown event", replaced(basic, "{ \"time\": 0.1, \"name\": \"step\" }", "{ \"time\": 0.1, \"name\": \"stomp\" }"), "event not found: stomp"},
    };
}

TEST(SpineBadInput, JsonGivesNoDataAndOneErrorLine) {
    for (const SkeletonCase &c : skeletonCases()) {
        CountingTextureLoader loader;
        Atlas atlas(String(fixturePath("fixtures.atlas").c_str()), &loader);
        SkeletonJson reader(&atlas);
        // The caller owns what the reader returns. Nothing is expected here, and deleting null
        // does nothing, but if data did come back it would be freed and the sanitizer would not
        // add a leak to the real failure.
        SkeletonData *data = reader.readSkeletonData(c.json.c_str());
        EXPECT_EQ(data, nullptr) << c.name;
        delete data;
        expectErrorLine(reader.getError(), c.error, c.name);
    }
    CountingTextureLoader loader;
    Atlas atlas(String(fixturePath("fixtures.atlas").c_str()), &loader);
    SkeletonJson reader(&atlas);
    EXPECT_EQ(reader.readSkeletonDataFile(String("/nonexistent/none.json")), nullptr);
    expectErrorLine(reader.getError(), "Unable to read skeleton file", "missing file");
}

// The atlas is static because the returned data can point at its regions and so must not outlive
// it; it also saves loading the atlas for each call. The loader comes first, so it is destroyed
// last.
SkeletonData *readBinary(const std::string &bytes, String &error) {
    static CountingTextureLoader loader;
    static Atlas atlas(String(fixturePath("fixtures.atlas").c_str()), &loader);
    SkeletonBinary reader(&atlas);
    SkeletonData *data = reader.readSkeletonData(reinterpret_cast<const unsigned char *>(bytes.data()),
                                                 static_cast<int>(bytes.size()));
    // Taken before the reader goes out of scope. After a successful read the buffer may be null,
    // so callers check it before printing.
    error = reader.getError();
    return data;
}

// A minimal binary by hand: header, one string, one bone, one slot, no constraints, then what the case adds.
std::string handMade(const std::string &afterStrings) {
    // Strings are stored as length plus one, so 01 is an empty hash and 07 announces the six
    // characters of the version.
    std::string b;
    b += '\x01';                     // hash: empty
    b += "\x07" "3.8.99";            // version
    b += std::string(16, '\0');      // x, y, width, height
    // Appended as a char, because appending the literal "\0" would add nothing. With this flag
    // off, no frame rate or path strings follow, and bones carry no colour.
    b += '\0';                       // nonessential
    // Whatever is passed in begins at the count of the string table, so a case can damage that
    // count itself: ff ff ff ff 07 is the varint 2147483647.
    b += afterStrings;
    return b;
}

// Strings ["a"], bone "r", slot "s" on it, no constraints; the default skin follows.
std::string oneBoneOneSlot() {
    // Literals with zero bytes need an explicit length, or they would stop at the first zero.
    // Here: one string, length 1 + 1, "a".
    std::string b("\x01\x02" "a", 3);
    // One bone named "r" with no parent index, as it is the root; 32 zero bytes for its eight
    // floats, then transform mode 0 and the skin flag off.
    b += std::string("\x01\x02" "r", 3) + std::string(32, '\0') + std::string("\x00\x00", 2);
    // One slot named "s" on bone 0. The eight ff bytes are a white colour and the marker for no
    // dark colour; then come no attachment and blend mode 0.
    b += std::string("\x01\x02" "s" "\x00", 4) + std::string(8, '\xff') + std::string("\x00\x00", 2);
    b += std::string(3, '\0');
    return b;
}

TEST(SpineBadInput, BinaryGivesNoDataAndOneErrorLine) {
    struct Case {
        const char *name;
        std::string bytes;
        const char *error;
    };
    // The attachment case continues after the constraints with the default skin: one slot, slot
    // index 0, one attachment, key reference 1 (the string "a"), no name of its own, then type 9,
    // which the format does not have.
    std::vector<Case> cases = {
        {"2 GB string count in the header", handMade("\xff\xff\xff\xff\x07"), "past the data"},
        {"2 GB bone count", handMade(std::string("\x00", 1) + "\xfe\xff\xff\xff\x07"), "past the data"},
        {"garbage", std::string("\xde\xad\xbe\xef\x01\x02\x03\x04\x05", 9), ""},
        {"unknown attachment type", handMade(oneBoneOneSlot() + std::string("\x01\x00\x01\x01\x00\x09", 6)),
         "unknown attachment type 9"},
    };
    // Twins of the JSON cases that the binary layout can express.
    for (const SkeletonCase &c : skeletonCases()) {
        // Held as a std::string so that == compares the text and not the addresses of two
        // literals.
        std::string name = c.name;
        if (name != "weight names a missing bone" && name != "triangle index past the vertices" &&
            name != "missing region path")
            continue;
        std::string error;
        // The writer copies weight and triangle indexes unchecked, so the damage reaches the
        // bytes. An empty result would mean that the writer itself refused the case.
        std::vector<unsigned char> bytes = jsonToBinary(c.json, error);
        ASSERT_FALSE(bytes.empty()) << error;
        // The binary reader meets a weight's bone as an index and words that error its own way;
        // the other two cases expect the same message from both readers.
        cases.push_back({c.name, std::string(bytes.begin(), bytes.end()),
                         name == "weight names a missing bone" ? "weight bone index 42" : c.error});
    }
    for (const Case &c : cases) {
        String error;
        SkeletonData *data = readBinary(c.bytes, error);
        EXPECT_EQ(data, nullptr) << c.name;
        delete data;
        expectErrorLine(error, c.error, c.name);
    }
}

// Every prefix of a real twin is truncated data: no data, an error, no read past the prefix (the buffer is copied
// to exactly that length, so the sanitizer sees any overrun).
TEST(SpineBadInput, EveryTruncatedBinaryFails) {
    std::string full = readText(fixturePath("basic.skel"));
    // An empty or tiny fixture would let the loop below pass while testing almost nothing.
    ASSERT_GT(full.size(), 100u);
    for (size_t n = 0; n < full.size(); ++n) {
        std::string prefix = full.substr(0, n);
        // For n = 0 the pointer may be null, so the reader also has to cope with no buffer at all.
        std::vector<unsigned char> exact(prefix.begin(), prefix.end());
        String error;
        // Built once and not for each prefix; the reader is new each time, so an error cannot be
        // left over from the prefix before.
        static CountingTextureLoader loader;
        static Atlas atlas(String(fixturePath("fixtures.atlas").c_str()), &loader);
        SkeletonBinary reader(&atlas);
        SkeletonData *data = reader.readSkeletonData(exact.data(), static_cast<int>(exact.size()));
        EXPECT_EQ(data, nullptr) << "prefix " << n;
        delete data;
        ASSERT_NE(reader.getError().buffer(), nullptr) << "prefix " << n;
    }
    // The control for the loop: the whole file must read, or the failures above would say nothing
    // about truncation.
    String error;
    SkeletonData *data = readBinary(full, error);
    EXPECT_NE(data, nullptr) << (error.buffer() ? error.buffer() : "");
    delete data;
}

} // namespace
