/*
 * Feeds the hot updater bad manifests, archives and asset paths, and checks that each ends in an
 * exact list of events without changing files it does not own. A table pairs a set-up step, which
 * fills the sandbox's content server or game folder, with the expected milestones. One checker
 * then runs the table row by row, each in a fresh sandbox: install a 1.0 game manifest, apply the
 * set-up, snapshot the tree, update, compare. The snapshot has to come after the set-up, since the
 * set-up itself writes into the folders being compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extensions/HotUpdateTestSupport.h"

namespace qz::extension {
namespace {

// The URL members of a hand-written remote manifest, followed by a comma.
std::string urlsOf(const HotUpdateSandbox &sandbox) {
    return "\"packageUrl\": \"" + sandbox.cdn->url("files/") + "\", \"remoteManifestUrl\": \"" +
           sandbox.cdn->url("project.manifest") + "\", ";
}

// Publishes first with no file bytes, then writes the archive, which also creates the "files"
// folder. The asset is marked compressed, so the updater has to unpack it.
void publishWithZip(HotUpdateSandbox &sandbox, const std::vector<std::pair<std::string, std::string>> &entries) {
    sandbox.publish(sandbox.manifest("2.0", {{"p.zip", "z", 0, true}}), {});
    qz::test::writeZip(sandbox.cdnFolder / "files/p.zip", entries);
}

// These two lists are compared as a whole, so order and repeats count. They also select the extra
// checks in checkBadInput: a case given one of them gets those checks as well.
const Codes UNZIP_FAILS = {E::NEWER_VERSION_FOUND, E::UNZIP_FAILED, E::ASSET_FAILED, E::UPDATE_HAD_FAILURES};
const Codes PATH_FAILS = {E::NEWER_VERSION_FOUND, E::ASSET_FAILED, E::UPDATE_HAD_FAILURES};

struct BadInput {
    const char *what;
    // Runs after the default 1.0 game manifest is installed and before the snapshot, so it may
    // replace that manifest.
    std::function<void(HotUpdateSandbox &)> setUp;
    Codes expected;
};

// Manifests, version files, archives and asset paths a server could send, each with the milestones its update
// goes through.
std::vector<BadInput> badInputs() {
    // 200 + 1 + 200 + 1 + 110 = 512 bytes. The slashes keep each part under the usual 255-byte
    // limit for a file name, so only the total length is unusual. The lambda below captures it by
    // value because it outlives this function.
    const std::string tooLong = std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(110, 'c');
    return {
        {"truncated JSON",
         [](HotUpdateSandbox &s) {
             const ManifestText remote = s.manifest("2.0", {{"a.txt", "a", 1}});
             s.publish(remote, {{"a.txt", "A"}});
             // Overwrites only the manifest; the version file stays valid and announces 2.0, so
             // the update gets as far as parsing.
             writeAll(s.cdnFolder / "project.manifest", remote.full().substr(0, remote.full().size() / 2));
         },
         {E::MANIFEST_PARSE_FAILED}},
        {"a root array",
         [](HotUpdateSandbox &s) {
             s.publish(s.manifest("2.0"), {});
             writeAll(s.cdnFolder / "project.manifest", "[" + s.manifest("2.0").full() + "]");
         },
         {E::MANIFEST_PARSE_FAILED}},
        {"an empty manifest after a readable version file",
         [](HotUpdateSandbox &s) {
             s.publish(s.manifest("2.0"), {});
             // The server still answers for the file but with no bytes, so a parse failure is
             // expected, not a download failure.
             s.cdn->setMode("project.manifest", CdnServer::Mode::Empty);
         },
         {E::MANIFEST_PARSE_FAILED}},
        {"keys of other types",
         [](HotUpdateSandbox &s) {
             s.publish(s.manifest("2.0"), {});
             writeAll(s.cdnFolder / "project.manifest",
                      R"({"version": 2, "packageUrl": 5, "assets": [1], "searchPaths": "x", "groupVersions": []})");
         },
         {E::ALREADY_CURRENT}},
        {"non-object assets",
         [](HotUpdateSandbox &s) {
             s.publish(s.manifest("2.0"), {{"b.txt", "B"}});
             // Only "b.txt" is an object, hence a single ASSET_DONE.
             writeAll(s.cdnFolder / "project.manifest",
                      "{" + urlsOf(s) + R"("version": "2.0", "assets": {"a.txt": 5, "n": null, "b.txt": {"md5": "b"}}})");
         },
         {E::NEWER_VERSION_FOUND, E::ASSET_DONE, E::UPDATE_DONE}},
        {"sizes 12.5 and 3000000000",
         [](HotUpdateSandbox &s) {
             // The real files hold 1 and 2 bytes. The declared sizes are a fraction and a number
             // above the 32-bit signed maximum of 2147483647, yet both assets must finish.
             s.publish(s.manifest("2.0"), {{"a.txt", "A"}, {"b.txt", "BB"}});
             writeAll(s.cdnFolder / "project.manifest",
                      "{" + urlsOf(s) + R"("version": "2.0", "assets": {"a.txt": {"md5": "a", "size": 12.5},
                      "b.txt": {"md5": "b", "size": 3000000000}}})");
         },
         {E::NEWER_VERSION_FOUND, E::ASSET_DONE, E::ASSET_DONE, E::UPDATE_DONE}},
        {"an unreadable version file",
         [](HotUpdateSandbox &s) {
             s.publish(s.manifest("2.0", {{"a.txt", "a", 1}}), {{"a.txt", "A"}});
             // The expected milestones are those of a normal update: the manifest alone has to be
             // enough.
             writeAll(s.cdnFolder / "version.manifest", "<html>not json</html>");
         },
         {E::NEWER_VERSION_FOUND, E::ASSET_DONE, E::UPDATE_DONE}},
        {"a corrupt zip",
         [](HotUpdateSandbox &s) {
             // Starts with the signature of a zip entry but has no central directory.
             s.publish(s.manifest("2.0", {{"p.zip", "z", 0, true}}), {{"p.zip", "PK\x03\x04 this is no archive"}});
         },
         UNZIP_FAILS},
        {"zip entry ../x", [](HotUpdateSandbox &s) { publishWithZip(s, {{"ok.txt", "1"}, {"../x", "x"}}); }, UNZIP_FAILS},
        {"zip entry /abs",
         [](HotUpdateSandbox &s) { publishWithZip(s, {{(s.folder / "outside/abs").string(), "x"}}); }, UNZIP_FAILS},
        {"zip entry a/../../x", [](HotUpdateSandbox &s) { publishWithZip(s, {{"a/../../x", "x"}}); }, UNZIP_FAILS},
        {"zip entry ..\\x", [](HotUpdateSandbox &s) { publishWithZip(s, {{"..\\x", "x"}}); }, UNZIP_FAILS},
        {"zip entry name of 512 bytes", [tooLong](HotUpdateSandbox &s) { publishWithZip(s, {{tooLong, "x"}}); }, UNZIP_FAILS},
        {"zip entry over the size cap",
         [](HotUpdateSandbox &s) {
             publishWithZip(s, {{"big.bin", std::string(4096, '\0')}});
             // The entry really holds 4096 bytes; only the declared size becomes 2147483632, so no
             // huge file is needed.
             qz::test::declareUncompressedSize(s.cdnFolder / "files/p.zip", 0x7FFFFFF0u);
         },
         UNZIP_FAILS},
        {"asset path ../escape.txt",
         [](HotUpdateSandbox &s) {
             s.publish(s.manifest("2.0", {{"esc", "e", 1, false, "../escape.txt"}}), {{"esc", "E"}});
         },
         PATH_FAILS},
        {"absolute asset path",
         [](HotUpdateSandbox &s) {
             s.publish(s.manifest("2.0", {{"abs", "e", 1, false, (s.folder / "outside/abs.txt").string()}}), {});
         },
         PATH_FAILS},
        {"asset path with a backslash",
         [](HotUpdateSandbox &s) { s.publish(s.manifest("2.0", {{"bs", "e", 1, false, "..\\escape.txt"}}), {}); },
         PATH_FAILS},
        {"removed asset whose path leaves the storage folder",
         [](HotUpdateSandbox &s) {
             // Replaces the default game manifest. "victim" is absent from 2.0, so it counts as
             // removed, and from "hot" its path leads to the sandbox's own outside/keep.txt. The
             // update succeeds; the snapshot comparison shows whether that file survived.
             s.installGameManifest(s.manifest("1.0", {{"victim", "v", 4, false, "../outside/keep.txt"}}));
             s.publish(s.manifest("2.0", {{"a.txt", "a", 1}}), {{"a.txt", "A"}});
         },
         {E::NEWER_VERSION_FOUND, E::ASSET_DONE, E::UPDATE_DONE}},
    };
}

// Runs one update against the bad input in a sandbox of its own and checks its events and the sandbox.
void checkBadInput(const BadInput &c) {
    SCOPED_TRACE(c.what);
    auto sandbox = std::make_unique<HotUpdateSandbox>();
    sandbox->installGameManifest(sandbox->manifest("1.0"));
    c.setUp(*sandbox);
    const auto before = qz::test::snapshotTree(sandbox->folder, {sandbox->storage, sandbox->temp});

    // Declared before the manager, whose callback points to it, so an early return destroys the
    // manager first.
    qz::test::EventRecorder recorder;
    IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("project.manifest", sandbox->storagePath()));
    recorder.attach(*manager);
    manager->update();
    // A timeout leaves only this function, so the remaining cases still run.
    ASSERT_TRUE(sandbox->runUntilSettled(recorder));
    // Gives late events time to arrive, so that a surplus milestone fails the comparison below.
    sandbox->loop.runFor(0.1);
    EXPECT_EQ(recorder.milestones(), c.expected);
    EXPECT_EQ(qz::test::snapshotTree(sandbox->folder, {sandbox->storage, sandbox->temp}), before);
    EXPECT_FALSE(fs::exists(sandbox->folder / "escape.txt"));
    EXPECT_FALSE(fs::exists(sandbox->folder / "x"));

    if (c.expected == UNZIP_FAILS) {
        const std::string archive = sandbox->temp.string() + "/p.zip";
        const qz::test::RecordedEvent *unzip = recorder.first(E::UNZIP_FAILED);
        const qz::test::RecordedEvent *failed = recorder.first(E::ASSET_FAILED);
        EXPECT_EQ(unzip->message, "Unable to decompress file " + archive);
        // The unzip event names no asset; the ASSET_FAILED that follows does, with the same
        // message.
        EXPECT_EQ(unzip->assetId, "");
        EXPECT_EQ(failed->message, unzip->message);
        EXPECT_EQ(failed->assetId, "p.zip");
        // Zero is curl's OK code: the download worked and only the unpacking failed.
        EXPECT_EQ(failed->curle, 0);
        EXPECT_EQ(failed->curlm, 0);
        EXPECT_FALSE(fs::exists(archive)) << "the archive goes, so a retry fetches it again";
    }
    if (c.expected == PATH_FAILS) {
        const qz::test::RecordedEvent *failed = recorder.first(E::ASSET_FAILED);
        EXPECT_EQ(failed->message, "Asset path leaves the update folder");
        // Counts GET requests only, so a HEAD would not show here.
        EXPECT_EQ(sandbox->cdn->gets().size(), 2U) << "only the version file and the manifest are fetched";
    }
    // The manager goes while the sandbox's loop and content server still exist.
    manager = nullptr;
    sandbox.reset();
}

// Each bad input ends in its event, and a walk of the sandbox afterwards finds every file and folder outside the
// storage and temporary folders as it was: nothing written, replaced or removed there.
TEST(HotUpdateBadInput, EachEndsInItsEventAndTouchesNothingOutside) {
    for (const BadInput &c : badInputs()) checkBadInput(c);
}

} // namespace
} // namespace qz::extension
