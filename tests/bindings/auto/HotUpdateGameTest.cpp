// The hot-update bindings run by the real executable on tests/games/hotupdate against a content server on the
// loopback interface: every script check passes, bad calls write their lines under their bound names, what the
// server was asked for matches each scenario, the storage folder holds the installed content; and an update
// killed mid-run (SIGKILL) resumes at the next start with the files the first one left unfinished.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bindings/manual/SharedGameRun.h"
#include "extensions/HotUpdateTestSupport.h"

namespace {

namespace fs = std::filesystem;
using qz::test::AssetEntry;
using qz::test::CdnServer;
using qz::test::ManifestText;
using Names = std::vector<std::string>;

void writeFile(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    qz::test::writeAll(path, bytes);
}

// A zip archive made by python3's zipfile, entries deflated.
std::string makeZip(const fs::path &path, const std::map<std::string, std::string> &entries) {
    fs::create_directories(path.parent_path());
    std::string command = "python3 -c 'import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED)\n"
                          "for i in range(2, len(sys.argv), 2): z.writestr(sys.argv[i], sys.argv[i + 1])\n"
                          "z.close()' '" +
                          path.string() + "'";
    for (const auto &[name, bytes] : entries) command += " '" + name + "' '" + bytes + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return qz::test::readAll(path);
}

// One folder of the server: its version file, its manifest and its files.
void publish(const CdnServer &cdn, const fs::path &root, const std::string &folder, const std::string &version,
             const std::vector<AssetEntry> &assets, const std::map<std::string, std::string> &files,
             bool withManifest = true) {
    ManifestText text;
    text.packageUrl = cdn.url(folder + "/files/");
    text.remoteManifestUrl = cdn.url(folder + "/project.manifest");
    text.remoteVersionUrl = cdn.url(folder + "/version.manifest");
    text.version = version;
    text.assets = assets;
    writeFile(root / folder / "version.manifest", text.versionOnly());
    if (withManifest) writeFile(root / folder / "project.manifest", text.full());
    for (const auto &[name, bytes] : files) writeFile(root / folder / "files" / name, bytes);
}

std::string scenario(const CdnServer &cdn, const fs::path &cdnFolder, const char *mode) {
    return "{\"cdn\": " + ManifestText::quoted(cdn.url("")) + ", \"cdnFolder\": " +
           ManifestText::quoted(cdnFolder.string()) + ", \"mode\": \"" + mode + "\"}";
}

class HotUpdateGame : public qztest::SharedGameRun<HotUpdateGame> {
public:
    static constexpr const char *kGame = "hotupdate";
    // Each scenario waits for the downloads' reports, which come every tenth of a second.
    static constexpr std::chrono::seconds kTimeout{120};
    static void prepare(const qztest::GameFolder &folder) {
        const fs::path root = folder.root() / "cdn";
        fs::create_directories(root);
        cdn = new CdnServer(root);
        publish(*cdn, root, "cur", "1.0", {}, {});
        publish(*cdn, root, "bad", "2.0", {}, {}, false);
        const std::string zip =
            makeZip(root / "new" / "files" / "pack.zip", {{"pack/c.txt", "gamma"}, {"pack/d.txt", "delta"}});
        publish(*cdn, root, "new", "2.0",
                {{"a.txt", "md5-a", 5},
                 {"sub/b.txt", "md5-b", 4},
                 {"pack.zip", "md5-p", static_cast<int>(zip.size()), true}},
                {{"a.txt", "alpha"}, {"sub/b.txt", "beta"}});
        publish(*cdn, root, "ver", "2.0", {{"v1.txt", "md5-1", 3}, {"v2.txt", "md5-2", 3}},
                {{"v1.txt", "one"}, {"v2.txt", "two"}});
        publish(*cdn, root, "slow", "2.0", {{"s1.bin", "md5-s1", 4096}, {"s2.bin", "md5-s2", 4096}},
                {{"s1.bin", std::string(4096, '1')}, {"s2.bin", std::string(4096, '2')}});
        publish(*cdn, root, "held", "2.0", {{"h.bin", "md5-h", 4096}}, {{"h.bin", std::string(4096, 'h')}});
        cdn->setMode("held/files/h.bin", CdnServer::Mode::Stall);
        folder.writeFile("scenario.json", scenario(*cdn, root, "full"));
    }
    static void TearDownTestSuite() {
        SharedGameRun::TearDownTestSuite();
        delete cdn;
        cdn = nullptr;
    }
    static inline CdnServer *cdn = nullptr;
};

// The game ends with a transfer the server still holds: the engine goes down around it without waiting for it.
TEST_F(HotUpdateGame, EveryScriptCheckPassesAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
    EXPECT_NE(run->output.find("EXIT WITH A TRANSFER IN FLIGHT"), std::string::npos);
    EXPECT_EQ(cdn->getsOf("held/files/h.bin").size(), 1U);
}

// The events of each scenario in the order the callback got them, with codes, ids and messages.
TEST_F(HotUpdateGame, EventsArriveInOrder) {
    const std::pair<const char *, Names> cases[] = {
        {"current", {"EV current 5 @version | ", "EV current 4  | "}},
        {"noversion", {"EV noversion 5 @manifest | ", "EV noversion 4  | "}},
        {"bad", {"EV bad 5 @version | ", "EV bad 1 @manifest | ", "EV bad 5 @version | ", "EV bad 5 @manifest | ",
                 "EV bad 3  | "}},
        {"new", {"EV new 5 @version | ", "EV new 5 @manifest | ", "EV new 3  | ",
                 "EV new 5  | Start to update 3 files from remote package.", "EV new 6 ", "EV new 6 ", "EV new 6 ",
                 "EV new 8  | "}},
        {"verify", {"EV verify 3  | ", "EV verify 5  | Start to update 2 files from remote package.",
                    "EV verify 7 v", " | Asset file verification failed after downloaded",
                    "EV verify 7 v", " | Asset file verification failed after downloaded", "EV verify 9  | ",
                    "EV verify 6 v", "EV verify 6 v", "EV verify 8  | "}},
        {"cancel", {"EV cancel 3  | ", "EV cancel 5  | Start to update 2 files from remote package.",
                    "EV cancel 6 s", "EV cancel 9  | "}},
    };
    for (const auto &[tag, lines] : cases) {
        EXPECT_EQ(qztest::missingInOrder(run->output, lines), "") << tag << "\n" << run->output;
    }
    for (const char *unexpected : {"EV current 5 @manifest", "EV noversion 5 @version", "EV new 7 ", "EV new 10 "}) {
        EXPECT_EQ(run->output.find(unexpected), std::string::npos) << unexpected;
    }
}

// What the server was asked for: the version file stops a current check, no version URL goes to the manifest at
// once, a failed check starts over, assets carry their checksum, failed ones are fetched again.
TEST_F(HotUpdateGame, TheServerSawWhatEachScenarioAsksFor) {
    EXPECT_EQ(cdn->getsOf("cur/version.manifest").size(), 1U);
    EXPECT_EQ(cdn->getsOf("cur/project.manifest").size(), 1U) << "only the scenario without version URL";
    EXPECT_EQ(cdn->getsOf("bad/version.manifest").size(), 2U);
    EXPECT_EQ(cdn->getsOf("bad/project.manifest").size(), 1U) << "the first try ended at the missing file's 404";
    EXPECT_EQ(cdn->getsOf("new/files/a.txt"), Names{"new/files/a.txt?md5=md5-a"});
    EXPECT_EQ(cdn->getsOf("new/files/pack.zip"), Names{"new/files/pack.zip?md5=md5-p"});
    EXPECT_EQ(cdn->getsOf("ver/files/v1.txt").size(), 2U);
    EXPECT_EQ(cdn->getsOf("ver/files/v2.txt").size(), 2U);
    EXPECT_EQ(cdn->getsOf("slow/files/s1.bin").size() + cdn->getsOf("slow/files/s2.bin").size(), 1U)
        << "the cancelled run started no other transfer";
}

TEST_F(HotUpdateGame, TheStorageFolderHoldsTheInstalledContentOnly) {
    EXPECT_EQ(qz::test::filesBelow(folder->writable() / "hot-new"),
              (Names{"a.txt", "pack/c.txt", "pack/d.txt", "project.manifest", "sub/b.txt", "version.manifest"}));
    EXPECT_FALSE(fs::exists(folder->writable() / "hot-new_temp"));
    const std::string manifest = qz::test::readAll(folder->writable() / "hot-new" / "project.manifest");
    EXPECT_NE(manifest.find("\"version\": \"2.0\""), std::string::npos) << manifest;
    EXPECT_EQ(qz::test::filesBelow(folder->writable() / "hot-cancel"), Names{}) << "a cancelled run installs nothing";
}

TEST_F(HotUpdateGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    const auto [unitPlace, unitFile] = qztest::boundFileLines("extension");
    const Case cases[] = {
        qztest::refusedArguments("ManifestAsset md5 of an object", "js_qz_extension_ManifestAsset_md5_set", unitFile),
        qztest::refusedArguments("AssetDiff asset of a number",
                                 "js_qz_extension_Manifest_AssetDiff_asset_set", unitFile),
        {"AssetsManager with one argument", {unitPlace, "): Illegal arguments for construction of AssetsManager"},
         "js_new_qz_extension_AssetsManagerEx"},
        {"EventAssetsManager with two arguments",
         {unitPlace, "): Illegal arguments for construction of EventAssetsManager"},
         "js_new_qz_extension_EventAssetsManagerEx"},
        {"EventAssetsManager with a boolean name",
         {unitFile, "Function: js_new_qz_extension_EventAssetsManagerEx__SWIG_0\n", "Error processing arguments",
          unitPlace, "): Illegal arguments for construction of EventAssetsManager"},
         "js_new_qz_extension_EventAssetsManagerEx"},
        {"Manifest with three arguments", {unitPlace, "): Illegal arguments for construction of Manifest"},
         "js_new_qz_extension_Manifest"},
        {"loadLocalManifest with three arguments", {unitPlace, "): wrong number of arguments: 3\n"},
         "js_qz_extension_AssetsManager_loadLocalManifest"},
        qztest::refusedArguments("setEventCallback with a number",
                                 "js_qz_extension_AssetsManager_setEventCallback", unitFile),
        qztest::refusedArguments("setVerifyCallback with a string",
                                 "js_qz_extension_AssetsManager_setVerifyCallback", unitFile),
        {"version compare that throws", {"[SE_ERROR]"}, ""},
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(HotUpdateGame, GoodCallsWriteNoBindingErrors) {
    qztest::expectQuietSections(*run, {"quiet records", "quiet diffs", "quiet callbacks", "quiet versions", "network"});
}

// Every call of a member of the unit on a receiver of another class of the unit fails, and for each member one of
// the calls (the one with its count) fails at the receiver with the member's argument-error lines.
TEST_F(HotUpdateGame, MembersOnForeignReceiversFailAtTheReceiver) {
    const std::pair<const char *, const char *> sections[] = {
        {"manager members on a manifest", "js_qz_extension_AssetsManager_"},
        {"manifest members on a manager", "js_qz_extension_Manifest_"},
        {"event members on a manager", "js_qz_extension_EventAssetsManager_"},
        {"asset members on a unit", "js_qz_extension_ManifestAsset_"},
        {"unit members on an event", "js_qz_extension_DownloadUnit_"},
        {"diff members on an asset", "js_qz_extension_Manifest_AssetDiff_"},
    };
    qztest::expectMembersFailAtTheReceiver(*run, sections);
}

// The first start is killed (SIGKILL) with two of six assets finished and four held by the server; the next start
// of the same game resumes with those four.
TEST(HotUpdateResumeGame, AKilledUpdateResumesAtTheNextStart) {
    qztest::GameFolder folder("hotupdate");
    const fs::path root = folder.root() / "cdn";
    CdnServer cdn(root);
    std::vector<AssetEntry> assets;
    std::map<std::string, std::string> files;
    for (const char *name : {"a", "b", "c", "d", "e", "f"}) {
        assets.push_back({name, std::string("md5-") + name, 4});
        files[name] = std::string("new") + name;
        cdn.setMode(std::string("res/files/") + name, CdnServer::Mode::Stall);
    }
    publish(cdn, root, "res", "2.0", assets, files);
    folder.writeFile("scenario.json", scenario(cdn, root, "resume"));

    const fs::path tempManifest = folder.writable() / "resume_temp" / "project.manifest.temp";
    const auto finishedInTemp = [&] {
        std::error_code error;
        if (!fs::exists(tempManifest, error)) return 0;
        const std::string text = qz::test::readAll(tempManifest);
        const std::string finished = "\"downloadState\": 2";
        int count = 0;
        for (size_t at = text.find(finished); at != std::string::npos; at = text.find(finished, at + 1)) ++count;
        return count;
    };
    bool released = false;
    bool killed = false;
    std::chrono::steady_clock::time_point savedAt{};
    Names finishedFirst;
    const auto whileRunning = [&](pid_t pid) {
        if (killed) return;
        if (!released && cdn.stalledPaths().size() == 3) {
            const Names held = cdn.stalledPaths();
            cdn.release(held[0]);
            cdn.release(held[1]);
            finishedFirst = {held[0], held[1]};
            released = true;
        }
        if (released && savedAt == std::chrono::steady_clock::time_point{} && finishedInTemp() == 2) {
            savedAt = std::chrono::steady_clock::now();
        }
        // Nothing is written once the remaining transfers are held: let the last save settle, then kill.
        if (savedAt != std::chrono::steady_clock::time_point{} &&
            std::chrono::steady_clock::now() - savedAt > std::chrono::milliseconds(300)) {
            kill(pid, SIGKILL);
            killed = true;
        }
    };
    const qztest::GameRun first =
        folder.run({}, qztest::sanitizerEnvironment(), std::chrono::seconds(90), whileRunning);
    ASSERT_TRUE(killed) << first.output;
    EXPECT_EQ(first.exitCode, 128 + SIGKILL);
    EXPECT_NE(first.output.find("RESUME PHASE 1"), std::string::npos) << first.output;
    ASSERT_EQ(finishedInTemp(), 2);
    const size_t firstGets = cdn.gets().size();

    cdn.release();
    const qztest::GameRun second = folder.run({}, qztest::sanitizerEnvironment(), std::chrono::seconds(90));
    EXPECT_FALSE(second.timedOut);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_TRUE(second.finished()) << second.output;
    for (const std::string &line : second.failedChecks()) ADD_FAILURE() << line;
    EXPECT_NE(second.output.find("RESUME PHASE 2"), std::string::npos);
    EXPECT_NE(second.output.find(
                  "EV resume 5  | Resuming from previous unfinished update, 4 files remains to be finished.\n"),
              std::string::npos)
        << second.output;

    // The second start fetched the manifests and the four unfinished files only.
    const Names all = cdn.gets();
    Names fetchedAgain;
    for (size_t i = firstGets; i < all.size(); ++i) fetchedAgain.push_back(all[i].substr(0, all[i].find('?')));
    std::sort(fetchedAgain.begin(), fetchedAgain.end());
    Names expected = {"res/project.manifest", "res/version.manifest"};
    for (const auto &[name, bytes] : files) {
        const std::string path = "res/files/" + name;
        if (std::find(finishedFirst.begin(), finishedFirst.end(), path) == finishedFirst.end()) {
            expected.push_back(path);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fetchedAgain, expected);
    EXPECT_EQ(qz::test::filesBelow(folder.writable() / "resume"),
              (Names{"a", "b", "c", "d", "e", "f", "project.manifest", "version.manifest"}));
}

} // namespace
