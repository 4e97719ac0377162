/*
 * Drives AssetsManagerEx through whole hot updates against a local download server and a sandbox
 * of game, storage and temporary folders. A test usually installs the game's manifest, publishes a
 * remote one and builds the manager before it starts a check or an update, because the constructor
 * already picks the local manifest. The test then pumps the loop until the recorded events show
 * the outcome. Those events, the server's list of requests and the files left in storage are
 * compared with the expected ones. Storage carries state from one manager to the next, so a test
 * that builds several clears it or relies on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/BackgroundTaskQueues.h"
#include "base/LogCapture.h"
#include "extensions/HotUpdateTestSupport.h"
#include "network/Downloader.h"

namespace qz::extension {
namespace {

using M = AssetsManagerEx;

// Teardown runs from the inside out: the test's local managers go first, then the recorder, then
// the sandbox base with its server, loop and folders.
class HotUpdate : public ::testing::Test, public qz::test::HotUpdateSandbox {
protected:
    // The recorder joins after construction, so anything reported by the constructor is not
    // recorded. The manifest name is resolved while constructing, which is why
    // installGameManifest() has to come first.
    IntrusivePtr<AssetsManagerEx> makeManager() {
        IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("project.manifest", storagePath()));
        recorder.attach(*manager);
        return manager;
    }
    // Events from now on only.
    void forgetEvents() { recorder.events.clear(); }

    EventRecorder recorder;
};

TEST_F(HotUpdate, AlreadyCurrentByTheVersionFileAlone) {
    installGameManifest(manifest("1.0", {{"a.txt", "a1", 5}}));
    // The asset's md5 differs but the version is the same, and the version alone decides: no asset
    // is fetched.
    ManifestText remote = manifest("1.0", {{"a.txt", "a2", 5}});
    publish(remote, {{"a.txt", "AAAAA"}});
    // Replaces the published manifest with text that does not parse, so a check that went on to
    // fetch it could not end as current.
    writeAll(cdnFolder / "project.manifest", "would be an update");
    auto manager = makeManager();
    ASSERT_EQ(manager->getState(), M::READY_TO_CHECK);
    ASSERT_TRUE(fs::is_directory(temp));

    IntrusivePtr<EventAssetsManagerEx> kept;
    // Each event replaces the one before, so kept ends up as the last; the pointer keeps it alive
    // after the callback returns.
    recorder.onEvent = [&](E &event) { kept = &event; };
    manager->checkUpdate();
    ASSERT_TRUE(runUntilSettled(recorder));
    EXPECT_EQ(recorder.milestones(), (Codes{E::ALREADY_CURRENT}));
    for (const auto &event : recorder.events) {
        if (event.code == E::PROGRESS) {
            EXPECT_EQ(event.assetId, M::VERSION_ID);
        }
    }
    EXPECT_EQ(cdn->gets(), (Names{"version.manifest"}));
    EXPECT_EQ(manager->getState(), M::NO_UPDATE_NEEDED);
    EXPECT_FALSE(fs::exists(temp));
    // With no files counted the fraction of files is 0 / 0.
    EXPECT_TRUE(std::isnan(kept->getPercentByFile()));
    EXPECT_EQ(kept->getAssetsManagerEx(), manager.get());
}

// A check finds a newer version and prepares the list; the update then fetches the changed and the new file,
// installs them with the manifests, removes the file the new version dropped and puts the storage folder in front
// of the search paths; the next start finds the new files by name.
TEST_F(HotUpdate, NewerVersionIsCheckedDownloadedAndInstalled) {
    installGameManifest(manifest("1.0", {{"a.txt", "a1", 5}, {"b.txt", "b1", 5}, {"old.txt", "o1", 3}}));
    writeAll(game / "b.txt", "bbbbb");
    writeAll(storage / "old.txt", "old"); // installed by an earlier update
    // Against 1.0 this changes a.txt, leaves b.txt alone, adds c/new.txt and drops old.txt, so two
    // files and 5 + 3 = 8 bytes are to be fetched.
    ManifestText remote = manifest("2.0", {{"a.txt", "a2", 5}, {"b.txt", "b1", 5}, {"c/new.txt", "n1", 3}});
    remote.searchPaths = {"res"};
    publish(remote, {{"a.txt", "AAAAA"}, {"b.txt", "bbbbb"}, {"c/new.txt", "new"}});
    auto manager = makeManager();
    // Taken before the check starts, so that the later comparison shows whether a file outside
    // storage and temp was touched.
    const auto outside = qz::test::snapshotTree(folder, {storage, temp});

    manager->checkUpdate();
    ASSERT_TRUE(loop.runUntil([&] { return recorder.has(E::NEWER_VERSION_FOUND); }));
    EXPECT_EQ(recorder.milestones(), (Codes{E::NEWER_VERSION_FOUND}));
    EXPECT_EQ(manager->getState(), M::UPDATE_PREPARED);
    EXPECT_EQ(manager->getTotalFiles(), 2);
    EXPECT_EQ(cdn->gets(), (Names{"version.manifest", "project.manifest"}));
    forgetEvents();
    manager->checkUpdate(); // answered at once from the prepared list, leaving update() free to start
    EXPECT_EQ(recorder.milestones(), (Codes{E::NEWER_VERSION_FOUND}));
    EXPECT_EQ(cdn->gets().size(), 2U);

    forgetEvents();
    IntrusivePtr<EventAssetsManagerEx> kept;
    recorder.onEvent = [&](E &event) { kept = &event; };
    manager->update();
    ASSERT_TRUE(runUntilSettled(recorder));
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.front().code, E::PROGRESS);
    EXPECT_EQ(recorder.events.front().message, "Start to update 2 files from remote package.");
    EXPECT_EQ(recorder.milestones(), (Codes{E::ASSET_DONE, E::ASSET_DONE, E::UPDATE_DONE}));
    EXPECT_EQ(recorder.idsOf(E::ASSET_DONE), (Names{"a.txt", "c/new.txt"}));
    for (const auto &event : recorder.events) EXPECT_EQ(event.thread, std::this_thread::get_id());
    // The manifest's md5 goes into the query, so a changed file gets a new address even when its
    // path stays the same.
    EXPECT_EQ(cdn->getsOf("files/a.txt"), (Names{"files/a.txt?md5=a2"}));
    EXPECT_EQ(cdn->getsOf("files/c/new.txt"), (Names{"files/c/new.txt?md5=n1"}));
    EXPECT_TRUE(cdn->getsOf("files/b.txt").empty());

    EXPECT_EQ(manager->getState(), M::NO_UPDATE_NEEDED);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_EQ(qz::test::filesBelow(storage), (Names{"a.txt", "c/new.txt", "project.manifest", "version.manifest"}));
    EXPECT_EQ(readAll(storage / "a.txt"), "AAAAA");
    EXPECT_EQ(readAll(storage / "version.manifest"), remote.versionOnly());
    // The installed manifest is not the published text but one that carries the state of the run:
    // the fetched files have downloadState 2, b.txt has none because it was not in the list, and
    // updating is true. The version file, by contrast, is stored as published.
    const std::string expected = "{\n"
                                 "    \"packageUrl\": \"" + remote.packageUrl + "\",\n"
                                 "    \"remoteManifestUrl\": \"" + remote.remoteManifestUrl + "\",\n"
                                 "    \"remoteVersionUrl\": \"" + remote.remoteVersionUrl + "\",\n"
                                 "    \"version\": \"2.0\",\n"
                                 "    \"assets\": {\n"
                                 "        \"a.txt\": {\n"
                                 "            \"md5\": \"a2\",\n"
                                 "            \"size\": 5,\n"
                                 "            \"downloadState\": 2\n"
                                 "        },\n"
                                 "        \"b.txt\": {\n"
                                 "            \"md5\": \"b1\",\n"
                                 "            \"size\": 5\n"
                                 "        },\n"
                                 "        \"c/new.txt\": {\n"
                                 "            \"md5\": \"n1\",\n"
                                 "            \"size\": 3,\n"
                                 "            \"downloadState\": 2\n"
                                 "        }\n"
                                 "    },\n"
                                 "    \"searchPaths\": [\n"
                                 "        \"res\"\n"
                                 "    ],\n"
                                 "    \"updating\": true\n"
                                 "}\n";
    EXPECT_EQ(readAll(storage / "project.manifest"), expected);
    EXPECT_EQ(qz::test::snapshotTree(folder, {storage, temp}), outside);

    const std::vector<std::string> &paths = files->getSearchPaths();
    ASSERT_GE(paths.size(), 2U);
    // The manifest's own search path goes before the storage root, and both go to the front, so an
    // updated file hides a shipped one of the same name.
    EXPECT_EQ(paths[0], storagePath() + "res/");
    EXPECT_EQ(paths[1], storagePath());
    EXPECT_EQ(files->fullPathForFilename("a.txt"), storagePath() + "a.txt");
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
    EXPECT_EQ(manager->getLocalManifest()->getManifestRoot(), storagePath());
    EXPECT_EQ(manager->getRemoteManifest(), nullptr);

    // An event kept past its manager reads the counters while the manager lives, and 0 once it is gone.
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getEventCode(), E::UPDATE_DONE);
    EXPECT_EQ(kept->getTotalFiles(), 2);
    EXPECT_EQ(kept->getDownloadedFiles(), 2);
    EXPECT_EQ(kept->getPercentByFile(), 1.F);
    EXPECT_EQ(kept->getTotalBytes(), 8.);
    // A unit's first report joins the sum of received bytes with the next report of any unit.
    EXPECT_GT(kept->getDownloadedBytes(), 0.);
    EXPECT_EQ(kept->getDownloadedBytes(), manager->getDownloadedBytes());
    // The value is a fraction of the 8 expected bytes, so complete means 1 and not 100.
    EXPECT_EQ(kept->getPercent(), static_cast<float>(manager->getDownloadedBytes() / 8.));
    // The event does not keep its manager alive, so this destroys it. The counters were read
    // through the manager and drop to 0, while the event code is the event's own and survives.
    manager = nullptr;
    EXPECT_EQ(kept->getAssetsManagerEx(), nullptr);
    EXPECT_EQ(kept->getTotalFiles(), 0);
    EXPECT_EQ(kept->getDownloadedFiles(), 0);
    EXPECT_EQ(kept->getPercentByFile(), 0.F);
    EXPECT_EQ(kept->getTotalBytes(), 0.);
    EXPECT_EQ(kept->getDownloadedBytes(), 0.);
    EXPECT_EQ(kept->getPercent(), 0.F);
    EXPECT_FALSE(kept->isResuming());
    EXPECT_EQ(kept->getEventCode(), E::UPDATE_DONE);

    // The next start: fresh search paths, and the cached manifest is the local one.
    delete files;
    // A fresh instance knows nothing of the storage folder, so c/new.txt is not found until the
    // next manager loads the cached manifest and adds its paths. b.txt was not downloaded and
    // still comes from the game folder.
    files = new qz::test::TestFileUtils();
    files->setDefaultResourceRootPath(this->game.string() + "/");
    EXPECT_EQ(files->fullPathForFilename("c/new.txt"), "");
    IntrusivePtr<AssetsManagerEx> next(new AssetsManagerEx("project.manifest", storagePath()));
    EXPECT_EQ(next->getState(), M::READY_TO_CHECK);
    EXPECT_EQ(next->getLocalManifest()->getVersion(), "2.0");
    EXPECT_EQ(files->fullPathForFilename("c/new.txt"), storagePath() + "c/new.txt");
    EXPECT_EQ(files->fullPathForFilename("a.txt"), storagePath() + "a.txt");
    EXPECT_EQ(files->fullPathForFilename("b.txt"), this->game.string() + "/b.txt");
}

TEST_F(HotUpdate, ManifestsGivenAsObjects) {
    publish(manifest("2.0", {{"a.txt", "a2", 1}}), {{"a.txt", "A"}});
    // With an empty manifest name no local manifest is loaded, which leaves room for
    // loadLocalManifest() with an object; the storage path given there replaces this one.
    IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("", storagePath() + "unused"));
    recorder.attach(*manager);
    IntrusivePtr<Manifest> local(new Manifest(manifest("1.0").full(), game.string() + "/"));
    IntrusivePtr<Manifest> remote(new Manifest(manifest("2.0", {{"a.txt", "a2", 1}}).full(), "/cdn/"));
    // Nothing was parsed into it, so it is refused both as the local and as the remote manifest.
    IntrusivePtr<Manifest> unread(new Manifest());
    EXPECT_FALSE(manager->loadRemoteManifest(remote.get())) << "no local manifest yet";
    EXPECT_FALSE(manager->loadLocalManifest(unread.get(), storagePath()));
    ASSERT_TRUE(manager->loadLocalManifest(local.get(), storagePath()));
    EXPECT_EQ(manager->getStoragePath(), storagePath());
    EXPECT_EQ(manager->getLocalManifest(), local.get());
    EXPECT_FALSE(manager->loadLocalManifest(local.get(), storagePath()));
    EXPECT_FALSE(manager->loadRemoteManifest(unread.get()));

    ASSERT_TRUE(manager->loadRemoteManifest(remote.get()));
    EXPECT_EQ(recorder.milestones(), (Codes{E::NEWER_VERSION_FOUND}));
    // Two given manifests are compared at once, without the loop. The state stops at
    // UPDATE_AVAILABLE, where checkUpdate() goes on to UPDATE_PREPARED.
    EXPECT_EQ(manager->getState(), M::UPDATE_AVAILABLE);
    EXPECT_FALSE(manager->loadRemoteManifest(remote.get())) << "only before a check";
    manager->update();
    ASSERT_TRUE(runUntilSettled(recorder));
    EXPECT_EQ(recorder.milestones(), (Codes{E::NEWER_VERSION_FOUND, E::ASSET_DONE, E::UPDATE_DONE}));
    EXPECT_EQ(readAll(storage / "a.txt"), "A");
    // The very object passed in becomes the local manifest, and its root moves from /cdn/ to the
    // storage folder, where its files now lie.
    EXPECT_EQ(manager->getLocalManifest(), remote.get());
    EXPECT_EQ(remote->getManifestRoot(), storagePath());
}

TEST_F(HotUpdate, WithoutVersionUrlOnlyTheManifestIsFetched) {
    ManifestText shipped = manifest("1.0", {{"a.txt", "a1", 5}});
    shipped.remoteVersionUrl.clear();
    installGameManifest(shipped);
    publish(shipped, {});
    auto manager = makeManager();
    manager->checkUpdate();
    ASSERT_TRUE(runUntilSettled(recorder));
    EXPECT_EQ(recorder.milestones(), (Codes{E::ALREADY_CURRENT})) << "equal versions are current";
    for (const auto &event : recorder.events) {
        if (event.code == E::PROGRESS) {
            EXPECT_EQ(event.assetId, M::MANIFEST_ID);
        }
    }
    EXPECT_EQ(cdn->gets(), (Names{"project.manifest"}));
    EXPECT_FALSE(fs::exists(temp));

    // No URL at all: the check fails at once and can start again.
    ManifestText bare;
    bare.version = "1.0";
    installGameManifest(bare);
    // A manifest cached in storage could be chosen over the bare one, so the folder is cleared
    // before the next manager looks.
    fs::remove_all(storage);
    auto unreachable = makeManager();
    forgetEvents();
    unreachable->checkUpdate();
    // The loop has not run since checkUpdate(), so the failure is reported inside the call. The
    // state is READY_TO_CHECK again, unlike the UPDATE_INCOMPLETE left by a manifest download that
    // was tried and failed.
    EXPECT_EQ(recorder.milestones(), (Codes{E::MANIFEST_DOWNLOAD_FAILED}));
    EXPECT_EQ(recorder.events.back().message, "");
    EXPECT_EQ(unreachable->getState(), M::READY_TO_CHECK);
}

TEST_F(HotUpdate, GameManifestNewerThanTheCachedOneEmptiesTheStorage) {
    ManifestText cached = manifest("1.0", {{"a.txt", "a1", 5}});
    cached.searchPaths = {"cachedres"};
    writeAll(storage / "project.manifest", cached.full());
    writeAll(storage / "stale.txt", "stale");
    installGameManifest(manifest("3.0", {{"a.txt", "a3", 5}}));
    auto manager = makeManager();
    EXPECT_EQ(manager->getState(), M::READY_TO_CHECK);
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "3.0");
    EXPECT_TRUE(fs::is_directory(storage));
    // The cached 1.0 is older than the shipped 3.0, so everything in storage goes, listed or not:
    // stale.txt appears in neither manifest. The folder itself remains.
    EXPECT_EQ(qz::test::filesBelow(storage), Names{});

    // A cached manifest that does not parse is deleted, and the game's is the local one.
    manager = nullptr;
    writeAll(storage / "project.manifest", "{ broken");
    writeAll(storage / "kept.txt", "kept");
    installGameManifest(manifest("0.5"));
    auto second = makeManager();
    EXPECT_EQ(second->getLocalManifest()->getVersion(), "0.5");
    // Unlike the case above, other files in storage survive: the unreadable manifest alone is
    // deleted.
    EXPECT_EQ(qz::test::filesBelow(storage), Names{"kept.txt"});
    EXPECT_FALSE(second->loadLocalManifest("project.manifest")) << "loaded once already";
}

TEST_F(HotUpdate, FailedManifestDownloadEndsIncompleteAndTheNextCheckStartsOver) {
    installGameManifest(manifest("1.0"));
    ManifestText remote = manifest("2.0");
    publish(remote, {});
    cdn->setMode("project.manifest", CdnServer::Mode::Fail);
    auto manager = makeManager();
    manager->checkUpdate();
    ASSERT_TRUE(runUntilSettled(recorder));
    EXPECT_EQ(recorder.milestones(), (Codes{E::MANIFEST_DOWNLOAD_FAILED}));
    const qz::test::RecordedEvent *failed = recorder.first(E::MANIFEST_DOWNLOAD_FAILED);
    EXPECT_EQ(failed->assetId, M::MANIFEST_ID);
    EXPECT_EQ(failed->message, "HTTP response code said error");
    // The curle field carries the downloader's own error code, and curlm the libcurl result, here
    // 22 for an HTTP error status.
    EXPECT_EQ(failed->curle, network::Downloader::ERROR_IMPL_INTERNAL);
    EXPECT_EQ(failed->curlm, 22); // CURLE_HTTP_RETURNED_ERROR
    EXPECT_EQ(manager->getState(), M::UPDATE_INCOMPLETE);

    cdn->setMode("project.manifest", CdnServer::Mode::Serve);
    forgetEvents();
    manager->checkUpdate();
    ASSERT_TRUE(loop.runUntil([&] { return recorder.has(E::NEWER_VERSION_FOUND); }));
    EXPECT_EQ(cdn->getsOf("version.manifest").size(), 2U);
    EXPECT_EQ(cdn->getsOf("project.manifest").size(), 1U) << "served once the failure switch is off";
}

TEST_F(HotUpdate, VerificationFailuresAreRetriedByDownloadFailedAssets) {
    installGameManifest(manifest("1.0"));
    publish(manifest("2.0", {{"a.txt", "a2", 1}, {"b.txt", "b2", 1}}), {{"a.txt", "A"}, {"b.txt", "B"}});
    auto manager = makeManager();
    std::vector<std::string> verified;
    // The callback sees the file while it still lies in temp, before installation, and returning
    // false turns a complete download into a failed asset. Results are collected and sorted later
    // because the two downloads may finish in either order.
    manager->setVerifyCallback([&](const std::string &path, ManifestAsset asset) {
        verified.push_back(path + "|" + asset.md5);
        return false;
    });
    // No check was made before, so update() does the check itself, which is where
    // NEWER_VERSION_FOUND comes from.
    manager->update();
    ASSERT_TRUE(runUntilSettled(recorder));
    EXPECT_EQ(recorder.milestones(), (Codes{E::NEWER_VERSION_FOUND, E::ASSET_FAILED, E::ASSET_FAILED,
                                            E::UPDATE_HAD_FAILURES}));
    for (const auto &event : recorder.events) {
        if (event.code != E::ASSET_FAILED) continue;
        EXPECT_EQ(event.message, "Asset file verification failed after downloaded");
        // Both codes are 0 because the transfer itself succeeded; the message is what tells a
        // failed verification from a network error.
        EXPECT_EQ(event.curle, 0);
        EXPECT_EQ(event.curlm, 0);
    }
    std::sort(verified.begin(), verified.end());
    EXPECT_EQ(verified, (Names{temp.string() + "/a.txt|a2", temp.string() + "/b.txt|b2"}));
    EXPECT_EQ(manager->getState(), M::UPDATE_INCOMPLETE);
    EXPECT_EQ(qz::test::filesBelow(storage), Names{}) << "nothing is installed";

    // The callback can be replaced between runs. Files that failed verification are fetched
    // afresh, not merely checked again, hence two requests for a.txt.
    manager->setVerifyCallback([](const std::string &, ManifestAsset) { return true; });
    forgetEvents();
    manager->downloadFailedAssets();
    ASSERT_TRUE(runUntilSettled(recorder));
    EXPECT_EQ(recorder.milestones(), (Codes{E::ASSET_DONE, E::ASSET_DONE, E::UPDATE_DONE}));
    EXPECT_EQ(cdn->getsOf("files/a.txt").size(), 2U);
    EXPECT_EQ(readAll(storage / "b.txt"), "B");
}

TEST_F(HotUpdate, CompressedAssetIsExtractedBesideItself) {
    installGameManifest(manifest("1.0"));
    AssetEntry pack{"packs/level.zip", "z1", 0, true};
    publish(manifest("2.0", {pack, {"plain.txt", "p", 2}}), {{"plain.txt", "pp"}});
    // Written straight into the server's folder, since publish() is given contents as strings and
    // this has to be a real archive. The entry lv/ is a bare folder.
    qz::test::writeZip(cdnFolder / "files/packs/level.zip", {{"lv/", ""}, {"lv/map.txt", "map"}, {"lv/x/y.txt", "y"}});
    auto manager = makeManager();
    manager->update();
    ASSERT_TRUE(runUntilSettled(recorder));
    EXPECT_EQ(recorder.milestones(), (Codes{E::NEWER_VERSION_FOUND, E::ASSET_DONE, E::ASSET_DONE, E::UPDATE_DONE}));
    EXPECT_EQ(recorder.idsOf(E::ASSET_DONE), (Names{"packs/level.zip", "plain.txt"}));
    // The entries land under packs/, the archive's own folder, and level.zip itself is gone.
    // Completion is reported for the archive, not for each file inside it.
    EXPECT_EQ(qz::test::filesBelow(storage), (Names{"packs/lv/map.txt", "packs/lv/x/y.txt", "plain.txt",
                                                   "project.manifest", "version.manifest"}));
    EXPECT_EQ(readAll(storage / "packs/lv/map.txt"), "map");
}

// Cancelling lets the running downloads settle and starts no other; a run that never fetched every unit is not
// installed, even without a failure, and retrying it ends the same way.
TEST_F(HotUpdate, CancelledRunEndsWithFailuresAndInstallsNothing) {
    installGameManifest(manifest("1.0"));
    std::vector<AssetEntry> assets;
    std::map<std::string, std::string> bytes;
    for (const char *name : {"1.txt", "2.txt", "3.txt", "4.txt"}) {
        assets.push_back({name, "m", 1});
        bytes[name] = "x";
        // Stalled replies keep the started units in flight until release(), so the cancel lands at
        // a known point.
        cdn->setMode(std::string("files/") + name, CdnServer::Mode::Stall);
    }
    publish(manifest("2.0", assets), bytes);
    auto manager = makeManager();
    manager->setMaxConcurrentTask(2);
    manager->update();
    ASSERT_TRUE(loop.runUntil([&] { return cdn->stalledNow() == 2; }));
    // The cancel has to come before release(): otherwise a finished unit would free a slot and a
    // third one could start.
    manager->cancelUpdate();
    cdn->release();
    ASSERT_TRUE(runUntilSettled(recorder));
    EXPECT_EQ(recorder.milestones(), (Codes{E::NEWER_VERSION_FOUND, E::ASSET_DONE, E::ASSET_DONE,
                                            E::UPDATE_HAD_FAILURES}));
    EXPECT_EQ(cdn->gets().size(), 4U) << "version, manifest and the two running units";
    EXPECT_EQ(manager->getState(), M::UPDATE_INCOMPLETE);
    EXPECT_EQ(qz::test::filesBelow(storage), Names{});

    forgetEvents();
    manager->downloadFailedAssets();
    // The two units left out were cancelled rather than failed, so the retry has nothing to fetch
    // and ends inside the call.
    EXPECT_EQ(recorder.milestones(), (Codes{E::UPDATE_HAD_FAILURES}));
    // Gives a stray request or a late installation time to show up before the counts are checked
    // again.
    loop.runFor(0.3);
    EXPECT_EQ(cdn->gets().size(), 4U);
    EXPECT_EQ(qz::test::filesBelow(storage), Names{});
}

TEST_F(HotUpdate, ManagerStartsSixtyFourUnitsWhileTheDownloaderTransfersThirtyTwo) {
    installGameManifest(manifest("1.0"));
    std::vector<AssetEntry> assets;
    std::map<std::string, std::string> bytes;
    for (int i = 0; i < 70; ++i) {
        const std::string name = "f" + std::to_string(i);
        assets.push_back({name, "m", 1});
        bytes[name] = "x";
        cdn->setMode("files/" + name, CdnServer::Mode::Stall);
    }
    publish(manifest("2.0", assets), bytes);
    auto manager = makeManager();
    manager->setMaxConcurrentTask(64);
    EXPECT_EQ(manager->getMaxConcurrentTask(), 64);
    manager->update();
    ASSERT_TRUE(loop.runUntil([&] { return cdn->stalledNow() == 32; }));
    // Reaching 32 is not enough: running on shows that the number is a ceiling and not a value
    // passed on the way up.
    loop.runFor(0.3);
    EXPECT_EQ(cdn->stalledNow(), 32);
    int inTransfer = 0;
    int queued = 0;
    for (const auto &[key, asset] : manager->getRemoteManifest()->getAssets()) {
        inTransfer += asset.downloadState == Manifest::IN_TRANSFER;
        queued += asset.downloadState == Manifest::QUEUED;
    }
    // IN_TRANSFER means handed to the downloader, not on the wire: of 70 units 64 are handed over,
    // 32 of those occupy the server, and 70 - 64 = 6 still wait in the manager.
    EXPECT_EQ(inTransfer, 64);
    EXPECT_EQ(queued, 6);
    cdn->release();
    ASSERT_TRUE(runUntilSettled(recorder, 20));
    EXPECT_TRUE(recorder.has(E::UPDATE_DONE));
    EXPECT_EQ(recorder.count(E::ASSET_DONE), 70U);
    EXPECT_EQ(cdn->highestConcurrentGets(), 32);
}

// A newer version that changes no file installs the new manifest, on the main thread, once the preparation's
// completion has run: after the check's answer, or as the end of a run with nothing to fetch.
TEST_F(HotUpdate, EmptyDifferenceInstallsOnTheMainThread) {
    for (const bool viaUpdate : {false, true}) {
        SCOPED_TRACE(viaUpdate ? "update" : "check");
        // Both rounds share one sandbox. Version 1.5, installed in storage by the first, and the
        // search paths it added would otherwise become the second round's starting point.
        fs::remove_all(storage);
        fs::remove_all(temp);
        files->setSearchPaths({});
        installGameManifest(manifest("1.0", {{"a.txt", "same", 1}}));
        publish(manifest(viaUpdate ? "2.0" : "1.5", {{"a.txt", "same", 1}}), {});
        recorder = EventRecorder();
        auto manager = makeManager();
        viaUpdate ? manager->update() : manager->checkUpdate();
        ASSERT_TRUE(loop.runUntil([&] { return recorder.has(E::UPDATE_DONE); }));
        // Runs on after UPDATE_DONE so that a second one, or another late milestone, would spoil
        // the exact lists below.
        loop.runFor(0.2);
        if (viaUpdate) {
            EXPECT_EQ(recorder.milestones(), (Codes{E::NEWER_VERSION_FOUND, E::UPDATE_DONE}));
            const auto start = std::find_if(recorder.events.begin(), recorder.events.end(),
                                            [](const auto &e) { return !e.message.empty(); });
            ASSERT_NE(start, recorder.events.end());
            EXPECT_EQ(start->message, "Start to update 0 files from remote package.");
        } else {
            EXPECT_EQ(recorder.milestones(), (Codes{E::NEWER_VERSION_FOUND, E::UPDATE_DONE}));
        }
        for (const auto &event : recorder.events) EXPECT_EQ(event.thread, std::this_thread::get_id());
        EXPECT_EQ(manager->getState(), M::NO_UPDATE_NEEDED);
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), viaUpdate ? "2.0" : "1.5");
        // a.txt is the same in both versions, so it is not copied into storage; the two manifests
        // are all that gets installed.
        EXPECT_EQ(qz::test::filesBelow(storage), (Names{"project.manifest", "version.manifest"}));
        EXPECT_FALSE(fs::exists(temp));
    }
}

TEST_F(HotUpdate, RetryIsRefusedWhilePreparingAndAnEmptyRetryInstallsNothing) {
    installGameManifest(manifest("1.0"));
    publish(manifest("2.0", {{"a.txt", "a2", 1}}), {{"a.txt", "A"}});
    auto manager = makeManager();
    // Hold the hot-update queue so that the preparation waits behind it.
    std::promise<void> gate;
    // A shared future can be copied into the task. Should an assertion leave the test early,
    // destroying the promise makes the future ready too, so the queue would not stay blocked.
    std::shared_future<void> opened = gate.get_future().share();
    BackgroundTaskQueues::getInstance()[BackgroundTaskQueues::HOT_UPDATE].addTask([opened] { opened.wait(); }, nullptr,
                                                                                  nullptr);
    manager->checkUpdate();
    ASSERT_TRUE(loop.runUntil([&] { return manager->getState() == M::PREPARING_UPDATE; }));
    const size_t seen = recorder.events.size();
    manager->downloadFailedAssets();
    EXPECT_EQ(manager->getState(), M::PREPARING_UPDATE);
    // The refusal is silent: neither the state nor the list of events changes while the
    // preparation is still waiting.
    EXPECT_EQ(recorder.events.size(), seen);
    gate.set_value();
    ASSERT_TRUE(loop.runUntil([&] { return recorder.has(E::NEWER_VERSION_FOUND); }));
    EXPECT_EQ(manager->getState(), M::UPDATE_PREPARED);

    forgetEvents();
    manager->downloadFailedAssets(); // nothing has failed: there is nothing to retry
    EXPECT_EQ(recorder.milestones(), (Codes{E::UPDATE_HAD_FAILURES}));
    EXPECT_EQ(manager->getState(), M::UPDATE_INCOMPLETE);
    loop.runFor(0.2);
    EXPECT_EQ(qz::test::filesBelow(storage), Names{});
    // A retry takes up failed units alone, so a.txt, prepared but not yet tried, is not fetched.
    EXPECT_TRUE(cdn->getsOf("files/a.txt").empty());
}

TEST_F(HotUpdate, EmptyStoragePathLeavesTheManagerUninitialised) {
    installGameManifest(manifest("1.0"));
    const fs::path cwd = fs::current_path();
    // With an empty storage path, a temporary folder named after it would shrink to _temp,
    // relative to the current directory. Moving into the sandbox puts such a folder where the
    // checks below look for it.
    fs::current_path(folder);
    IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("project.manifest", ""));
    recorder.attach(*manager);
    EXPECT_EQ(manager->getState(), M::NOT_INITIALIZED);
    EXPECT_FALSE(manager->loadLocalManifest("project.manifest"));
    Manifest given(manifest("1.0").full(), "/r/");
    EXPECT_FALSE(manager->loadLocalManifest(&given, ""));
    manager->checkUpdate();
    manager->update();
    manager->downloadFailedAssets();
    EXPECT_EQ(recorder.milestones(),
              (Codes{E::LOCAL_MANIFEST_MISSING, E::LOCAL_MANIFEST_MISSING, E::LOCAL_MANIFEST_MISSING}));
    EXPECT_FALSE(fs::exists(folder / "_temp"));
    EXPECT_FALSE(fs::exists(folder / "_temp/"));
    // The current directory belongs to the whole process and has to be put back. The checks above
    // are EXPECTs, which do not leave the test, so a failed one still gets here.
    fs::current_path(cwd);
    EXPECT_EQ(cdn->gets(), Names{});
}

TEST_F(HotUpdate, RequestsWhileOneIsPendingAreRefusedWithTwoErrorLines) {
    installGameManifest(manifest("1.0"));
    publish(manifest("1.0"), {});
    cdn->setMode("version.manifest", CdnServer::Mode::Stall);
    auto manager = makeManager();
    manager->checkUpdate();
    const std::string captured = qz::testing::captureStdout([&] {
        manager->checkUpdate();
        manager->update();
    });
    const auto lines = qz::testing::parseLog(captured);
    // Each refusal logs two lines, the source location and then the message, so two calls make
    // four. The location is compared by its beginning, which leaves the line number free to
    // change.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0].level, "ERROR");
    EXPECT_EQ(lines[0].message.rfind("[ERROR] file extensions/assets-manager/AssetsManagerEx: line ", 0), 0U);
    EXPECT_EQ(lines[1].message, "AssetsManagerEx::checkUpdate, updateEntry isn't NONE");
    EXPECT_EQ(lines[3].message, "AssetsManagerEx::update, updateEntry isn't NONE");
    cdn->release();
    ASSERT_TRUE(runUntilSettled(recorder));
    EXPECT_EQ(recorder.milestones(), (Codes{E::ALREADY_CURRENT}));
}

TEST_F(HotUpdate, OnlyTheLatestManagerSendsEventsAndNoneAfterADestruction) {
    ManifestText withoutUrls;
    withoutUrls.version = "1.0";
    installGameManifest(withoutUrls);
    auto first = makeManager();
    EventRecorder second;
    // Constructing this manager makes it the current one, so from here on first can still work but
    // its events go nowhere.
    IntrusivePtr<AssetsManagerEx> latest(new AssetsManagerEx("", storagePath()));
    second.attach(*latest);
    EXPECT_EQ(AssetsManagerEx::getCurrentManager(), latest.get());
    first->checkUpdate(); // no URLs: MANIFEST_DOWNLOAD_FAILED at once, heard by nobody
    latest->checkUpdate(); // not set up: LOCAL_MANIFEST_MISSING
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(second.milestones(), (Codes{E::LOCAL_MANIFEST_MISSING}));
    latest = nullptr;
    // Destroying the current manager leaves none: the role does not fall back to first, which
    // stays silent.
    EXPECT_EQ(AssetsManagerEx::getCurrentManager(), nullptr);
    first->checkUpdate();
    EXPECT_TRUE(recorder.events.empty());
}

} // namespace
} // namespace qz::extension
