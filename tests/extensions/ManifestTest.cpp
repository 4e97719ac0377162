/*
 * Checks how a manifest is compared, read, diffed, saved and turned into search paths, down to the
 * exact text it writes back. Tests of parsing and bookkeeping build a Manifest from a JSON string
 * and a made-up root such as "/r/", so they touch no disk. Tests that need real files use one of
 * two fixtures, which supply a folder and the file utilities the manifest reads through. The
 * second fixture counts whole-file reads, which shows whether a file was refused before or after
 * its contents were loaded. Much of what is pinned here concerns odd input: wrong types, repeated
 * keys, documents nested too deep, files too large and saves that fail halfway.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "extensions/assets-manager/AssetsManagerEx.h"
#include "extensions/assets-manager/Manifest.h"
#include "platform/FileUtilsTestSupport.h"

namespace qz::extension {
namespace {

using qz::test::FilesFixture;
using qz::test::readAll;
using qz::test::writeAll;

// The expected results are exactly 1, 0 or -1, not just a sign, so a comparison that returned a
// plain byte difference would fail here.
TEST(ManifestVersions, CompareLikeTheScanOfFourNumbersOrByteByByte) {
    struct Case {
        const char *a;
        const char *b;
        int32_t expected;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1},   {"1.9", "1.10", -1},        {"2", "2.0.0.0", 0},     {"1.2.3.4-beta", "1.2.3.4", 0},
        {"1.2.3.5", "1.2.3.4.9", 1}, {"v1.0", "1.0", 1},  {"1.0", "v1.0", -1},     {"", "0", 0},
        {"", "0.0.0.1", -1},  {" 3", "3.0", 0},           {"-1", "0", -1},         {"abc", "abd", -1},
        {"abc", "abc", 0},    {"99999999999", "2147483647", 0}, {"1.x", "1.0.0", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareVersionStrings(c.a, c.b), c.expected) << "\"" << c.a << "\" against \"" << c.b << "\"";
    }
}

// A handle that answers 0 for 1.0 against 2.0 makes them equal, so the local manifest is not newer
// yet also not older. Without a handle the built-in comparison takes over and the local one is
// older.
TEST(ManifestVersions, HandleDecidesAndReceivesThisVersionFirst) {
    Manifest local("{\"version\": \"1.0\"}", "/r/");
    Manifest remote("{\"version\": \"2.0\"}", "/r/");
    std::vector<std::string> seen;
    VersionCompareHandle handle = [&](const std::string &a, const std::string &b) {
        seen.push_back(a + "|" + b);
        return 0;
    };
    EXPECT_FALSE(local.isNewerThan(remote, handle));
    EXPECT_TRUE(local.isNotOlderThan(remote, handle));
    // Both methods pass the version of the manifest they are called on first. Swapping the
    // arguments would turn round the meaning of a handle's sign.
    EXPECT_EQ(seen, (std::vector<std::string>{"1.0|2.0", "1.0|2.0"}));
    EXPECT_FALSE(local.isNotOlderThan(remote, nullptr));
    EXPECT_TRUE(remote.isNewerThan(local, nullptr));
}

// Every key of the format at once, with the type rules and defaults of the asset members.
TEST(ManifestReading, FullManifestWithDefaultsAndWrongTypes) {
    // "g1" and "a.png" appear twice on purpose, and several members carry a type the reader does
    // not accept, so one document covers both the defaults and the choice between duplicates.
    const std::string text = R"({
        "packageUrl": "http://cdn/pkg",
        "remoteManifestUrl": "http://cdn/project.manifest",
        "remoteVersionUrl": 7,
        "version": "1.2.3",
        "engineVersion": "3.8",
        "updating": true,
        "groupVersions": {"g1": "5", "g2": 3, "g1": "9"},
        "assets": {
            "a.png": {"md5": "aaa", "size": 120, "compressed": true, "downloadState": 2},
            "b.png": {"md5": 5, "size": 12.5, "compressed": 1},
            "c.png": {"path": "sub/c.png", "size": 3000000000, "downloadState": "1"},
            "d.png": {"size": 12.0},
            "e.png": {"size": -4, "path": 9},
            "x": 5,
            "a.png": {"md5": "second"}
        },
        "searchPaths": ["res", 4, "", "extra/"]
    })";
    Manifest manifest(text, "/root/");
    ASSERT_TRUE(manifest.isLoaded());
    EXPECT_TRUE(manifest.isVersionLoaded());
    EXPECT_TRUE(manifest.isUpdating());
    // The getter ends the URL with a slash so that asset paths can be appended directly; the
    // document itself has none.
    EXPECT_EQ(manifest.getPackageUrl(), "http://cdn/pkg/");
    EXPECT_EQ(manifest.getManifestFileUrl(), "http://cdn/project.manifest");
    // A number where a string belongs reads as an empty URL and does not make the manifest fail to
    // load.
    EXPECT_EQ(manifest.getVersionFileUrl(), "");
    EXPECT_EQ(manifest.getVersion(), "1.2.3");
    EXPECT_EQ(manifest.getEngineVersion(), "3.8");
    EXPECT_EQ(manifest.getManifestRoot(), "/root/");
    // The list of groups keeps the order and the repetition of the document, while the map holds
    // one value per name: the first "5" wins over the later "9". A version that is no string
    // becomes "0".
    EXPECT_EQ(manifest.getGroups(), (std::vector<std::string>{"g1", "g2", "g1"}));
    EXPECT_EQ(manifest.getGroupVersions().at("g1"), "5");
    EXPECT_EQ(manifest.getGroupVersions().at("g2"), "0");

    const auto &assets = manifest.getAssets();
    // Seven members are written: "x" is dropped and the second "a.png" does not replace the first,
    // which leaves five.
    ASSERT_EQ(assets.size(), 5U) << "the entry that is no object describes no file";
    struct Expected {
        const char *key;
        const char *md5;
        const char *path;
        bool compressed;
        float size;
        int32_t state;
    };
    // A size must be written as an integer: 12.5 and even 12.0 give 0, and so does 3000000000,
    // which is above the int32_t maximum of 2147483647, while -4 is kept. The number 1 is not
    // taken as true, the string "1" is not taken as a state, and a path that is missing or no
    // string falls back to the asset's key.
    const Expected expected[] = {
        {"a.png", "aaa", "a.png", true, 120.F, Manifest::FINISHED},
        {"b.png", "", "b.png", false, 0.F, Manifest::UNRECORDED},
        {"c.png", "", "sub/c.png", false, 0.F, Manifest::UNRECORDED},
        {"d.png", "", "d.png", false, 0.F, Manifest::UNRECORDED},
        {"e.png", "", "e.png", false, -4.F, Manifest::UNRECORDED},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.key);
        // Stops the test here when the key is absent, because at() below would throw.
        ASSERT_EQ(assets.count(e.key), 1U);
        const ManifestAsset &asset = assets.at(e.key);
        EXPECT_EQ(asset.md5, e.md5);
        EXPECT_EQ(asset.path, e.path);
        EXPECT_EQ(asset.compressed, e.compressed);
        EXPECT_EQ(asset.size, e.size);
        EXPECT_EQ(asset.downloadState, e.state);
    }
    // The root comes first, then the declared paths from last to first, each under the root and
    // ending in a slash. Of the two middle entries, 4 and the empty string, one leaves no path and
    // the other gives the root itself, which is why "/root/" is listed twice.
    EXPECT_EQ(manifest.getSearchPaths(), (std::vector<std::string>{"/root/", "/root/extra/", "/root/", "/root/res/"}));
}

TEST(ManifestReading, DocumentsThatAreNotManifests) {
    const std::string deep(200000, '[');
    // In turn: a document cut short, two valid JSON values that are no object, an empty text, text
    // after the closing brace, and a comment, which JSON does not allow.
    const char *texts[] = {"{\"version\": \"1.0\", \"assets\": {\"a\": {", "[1, 2]", "\"text\"", "",
                           "{\"version\": \"1.0\"} trailing", "{/* comment */ \"version\": \"1\"}"};
    for (const char *text : texts) {
        Manifest manifest(text, "/r/");
        EXPECT_FALSE(manifest.isLoaded()) << text;
        EXPECT_FALSE(manifest.isVersionLoaded()) << text;
    }
    // Refused before the reader's descent runs out of stack.
    Manifest nested(deep, "/r/");
    EXPECT_FALSE(nested.isLoaded());
    // The enclosing object is a level of nesting too. With MAX_NESTING_DEPTH arrays inside it the
    // document is one level over the limit, and with one array fewer it is exactly at it.
    const auto wrapped = [](uint32_t arrays) {
        return "{\"x\": " + std::string(arrays, '[') + std::string(arrays, ']') + ", \"version\": \"4\"}";
    };
    Manifest overLimit(wrapped(Manifest::MAX_NESTING_DEPTH), "/r/");
    EXPECT_FALSE(overLimit.isLoaded());
    Manifest object(wrapped(Manifest::MAX_NESTING_DEPTH - 1), "/r/");
    EXPECT_TRUE(object.isLoaded()) << "nesting up to the limit is read";
    // The version stands behind the nested arrays, so reading it shows that the reader got past
    // them and went on.
    EXPECT_EQ(object.getVersion(), "4");
}

// The fixture offers the same place in two forms: `folder` is a path for writing and checking
// files, and `root` is a string ending in a slash for building the names given to the manifest.
class ManifestFiles : public ::testing::Test, public FilesFixture {};

TEST_F(ManifestFiles, RootFromThePathAndRereadOfTheKeptDocument) {
    writeAll(folder / "one" / "project.manifest",
             R"({"version": "1", "assets": {"a": {"md5": "1"}}, "searchPaths": ["s"]})");
    Manifest manifest(root + "one/project.manifest");
    ASSERT_TRUE(manifest.isLoaded());
    EXPECT_EQ(manifest.getManifestRoot(), root + "one/");

    // The missing file supplies no text, so the document still held from "one/project.manifest" is
    // parsed once more.
    manifest.parseFile(root + "missing.manifest");
    EXPECT_TRUE(manifest.isLoaded()) << "the document read before is read again";
    EXPECT_EQ(manifest.getAssets().size(), 1U);
    // The two are the root and "s". Had the earlier list not been cleared, "s" would have been
    // added a second time.
    EXPECT_EQ(manifest.getSearchPaths().size(), 2U) << "assets and search paths were cleared before the re-read";

    // A backslash ends the folder too; a bare name leaves the root as it was.
    writeAll(folder / "w" / "a\\m.manifest", R"({"version": "2"})");
    // On this platform a backslash is an ordinary character in a file name, so the file lies in
    // "w" and is called "a\m.manifest". The root is still cut after the last separator of either
    // kind, which gives "w/a\".
    manifest.parseFile(root + "w/a\\m.manifest");
    EXPECT_EQ(manifest.getVersion(), "2");
    EXPECT_EQ(manifest.getManifestRoot(), root + "w/a\\");
    writeAll(folder / "bare.manifest", R"({"version": "3"})");
    manifest.parseFile("bare.manifest");
    EXPECT_EQ(manifest.getVersion(), "3");
    EXPECT_EQ(manifest.getManifestRoot(), root + "w/a\\");

    Manifest versionOnly;
    writeAll(folder / "v.manifest", R"({"version": "5", "assets": {"a": {}}, "packageUrl": "p"})");
    // Reading the version alone leaves assets and package URL untouched even though the file has
    // both, and sets only the version flag. Code that needs assets must therefore check isLoaded,
    // not isVersionLoaded.
    versionOnly.parseVersionOnly(root + "v.manifest");
    EXPECT_TRUE(versionOnly.isVersionLoaded());
    EXPECT_FALSE(versionOnly.isLoaded());
    EXPECT_EQ(versionOnly.getVersion(), "5");
    EXPECT_TRUE(versionOnly.getAssets().empty());
    EXPECT_EQ(versionOnly.getPackageUrl(), "");
}

// File utilities that count the files read whole.
class CountingFileUtils : public qz::test::TestFileUtils {
public:
    // Counts the call before delegating, so an attempt that fails is counted as well.
    std::string getStringFromFile(const std::string &filename) override {
        ++reads;
        return TestFileUtils::getStringFromFile(filename);
    }
    int reads{0};
};

// Instantiating the fixture with the counting class gives `files` that type, so tests can read and
// reset `reads`.
class LargeManifests : public ::testing::Test, public qz::test::BasicFilesFixture<CountingFileUtils> {
protected:
    // A file of `size` bytes that starts like a manifest; sparse, so it costs no disk.
    std::string sparseManifest(const char *name, int64_t size) {
        // A complete JSON object comes first; growing the file then fills the rest with zero
        // bytes, which the reader never has to interpret.
        writeAll(folder / name, R"({"version": "9"} )");
        std::filesystem::resize_file(folder / name, static_cast<uintmax_t>(size));
        return root + name;
    }
};

// A file over the limit is refused by its size before it is read, with a message saying so, and a document read
// earlier does not stand in for it; one at the limit is read.
TEST_F(LargeManifests, AFileOverTheLimitIsRefusedBeforeItIsRead) {
    writeAll(folder / "small.manifest", R"({"version": "1"})");
    Manifest manifest(root + "small.manifest");
    ASSERT_TRUE(manifest.isLoaded());
    // Loading the small manifest has already raised the counter, so it is reset to measure just
    // the calls below.
    files->reads = 0;

    // 2 << 30 is 2147483648, one more than an int32_t can hold, so a size kept in 32 signed bits
    // would not be seen as too large. The int64_t operand keeps the shift itself from overflowing.
    const std::string huge = sparseManifest("huge.manifest", int64_t{2} << 30);
    manifest.parseFile(huge);
    EXPECT_FALSE(manifest.isLoaded());
    EXPECT_EQ(files->reads, 0) << "refused before it was read";
    // The limit in the message, 67108864 bytes, is 64 * 1024 * 1024.
    EXPECT_EQ(manifest.getReadError(), "The manifest " + huge + " is 2147483648 bytes, more than the 67108864 a "
                                                                "manifest may have.");
    // The version-only path has to apply the same size check, again without a read.
    manifest.parseVersionOnly(huge);
    EXPECT_FALSE(manifest.isVersionLoaded());
    EXPECT_EQ(files->reads, 0);

    // Exactly MAX_FILE_BYTES is still accepted, so the limit is inclusive, and the counter going
    // from 0 to 1 shows that the file is read once.
    Manifest atLimit(sparseManifest("limit.manifest", Manifest::MAX_FILE_BYTES));
    EXPECT_EQ(files->reads, 1);
    EXPECT_TRUE(atLimit.isLoaded()) << "the reader stops at the first zero byte";
    EXPECT_EQ(atLimit.getVersion(), "9");
    EXPECT_EQ(atLimit.getReadError(), "");
}

TEST_F(LargeManifests, TheManagerSaysWhyTheLocalManifestIsMissing) {
    const std::string huge = sparseManifest("project.manifest", int64_t{2} << 30);
    IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("", root + "hot"));
    std::vector<std::pair<int32_t, std::string>> events;
    // The callback must be set before loadLocalManifest, which reports the failure during the
    // call: the test checks the events right afterwards without running any loop.
    manager->setEventCallback([&](EventAssetsManagerEx *event) {
        events.emplace_back(event->getEventCode(), event->getMessage());
    });
    EXPECT_FALSE(manager->loadLocalManifest("project.manifest"));
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].first, EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
    // The manager has to pass the manifest's read error on in its event; otherwise an oversized
    // file would look the same as an absent one.
    EXPECT_NE(events[0].second.find("is 2147483648 bytes, more than the 67108864"), std::string::npos) << events[0].second;
    EXPECT_EQ(files->reads, 0);
}

// parseJSONString merges into what is loaded, unlike parseFile, which clears assets and search
// paths first. Version and root are replaced, an asset already known keeps its first entry ("a"
// stays at md5 "1"), and new assets and groups are added.
TEST(ManifestReading, ParsingAgainAddsToWhatIsLoaded) {
    Manifest manifest(R"({"version": "1", "groupVersions": {"g": "1"}, "assets": {"a": {"md5": "1"}},
                         "searchPaths": ["x"]})",
                      "/r/");
    manifest.parseJSONString(R"({"version": "2", "groupVersions": {"h": "2"}, "assets": {"a": {"md5": "new"},
                                 "b": {"md5": "2"}}, "searchPaths": ["y"]})",
                             "/s/");
    EXPECT_EQ(manifest.getVersion(), "2");
    EXPECT_EQ(manifest.getManifestRoot(), "/s/");
    EXPECT_EQ(manifest.getAssets().at("a").md5, "1");
    EXPECT_EQ(manifest.getAssets().at("b").md5, "2");
    EXPECT_EQ(manifest.getGroups(), (std::vector<std::string>{"g", "h"}));
    // The later document's path goes ahead of the earlier one's. "x" was read under "/r/" but
    // comes out under "/s/", since the paths follow the current root.
    EXPECT_EQ(manifest.getSearchPaths(), (std::vector<std::string>{"/s/", "/s/y/", "/s/x/"}));
}

// The third case holds the same pairs as the base but in reverse order and still counts as
// different, so comparing the group maps alone would not be enough.
TEST(ManifestComparison, SameVersionNeedsTheSameGroupsInOrder) {
    const char *base = R"({"version": "1", "groupVersions": {"a": "1", "b": "2"}})";
    const struct {
        const char *other;
        bool same;
    } cases[] = {
        {R"({"version": "1", "groupVersions": {"a": "1", "b": "2"}})", true},
        {R"({"version": "1", "groupVersions": {"a": "1", "b": "3"}})", false},
        {R"({"version": "1", "groupVersions": {"b": "2", "a": "1"}})", false},
        {R"({"version": "1", "groupVersions": {"a": "1"}})", false},
        {R"({"version": "2", "groupVersions": {"a": "1", "b": "2"}})", false},
    };
    Manifest mine(base, "/r/");
    for (const auto &c : cases) {
        Manifest other(c.other, "/r/");
        EXPECT_EQ(mine.sameVersionAs(other), c.same) << c.other;
    }
}

// "same" differs in size and compression but not in md5, so it is no difference. "longer" has "ab"
// against "abc", which makes sure that whole hashes are compared and not just a common prefix.
TEST(ManifestComparison, DiffBothWaysByMd5Only) {
    Manifest local(R"({"assets": {"same": {"md5": "1", "size": 1}, "changed": {"md5": "1"}, "gone": {"md5": "g"},
                                "longer": {"md5": "ab"}}})",
                   "/r/");
    Manifest remote(R"({"assets": {"same": {"md5": "1", "size": 99, "compressed": true}, "changed": {"md5": "2",
                                 "path": "p/changed"}, "new": {"md5": "n"}, "longer": {"md5": "abc"}}})",
                    "/r/");
    const auto diff = local.diffWith(remote);
    // The four are "changed", "gone", "new" and "longer".
    ASSERT_EQ(diff.size(), 4U);
    EXPECT_EQ(diff.count("same"), 0U);
    EXPECT_EQ(diff.at("changed").type, Manifest::AssetDiff::CHANGED_ASSET);
    EXPECT_EQ(diff.at("changed").asset.path, "p/changed") << "a changed asset is the other manifest's";
    EXPECT_EQ(diff.at("gone").type, Manifest::AssetDiff::REMOVED_ASSET);
    EXPECT_EQ(diff.at("gone").asset.md5, "g");
    EXPECT_EQ(diff.at("new").type, Manifest::AssetDiff::NEW_ASSET);
    EXPECT_EQ(diff.at("longer").type, Manifest::AssetDiff::CHANGED_ASSET);

    // Swapping the sides swaps new and removed, and a changed asset now carries the local md5,
    // because the entry comes from the argument.
    const auto back = remote.diffWith(local);
    EXPECT_EQ(back.at("new").type, Manifest::AssetDiff::REMOVED_ASSET);
    EXPECT_EQ(back.at("gone").type, Manifest::AssetDiff::NEW_ASSET);
    EXPECT_EQ(back.at("changed").asset.md5, "1");
}

TEST(ManifestBookkeeping, UnfinishedUnitsAreQueuedAndInTransferOnes) {
    Manifest manifest(R"({"packageUrl": "http://cdn/", "assets": {
        "q": {"md5": "1", "size": 10, "downloadState": 0}, "t": {"path": "d/t", "downloadState": 1},
        "f": {"downloadState": 2}, "u": {}, "odd": {"downloadState": 7}, "kept": {"downloadState": 0}}})",
                      "/tmp/x_temp/");
    DownloadUnits units;
    // A unit already in the map under the same key. The manifest also lists "kept" as queued, but
    // collecting must not overwrite the entry that is there.
    units["kept"] = DownloadUnit{"earlier", "earlier", "kept", 1.F};
    manifest.collectUnfinishedUnits(&units);
    // "q", "t", "odd" and "kept" remain; "f" is finished and "u" has no recorded state, so neither
    // is queued for download.
    ASSERT_EQ(units.size(), 4U);
    EXPECT_EQ(units.at("q").srcUrl, "http://cdn/q");
    EXPECT_EQ(units.at("q").storagePath, "/tmp/x_temp/q");
    EXPECT_EQ(units.at("q").customId, "q");
    EXPECT_EQ(units.at("q").size, 10.F);
    // URL and storage path are built from the asset's path, "d/t", while the map key stays "t".
    // The storage path starts at the manifest's root, here the temporary folder.
    EXPECT_EQ(units.at("t").srcUrl, "http://cdn/d/t");
    EXPECT_EQ(units.at("t").storagePath, "/tmp/x_temp/d/t");
    EXPECT_EQ(units.count("odd"), 1U) << "any state but finished and unrecorded is unfinished";
    EXPECT_EQ(units.at("kept").srcUrl, "earlier");
}

// The states are changed in the kept document as well as in memory, so a saved manifest can resume
// an update. The five calls cover a state that is absent, a number, a string, a key whose first
// entry is no object, and a key that does not exist.
TEST(ManifestBookkeeping, StatesAndUpdatingAreWrittenIntoTheDocument) {
    Manifest manifest(R"({"version": "1", "updating": "no", "assets": {"a": {"md5": "x"},
        "b": {"downloadState": 1}, "c": {"downloadState": "s"}, "n": 5, "n": {"md5": "obj"}}})",
                      "/r/");
    manifest.setAssetDownloadState("a", Manifest::IN_TRANSFER);
    manifest.setAssetDownloadState("b", Manifest::FINISHED);
    manifest.setAssetDownloadState("c", Manifest::QUEUED);
    manifest.setAssetDownloadState("n", Manifest::FINISHED);
    manifest.setAssetDownloadState("missing", Manifest::FINISHED);
    manifest.setUpdating(true);
    EXPECT_TRUE(manifest.isUpdating());
    EXPECT_EQ(manifest.getAssets().at("a").downloadState, Manifest::IN_TRANSFER);
    // A numeric state is overwritten in place ("b" goes from 1 to 2). Where the existing member
    // has another type, as in "c" and "updating", it stays and a new member is appended. For "n"
    // the object entry receives the state, and "missing" is not created.
    const std::string expected = R"({
    "version": "1",
    "updating": "no",
    "assets": {
        "a": {
            "md5": "x",
            "downloadState": 1
        },
        "b": {
            "downloadState": 2
        },
        "c": {
            "downloadState": "s",
            "downloadState": 0
        },
        "n": 5,
        "n": {
            "md5": "obj",
            "downloadState": 2
        }
    },
    "updating": true
}
)";
    EXPECT_EQ(manifest.serialize(), expected);

    // Read back, the first "downloadState" of "c" is the one that counts.
    Manifest reread(manifest.serialize(), "/r/");
    EXPECT_EQ(reread.getAssets().at("c").downloadState, Manifest::UNRECORDED);
    EXPECT_EQ(reread.getAssets().at("n").downloadState, Manifest::FINISHED);

    // Without a document there is nothing to mark: setUpdating has no effect, and serializing
    // gives the JSON null.
    Manifest notLoaded;
    notLoaded.setUpdating(true);
    EXPECT_FALSE(notLoaded.isUpdating());
    EXPECT_EQ(notLoaded.serialize(), "null\n");
}

TEST_F(ManifestFiles, SavedFileIsTheDocumentAndThePackageUrlAsWritten) {
    Manifest manifest(R"({"packageUrl": "http://cdn", "assets": {"a": {"md5": "1"}}})", root);
    // The slash is added for the getter alone. The saved text below still has the URL without it,
    // so saving does not alter what the document declared.
    EXPECT_EQ(manifest.getPackageUrl(), "http://cdn/");
    EXPECT_TRUE(manifest.saveToFile(root + "saved.manifest"));
    EXPECT_EQ(readAll(folder / "saved.manifest"),
              "{\n    \"packageUrl\": \"http://cdn\",\n    \"assets\": {\n        \"a\": {\n            \"md5\": \"1\"\n"
              "        }\n    }\n}\n");
    // Saving does not create missing folders; the caller must do so beforehand.
    EXPECT_FALSE(manifest.saveToFile(root + "no-such-folder/saved.manifest")); // nothing written
    EXPECT_FALSE(std::filesystem::exists(folder / "no-such-folder"));
    EXPECT_FALSE(manifest.saveToFile("/dev/full")) << "a full disk is found at the flush";
}

// A save that cannot be written whole (here a file size limit shorter than the document, as a full disk would
// stop it) fails and leaves the file as the last save wrote it, with nothing left beside it.
TEST_F(ManifestFiles, AFailedSaveLeavesTheLastSavedFileWhole) {
    Manifest first(R"({"version": "1.0", "assets": {"a": {"md5": "1"}}})", root);
    ASSERT_TRUE(first.saveToFile(root + "kept.manifest"));
    const std::string saved = readAll(folder / "kept.manifest");
    std::string assets;
    for (int i = 0; i < 100; ++i) assets += (i ? ", \"" : "\"") + std::to_string(i) + "\": {\"md5\": \"2\"}";
    Manifest second(R"({"version": "2.0", "assets": {)" + assets + "}}", root);
    // The limit set below is the size of the first save plus 64 bytes. Were the second document
    // not longer than that, the save would succeed and the test would show nothing.
    ASSERT_GT(second.serialize().size(), saved.size() + 64);

    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered. Keeping the hard limit lets the process raise the soft one
    // again without special rights.
    const rlimit small{saved.size() + 64, limit.rlim_max};
    const auto handler = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is stored and checked later, because limit and signal handling apply to the whole
    // process: both are restored before any assertion can write output or leave the test.
    const bool written = second.saveToFile(root + "kept.manifest");
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, handler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(folder / "kept.manifest"), saved);
    EXPECT_FALSE(std::filesystem::exists(folder / "kept.manifest.saving"));
    // Shows that the limit was what stopped the save, and that the failed attempt does not hinder
    // a later one.
    EXPECT_TRUE(second.saveToFile(root + "kept.manifest")) << "without the limit the same save succeeds";
    EXPECT_EQ(readAll(folder / "kept.manifest"), second.serialize());
}

TEST_F(ManifestFiles, SearchPathsGoInFrontRootOnlyOnce) {
    files->setSearchPaths({"data/"});
    // Read back instead of written out, so the expectations hold whatever the file utilities
    // themselves add to the list.
    const std::vector<std::string> before = files->getSearchPaths();
    Manifest manifest(R"({"searchPaths": ["first", "second/"]})", root + "hot/");
    manifest.prependSearchPaths();
    // The declared paths keep their order and the root follows them, so a file in "first" is found
    // before one of the same name in "second", in the root or in the paths set earlier.
    std::vector<std::string> expected = {root + "hot/first/", root + "hot/second/", root + "hot/"};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(files->getSearchPaths(), expected);

    // A second call puts the declared paths in front again without looking for duplicates, while
    // the root, already listed, is not added. Each repeated call therefore makes the list longer
    // by the number of declared paths.
    manifest.prependSearchPaths();
    std::vector<std::string> twice = {root + "hot/first/", root + "hot/second/"};
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(files->getSearchPaths(), twice);

    Manifest bare(R"({"version": "1"})", root + "hot/");
    bare.prependSearchPaths();
    EXPECT_EQ(files->getSearchPaths(), twice) << "the root is listed already: nothing changes";
}

} // namespace
} // namespace qz::extension
