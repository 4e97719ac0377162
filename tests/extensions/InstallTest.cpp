#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "extensions/HotUpdateTestSupport.h"
#include "network/ChildProcess.h"

namespace qz::extension {
namespace {

using Bytes = std::map<std::string, std::string>;

// Two versions of the content: their manifests and the bytes of each file.
struct Versions {
    ManifestText v1;
    ManifestText v2;
    Bytes bytes1; // asset path -> bytes of version 1.0
    Bytes bytes2;
};

// Version 1.0 of `count` files, installed by an earlier update: the cached manifest and the files in the storage
// folder, the game's own manifest of the same version. Version 2.0 changes most files, removes some and adds new
// ones, some of them in folders, and is published at the server.
Versions installVersions(HotUpdateSandbox &s, int count, size_t fileSize) {
    Versions v;
    std::vector<AssetEntry> assets1;
    std::vector<AssetEntry> assets2;
    const auto content = [fileSize](const std::string &tag) {
        std::string bytes = tag + ":";
        while (bytes.size() < fileSize) bytes += tag;
        bytes.resize(fileSize);
        return bytes;
    };
    for (int i = 0; i < count; ++i) {
        char name[32];
        snprintf(name, sizeof name, i % 4 == 0 ? "sub/f%03d" : "f%03d", i);
        v.bytes1[name] = content(std::string("one-") + name);
        assets1.push_back({name, std::string("1-") + name, static_cast<int>(fileSize)});
        if (i % 5 == 4) continue; // removed in 2.0
        const bool changed = i % 3 != 0;
        v.bytes2[name] = changed ? content(std::string("two-") + name) : v.bytes1[name];
        assets2.push_back({name, std::string(changed ? "2-" : "1-") + name, static_cast<int>(fileSize)});
    }
    for (int i = 0; i < count / 4; ++i) {
        char name[32];
        snprintf(name, sizeof name, "new/n%03d", i);
        v.bytes2[name] = content(std::string("two-") + name);
        assets2.push_back({name, std::string("2-") + name, static_cast<int>(fileSize)});
    }
    v.v1 = s.manifest("1.0", assets1);
    v.v2 = s.manifest("2.0", assets2);
    s.installGameManifest(v.v1);
    writeAll(s.storage / AssetsManagerEx::MANIFEST_FILENAME, v.v1.full());
    for (const auto &[path, bytes] : v.bytes1) writeAll(s.storage / path, bytes);
    s.publish(v.v2, v.bytes2);
    return v;
}

// The version the cached manifest declares, and whether every one of its files is in the storage folder with the
// bytes of that version and no file of the other version's removed assets is left. Empty when the folder holds
// no whole version.
std::string wholeVersionIn(const fs::path &storage, const Versions &v) {
    std::error_code error;
    if (!fs::exists(storage / AssetsManagerEx::MANIFEST_FILENAME, error)) return "no cached manifest";
    Manifest cached(readAll(storage / AssetsManagerEx::MANIFEST_FILENAME), storage.string() + "/");
    if (!cached.isLoaded()) return "an unreadable cached manifest";
    const Bytes *bytes = cached.getVersion() == "1.0" ? &v.bytes1 : cached.getVersion() == "2.0" ? &v.bytes2 : nullptr;
    if (!bytes) return "version " + cached.getVersion();
    if (cached.getAssets().size() != bytes->size()) return cached.getVersion() + " with another asset list";
    for (const auto &[path, expected] : *bytes) {
        if (readAll(storage / path) != expected) return cached.getVersion() + " with another " + path;
    }
    if (cached.getVersion() == "2.0") {
        for (const auto &[path, old] : v.bytes1) {
            if (!bytes->count(path) && fs::exists(storage / path, error)) return "2.0 with the removed " + path;
        }
    }
    return cached.getVersion();
}

// ---- a full disk --------------------------------------------------------------------------------------------

constexpr const char *FULL_DISK_CHILD = "HotUpdateOnFullDiskChild.FailsUntilThereIsRoomThenInstalls";

// Run by HotUpdateOnFullDisk in a child process whose storage folder is on a small disk of its own: version 1.0
// of 200 files of 2 kB is installed, a ballast file leaves room for about half of version 2.0. The update fails
// with the files that did not fit, version 1.0 stays whole and nothing written half is kept; once the ballast is
// gone, fetching the failed files again installs version 2.0, whole, and a later start finds it current.
TEST(HotUpdateOnFullDiskChild, FailsUntilThereIsRoomThenInstalls) {
    const std::string disk = qz::test::mountPrivateDisk();
    if (disk.empty()) GTEST_SKIP() << "runs as the child process of HotUpdateOnFullDisk";
    HotUpdateSandbox s;
    s.storage = fs::path(disk) / "hot";
    s.temp = fs::path(disk) / "hot_temp";
    const Versions v = installVersions(s, 200, 2000);
    writeAll(fs::path(disk) / "ballast", std::string(800 * 1024, 'b'));

    EventRecorder recorder;
    IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("project.manifest", s.storagePath()));
    recorder.attach(*manager);
    manager->update();
    ASSERT_TRUE(s.runUntilSettled(recorder, 30)) << "the update on a full disk ending";
    ASSERT_TRUE(recorder.has(E::UPDATE_HAD_FAILURES));
    EXPECT_FALSE(recorder.has(E::UPDATE_DONE));
    const std::vector<std::string> failed = recorder.idsOf(E::ASSET_FAILED);
    EXPECT_GT(failed.size(), 0U);
    EXPECT_LT(failed.size(), v.bytes2.size()) << "about half of the files fit";
    for (const auto &event : recorder.events) {
        if (event.code != E::ASSET_FAILED) continue;
        EXPECT_EQ(event.message.rfind("Can't write file:", 0), 0U) << event.message;
        EXPECT_NE(event.message.find("No space left on device"), std::string::npos) << event.message;
    }
    EXPECT_EQ(wholeVersionIn(s.storage, v), "1.0");
    for (const std::string &file : qz::test::filesBelow(s.temp)) {
        EXPECT_GT(fs::file_size(s.temp / file), 0U) << file << " was kept half written";
    }

    fs::remove(fs::path(disk) / "ballast");
    recorder.events.clear();
    manager->downloadFailedAssets();
    ASSERT_TRUE(s.runUntilSettled(recorder, 30)) << "the retry ending";
    EXPECT_EQ(recorder.idsOf(E::ASSET_DONE), failed);
    ASSERT_TRUE(recorder.has(E::UPDATE_DONE));
    EXPECT_EQ(wholeVersionIn(s.storage, v), "2.0");
    EXPECT_FALSE(fs::exists(s.temp));

    EventRecorder restarted;
    IntrusivePtr<AssetsManagerEx> next(new AssetsManagerEx("project.manifest", s.storagePath()));
    restarted.attach(*next);
    next->update();
    ASSERT_TRUE(s.runUntilSettled(restarted)) << "the check of the next start ending";
    EXPECT_EQ(restarted.milestones(), std::vector<int32_t>{E::ALREADY_CURRENT});
}

TEST(HotUpdateOnFullDisk, FilesThatDoNotFitFailTheUpdateAndTheOldVersionStaysWhole) {
    qz::test::FilesFixture sandbox;
    qz::test::expectChildTestPassesOnPrivateDisk(FULL_DISK_CHILD, sandbox.folder, 2000);
}

// ---- a process killed during the installation ------------------------------------------------------------------

constexpr const char *KILLED_CHILD = "HotUpdateInstallChild.InstallsUntilKilled";
constexpr const char *CHILD_SANDBOX = "QZ_TEST_INSTALL_SANDBOX";
constexpr const char *KILL_AT_STEP = "QZ_TEST_INSTALL_KILL_AT_STEP";
constexpr const char *STEP_LOG = "QZ_TEST_INSTALL_STEP_LOG";

int killAtStep = 0;
int stepsTaken = 0;
FILE *stepLog = nullptr;

void onInstallStep(const char *step) {
    ++stepsTaken;
    if (stepLog) {
        fprintf(stepLog, "%s\n", step);
        fflush(stepLog);
    }
    if (stepsTaken == killAtStep) raise(SIGKILL);
}

// A sandbox whose update has every download of version 2.0 finished and recorded in the temporary manifest, so
// that the next update() only checks the version and installs.
struct InstallSandbox : HotUpdateSandbox {
    InstallSandbox() {
        v = installVersions(*this, 40, 300);
        std::string text = v.v2.full();
        text.insert(text.size() - 1, ", \"updating\": true");
        Manifest progress(text, temp.string() + "/");
        for (const auto &[key, asset] : progress.getAssets()) progress.setAssetDownloadState(key, Manifest::FINISHED);
        fs::create_directories(temp);
        EXPECT_TRUE(progress.saveToFile((temp / AssetsManagerEx::TEMP_MANIFEST_FILENAME).string()));
        for (const auto &[path, bytes] : v.bytes2) writeAll(temp / path, bytes);
    }

    // Runs the installation in a child process killed before the given step (0: never).
    qz::test::ChildOutcome runChild(int killAt, const fs::path &stepLog) {
        return qz::test::runChildTest(KILLED_CHILD,
                                      {std::string(CHILD_SANDBOX) + "=" + folder.string(),
                                       std::string(KILL_AT_STEP) + "=" + std::to_string(killAt),
                                       std::string(STEP_LOG) + "=" + stepLog.string()},
                                      folder / "child.log");
    }

    Versions v;
};

// Run by HotUpdateInstall in a child process: it installs the update its parent staged, fetching the version
// and the manifest from the parent's server, and is killed by its own hook before the step its parent names.
TEST(HotUpdateInstallChild, InstallsUntilKilled) {
    const char *sandbox = getenv(CHILD_SANDBOX);
    if (!sandbox) GTEST_SKIP() << "runs as the child process of HotUpdateInstall";
    killAtStep = atoi(getenv(KILL_AT_STEP));
    stepLog = fopen(getenv(STEP_LOG), "w");
    AssetsManagerEx::setInstallStepHookForTesting(&onInstallStep);
    delete FileUtils::getInstance();
    auto *files = new qz::test::TestFileUtils();
    files->setDefaultResourceRootPath(std::string(sandbox) + "/game/");
    qz::test::EngineLoop loop;
    EventRecorder recorder;
    IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("project.manifest", std::string(sandbox) + "/hot/"));
    recorder.attach(*manager);
    manager->update();
    ASSERT_TRUE(loop.runUntil([&] { return recorder.settled(); }, 10)) << "the installation ending";
    EXPECT_TRUE(recorder.has(E::UPDATE_DONE));
    AssetsManagerEx::setInstallStepHookForTesting(nullptr);
    if (stepLog) fclose(stepLog);
}

// Makes the temporary manifest unwritable (a folder in its place) when the installation is about to write it.
std::string blockedManifest;
void blockTheManifestWrite(const char *step) {
    if (std::string(step) != "write the temporary manifest" || blockedManifest.empty()) return;
    fs::remove(blockedManifest);
    fs::create_directory(blockedManifest);
}

// An installation that cannot write what it stages fails with the reason and leaves the installed version as it
// was; downloadFailedAssets, with nothing left to fetch, installs again and succeeds.
TEST(HotUpdateInstall, AFailedInstallationReportsWhyAndIsRetriedByDownloadFailedAssets) {
    InstallSandbox s;
    blockedManifest = (s.temp / AssetsManagerEx::TEMP_MANIFEST_FILENAME).string();
    AssetsManagerEx::setInstallStepHookForTesting(&blockTheManifestWrite);
    EventRecorder recorder;
    IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("project.manifest", s.storagePath()));
    recorder.attach(*manager);
    manager->update();
    const bool settled = s.runUntilSettled(recorder);
    AssetsManagerEx::setInstallStepHookForTesting(nullptr);
    ASSERT_TRUE(settled) << "the installation ending";
    const qz::test::RecordedEvent *failed = recorder.first(E::UPDATE_HAD_FAILURES);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->message, "The update could not be installed: Can't write " + blockedManifest);
    EXPECT_EQ(manager->getState(), AssetsManagerEx::UPDATE_INCOMPLETE);
    EXPECT_EQ(wholeVersionIn(s.storage, s.v), "1.0");

    fs::remove(blockedManifest);
    recorder.events.clear();
    manager->downloadFailedAssets();
    ASSERT_TRUE(s.runUntilSettled(recorder)) << "the retry ending";
    EXPECT_EQ(recorder.milestones(), std::vector<int32_t>{E::UPDATE_DONE});
    EXPECT_EQ(wholeVersionIn(s.storage, s.v), "2.0");
    EXPECT_EQ(manager->getLocalManifest()->getVersion(), "2.0");
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The installation is killed before its first step, every tenth, the steps on both sides of the rename that
// commits the staged version, and the last; a start that completes a committed installation is killed during
// that too. Each time the next start finds one version whole, old or new, and its update() then ends with
// version 2.0 whole.
TEST(HotUpdateInstall, AKillAtAnyStepLeavesOneWholeVersionAndTheNextUpdateCompletes) {
    std::vector<std::string> steps;
    {
        // A run without a kill names the steps.
        InstallSandbox s;
        const auto run = s.runChild(0, s.folder / "steps.log");
        ASSERT_TRUE(run.exitedWith(0)) << run.output;
        steps = linesOf(readAll(s.folder / "steps.log"));
        EXPECT_EQ(wholeVersionIn(s.storage, s.v), "2.0");
    }
    const auto numberOf = [&steps](const std::string &step) {
        return static_cast<int>(std::find(steps.begin(), steps.end(), step) - steps.begin()) + 1;
    };
    const int commit = numberOf("commit the staged version");
    const int manifest = numberOf("move the manifest");
    const int last = static_cast<int>(steps.size());
    ASSERT_LT(commit, manifest);
    ASSERT_LE(manifest, last);
    ASSERT_GE(last, 51) << "a move for each of 43 files, a removal for each of 8";
    std::set<int> killSteps = {1, commit, commit + 1, manifest, manifest + 1, last};
    for (int n = 10; n <= last; n += 10) killSteps.insert(n);

    std::map<std::string, int> starts; // what the starts after a kill found
    for (const int step : killSteps) {
        if (step > last) continue;
        SCOPED_TRACE("killed before step " + std::to_string(step) + ": " + steps[static_cast<size_t>(step - 1)]);
        InstallSandbox s;
        const auto run = s.runChild(step, "/dev/null");
        ASSERT_TRUE(run.killedBy(SIGKILL)) << run.output;
        if (step > commit && step <= manifest) {
            // The start that completes the installation is killed as well, at its second step: the next start
            // still completes it.
            const auto again = s.runChild(2, "/dev/null");
            ASSERT_TRUE(again.killedBy(SIGKILL)) << again.output;
        }

        EventRecorder recorder;
        IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("project.manifest", s.storagePath()));
        recorder.attach(*manager);
        const std::string found = wholeVersionIn(s.storage, s.v);
        ++starts[found];
        EXPECT_TRUE(found == "1.0" || found == "2.0") << found;
        EXPECT_EQ(manager->getLocalManifest()->getVersion(), found);
        manager->update();
        ASSERT_TRUE(s.runUntilSettled(recorder)) << "the update after the restart ending";
        EXPECT_TRUE(recorder.has(found == "2.0" ? E::ALREADY_CURRENT : E::UPDATE_DONE));
        EXPECT_EQ(wholeVersionIn(s.storage, s.v), "2.0");
    }
    EXPECT_GT(starts["1.0"], 0) << "kills before the commit";
    EXPECT_GT(starts["2.0"], 0) << "kills after it";
}

} // namespace
} // namespace qz::extension
