/*
 * Checks the filter for relative names and the extraction of archives, using real ZIP files in a
 * scratch folder. A test writes a pack with writeZip(), calls extractArchive() on it and compares
 * the result and the files beside the archive with what it expects. The fixture keeps a second
 * folder next to the work folder, so an entry that escaped would show. The last test swaps the
 * file utilities to make writes fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "extensions/HotUpdateTestSupport.h"
#include "extensions/assets-manager/ArchiveExtraction.h"
#include "extensions/assets-manager/ContainedPath.h"

namespace qz::extension {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(ContainedPath, NamesThatStayInsideTheirFolder) {
    // Two dots count when they form a whole component: a..b/c passes, while a/.. is refused
    // although it climbs no higher than the folder itself. The name with a NUL needs its length of
    // 7 spelled out, since a plain literal would end after the a. A colon marks a drive after a
    // letter, so c:x fails and 1:/x passes.
    const struct {
        std::string name;
        bool contained;
    } cases[] = {
        {"a.png", true},         {"sub/dir/a.png", true},   {"a..b/c", true},     {"./a", true},
        {"...", true},           {"", true},                {"../x", false},      {"a/../../x", false},
        {"a/..", false},         {"..", false},             {"/abs", false},      {"..\\x", false},
        {"a\\b", false},         {"C:/x", false},           {"c:x", false},       {std::string("a\0/../x", 7), false},
        {"1:/x", true},
    };
    for (const auto &c : cases) EXPECT_EQ(isContainedRelativePath(c.name), c.contained) << c.name;
}

class ArchiveExtraction : public ::testing::Test, public FilesFixture {
protected:
    // The outside folder exists so that an entry aimed at it could be written there, and keep.txt
    // gives the snapshots a file whose change would be seen.
    ArchiveExtraction() {
        fs::create_directories(folder / "work");
        writeAll(folder / "outside" / "keep.txt", "keep");
    }
    std::string archive() const { return root + "work/pack.zip"; }
    // Everything in the work folder but the archive.
    std::vector<std::string> extracted() const {
        std::vector<std::string> names = qz::test::filesBelow(folder / "work");
        names.erase(std::remove(names.begin(), names.end(), "pack.zip"), names.end());
        return names;
    }
};

TEST_F(ArchiveExtraction, EntriesLandBesideTheArchive) {
    writeZip(archive(), {{"a/", ""}, {"a/b.txt", "bee"}, {"c/d/e.txt", std::string(20000, 'e')}, {"top.txt", ""}});
    ASSERT_TRUE(extractArchive(*files, archive()));
    EXPECT_EQ(extracted(), (std::vector<std::string>{"a/b.txt", "c/d/e.txt", "top.txt"}));
    EXPECT_EQ(readAll(folder / "work/a/b.txt"), "bee");
    EXPECT_EQ(readAll(folder / "work/c/d/e.txt"), std::string(20000, 'e'));
    EXPECT_TRUE(fs::exists(folder / "work/pack.zip")) << "removing the archive is the caller's step";

    // 200 + 1 + 200 + 1 + 109 makes 511 bytes, split so that each component stays below the usual
    // 255-byte limit for a file name.
    const std::string longest = std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(109, 'c');
    ASSERT_EQ(longest.size(), 511U);
    writeZip(archive(), {{longest, "fits"}});
    EXPECT_TRUE(extractArchive(*files, archive())) << "a 511-byte name fits the buffer";
    EXPECT_EQ(readAll(folder / "work" / longest), "fits");
}

// Each archive is refused before anything is written, so nothing appears beside it or anywhere else.
TEST_F(ArchiveExtraction, RefusedArchivesWriteNothing) {
    const std::string absolute = root + "outside/abs.txt";
    const std::string tooLong = std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(110, 'c');
    // Where ok.txt comes first, checking each entry just before writing it would already have left
    // that file behind. The limits are one entry's size, then the total: 11 bytes break a cap of
    // 10, while three entries of 5 pass it but add up to 15 against 12.
    const struct {
        const char *what;
        Entries entries;
        ExtractionLimits limits;
    } cases[] = {
        {"parent", {{"ok.txt", "1"}, {"../x.txt", "x"}}, {}},
        {"absolute", {{"ok.txt", "1"}, {absolute, "x"}}, {}},
        {"parent inside", {{"a/../../x.txt", "x"}}, {}},
        {"backslash", {{"..\\x.txt", "x"}}, {}},
        {"drive", {{"C:/x.txt", "x"}}, {}},
        {"512-byte name", {{tooLong, "x"}}, {}},
        {"1000-byte name", {{std::string(1000, 'n'), "x"}}, {}},
        {"entry over the cap", {{"ok.txt", "1"}, {"big.bin", std::string(11, 'b')}}, {10, 100}},
        {"total over the cap", {{"a", "12345"}, {"b", "12345"}, {"c", "12345"}}, {10, 12}},
    };
    const auto before = qz::test::snapshotTree(folder, {folder / "work"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeZip(archive(), c.entries);
        EXPECT_FALSE(extractArchive(*files, archive(), c.limits));
        EXPECT_EQ(extracted(), std::vector<std::string>{});
        EXPECT_EQ(qz::test::snapshotTree(folder, {folder / "work"}), before);
        EXPECT_FALSE(fs::exists(absolute));
    }
}

TEST_F(ArchiveExtraction, DeclaredSizesBeyondTheCapAreRefusedUnread) {
    writeZip(archive(), {{"bomb.bin", std::string(1000, '\0')}});
    // The archive now claims 2147483647 bytes for data that inflates to 1000, so the refusal has
    // to come from the declared size.
    qz::test::declareUncompressedSize(folder / "work/pack.zip", 0x7FFFFFFFu);
    EXPECT_FALSE(extractArchive(*files, archive()));
    EXPECT_EQ(extracted(), std::vector<std::string>{});
}

TEST_F(ArchiveExtraction, DamagedArchivesFail) {
    writeZip(archive(), {{"a.txt", std::string(5000, 'a')}, {"b.txt", "b"}});
    const std::string good = readAll(folder / "work/pack.zip");
    std::string flipped = good;
    // A local header takes 30 bytes and the name a.txt 5 more, so without an extra field the data
    // begins at offset 35.
    flipped[40] = static_cast<char>(flipped[40] ^ 0x55); // inside the first entry's deflated data
    const struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"not a zip", "this is no archive at all"},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"damaged data", flipped},
        {"empty file", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(folder / "work/pack.zip", c.bytes);
        EXPECT_FALSE(extractArchive(*files, archive()));
    }
    // Stored data read whole without complaint: only the checksum tells the damage.
    writeZip(archive(), {{"stored.txt", "plain stored bytes"}}, 0);
    std::string stored = readAll(folder / "work/pack.zip");
    // Stored text stands verbatim in the archive, so it can be searched for; swapping one letter
    // for another keeps the sizes matching.
    const size_t at = stored.find("plain stored bytes");
    ASSERT_NE(at, std::string::npos);
    stored[at] = 'P';
    writeAll(folder / "work/pack.zip", stored);
    EXPECT_FALSE(extractArchive(*files, archive())) << "a failed checksum";
    EXPECT_FALSE(extractArchive(*files, "pack.zip")) << "a path without a folder";
    EXPECT_FALSE(extractArchive(*files, root + "work/missing.zip"));
}

// Files opened for writing land on a full disk.
class FullDiskFileUtils : public qz::test::TestFileUtils {
public:
    // Opening /dev/full succeeds but writing to it fails for lack of space. The archive ends in
    // .zip and keeps its own path. The length test comes first so that size() - 4 cannot wrap
    // around.
    std::string getSuitableFOpen(const std::string &path) const override {
        return path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0 ? "/dev/full" : path;
    }
};

class ArchiveOnFullDisk : public ::testing::Test, public qz::test::BasicFilesFixture<FullDiskFileUtils> {};

TEST_F(ArchiveOnFullDisk, AFailedWriteFailsTheExtraction) {
    writeZip(root + "pack.zip", {{"a.txt", std::string(100000, 'a')}});
    EXPECT_FALSE(extractArchive(*files, root + "pack.zip"));
}

} // namespace
} // namespace qz::extension
