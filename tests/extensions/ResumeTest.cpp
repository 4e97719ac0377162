/*
 * Checks what a hot update does when an earlier one was left half done: one test resumes from the
 * leftover temporary manifest, the other discards it. Resuming is tested against a real process
 * death, so the parent spawns this same test binary again, narrowed to one test and pointed at its
 * own sandbox by an environment variable. The two processes meet through that folder and the
 * parent's server. The parent stalls the downloads, waits for a known mix of asset states on disk,
 * kills the child and then runs the update itself.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "extensions/HotUpdateTestSupport.h"

extern char **environ;

namespace qz::extension {
namespace {

constexpr const char *CHILD_SANDBOX = "QZ_HOT_UPDATE_CHILD_SANDBOX";
constexpr const char *CHILD_TEST = "HotUpdateResumeChild.UpdatesUntilKilled";

// The engine of the first start, run by the resume test in a child process of its own: it updates from the
// sandbox's game manifest until it is killed.
TEST(HotUpdateResumeChild, UpdatesUntilKilled) {
    // An ordinary run of the binary lacks this variable and skips the test; startChild adds it for
    // its child.
    const char *sandbox = getenv(CHILD_SANDBOX);
    if (!sandbox) GTEST_SKIP() << "runs as the child process of HotUpdateResume";
    delete FileUtils::getInstance();
    auto *files = new qz::test::TestFileUtils();
    files->setDefaultResourceRootPath(std::string(sandbox) + "/game/");
    qz::test::EngineLoop loop;
    IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("project.manifest", std::string(sandbox) + "/hot"));
    // Six assets are published, so three at a time leaves three queued. The parent waits for
    // exactly three stalled requests, so the two numbers must change together.
    manager->setMaxConcurrentTask(3);
    manager->update();
    // Longer than the parent's two waits of 20 together, so the child is still updating when the
    // kill comes.
    loop.runFor(60);
    FAIL() << "was not killed";
}

// Returns the child's pid, or -1 if the spawn failed. Callers must check this before signalling,
// because kill with pid -1 addresses every process the user may signal.
pid_t startChild(const fs::path &sandbox) {
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.push_back(std::string(CHILD_SANDBOX) + "=" + sandbox.string());
    // The pointers are taken once environment is complete: a later push_back could reallocate it
    // and leave them dangling.
    std::vector<char *> envp;
    for (std::string &entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = std::string("--gtest_filter=") + CHILD_TEST;
    char *argv[] = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Keeps the child's test report out of the parent's output; stderr is left as it is.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// How many assets the saved temporary manifest records in each state.
std::map<int32_t, int> recordedStates(const fs::path &tempManifest) {
    std::map<int32_t, int> counts;
    Manifest saved(qz::test::readAll(tempManifest), "/");
    for (const auto &[key, asset] : saved.getAssets()) ++counts[asset.downloadState];
    return counts;
}

class HotUpdateResume : public ::testing::Test, public qz::test::HotUpdateSandbox {
protected:
    // Also fills bytes, so it must run before that map is passed to publish. Asset "a" gets
    // checksum "md5-a" and content "newa", whose length equals the 4 in its entry.
    ManifestText remoteWithSixAssets() {
        std::vector<AssetEntry> assets;
        for (const char *name : {"a", "b", "c", "d", "e", "f"}) {
            assets.push_back({name, std::string("md5-") + name, 4});
            bytes[name] = std::string("new") + name;
        }
        ManifestText remote = manifest("2.0", assets);
        remote.groupVersions = {{"level", "1"}};
        return remote;
    }
    std::map<std::string, std::string> bytes;
};

// The first start fetches two assets, has three in transfer and one queued when it is killed; the next start
// resumes with the four unfinished ones only, from the package URL without the checksum query.
TEST_F(HotUpdateResume, KilledRunResumesOnlyTheUnfinishedAssets) {
    installGameManifest(manifest("1.0"));
    const ManifestText remote = remoteWithSixAssets();
    publish(remote, bytes);
    // Set before the child starts, or its first downloads could finish before they can be held.
    for (const auto &[name, content] : bytes) cdn->setMode("files/" + name, CdnServer::Mode::Stall);

    const pid_t child = startChild(folder);
    ASSERT_GT(child, 0);
    const fs::path tempManifest = temp / AssetsManagerEx::TEMP_MANIFEST_FILENAME;
    // SIGKILL cannot be handled, so the child gets no chance to save or tidy up. waitpid then
    // reaps it, after which it can no longer write to the sandbox.
    const auto killChild = [child] {
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
    };
    // FAIL returns from the test, so the child has to be killed first or it would go on running.
    if (!loop.runUntil([&] { return cdn->stalledPaths().size() == 3; }, 20)) {
        killChild();
        FAIL() << "the child never had three transfers running";
    }
    // Releasing two of the three frees two slots, which two queued assets take: 2 finished, 1 + 2
    // = 3 in transfer and 3 - 2 = 1 queued, the mix awaited below.
    const std::vector<std::string> held = cdn->stalledPaths();
    cdn->release(held[0]);
    cdn->release(held[1]);
    const bool saved = loop.runUntil(
        [&] {
            std::error_code error;
            if (!fs::exists(tempManifest, error)) return false;
            // Indexing a state that the manifest doesn't record yields 0, so an early save just
            // keeps the loop polling.
            auto states = recordedStates(tempManifest);
            return states[Manifest::FINISHED] == 2 && states[Manifest::IN_TRANSFER] == 3 && states[Manifest::QUEUED] == 1;
        },
        20);
    killChild();
    ASSERT_TRUE(saved) << "the child never saved two finished assets";
    // Requests the child wrote just before it died can still reach the server after the kill: the resumed run's
    // requests are counted from the moment the server has been quiet for a while.
    size_t childGets = cdn->gets().size();
    auto lastChange = std::chrono::steady_clock::now();
    // The result is ignored: if the requests never pause for 500 ms, the test goes on when the
    // wait runs out.
    loop.runUntil(
        [&] {
            const size_t now = cdn->gets().size();
            if (now != childGets) {
                childGets = now;
                lastChange = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - lastChange > std::chrono::milliseconds(500);
        },
        10);
    const size_t firstStartGets = cdn->gets().size();
    // Which two assets finished depends on the order in which requests arrived, so the names are
    // read from disk. This must precede the resumed run, which removes the temp folder.
    Names finishedBefore;
    {
        Manifest savedManifest(qz::test::readAll(tempManifest), "/");
        for (const auto &[key, asset] : savedManifest.getAssets()) {
            if (asset.downloadState == Manifest::FINISHED) finishedBefore.push_back(key);
        }
    }

    // Ends the stalling, which the resumed run needs in order to settle.
    cdn->release();
    EventRecorder recorder;
    IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("project.manifest", storagePath()));
    recorder.attach(*manager);
    manager->update();
    ASSERT_TRUE(runUntilSettled(recorder));
    const auto start = std::find_if(recorder.events.begin(), recorder.events.end(), [](const auto &e) {
        return e.code == E::PROGRESS && e.assetId.empty();
    });
    ASSERT_NE(start, recorder.events.end());
    // The four are the three assets caught in transfer and the one still queued; a partial
    // transfer counts as unfinished.
    EXPECT_EQ(start->message, "Resuming from previous unfinished update, 4 files remains to be finished.");
    EXPECT_EQ(recorder.milestones(), (std::vector<int32_t>{E::NEWER_VERSION_FOUND, E::ASSET_DONE, E::ASSET_DONE,
                                                           E::ASSET_DONE, E::ASSET_DONE, E::UPDATE_DONE}));
    EXPECT_TRUE(manager->isResuming());

    const std::vector<std::string> all = cdn->gets();
    // Takes just the requests made after the quiet period. Both lists are sorted because parallel
    // downloads arrive in no fixed order, and a URL with a checksum query would not match.
    Names fetchedAgain(all.begin() + static_cast<std::ptrdiff_t>(firstStartGets), all.end());
    std::sort(fetchedAgain.begin(), fetchedAgain.end());
    Names expected = {"project.manifest", "version.manifest"};
    for (const char *name : {"a", "b", "c", "d", "e", "f"}) {
        if (std::find(finishedBefore.begin(), finishedBefore.end(), name) == finishedBefore.end()) {
            expected.push_back(std::string("files/") + name);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fetchedAgain, expected);
    // Covers all six, so the two files fetched by the killed child must have reached storage as
    // well.
    for (const char *name : {"a", "b", "c", "d", "e", "f"}) {
        EXPECT_EQ(qz::test::readAll(storage / name), bytes[name]) << name;
    }
    EXPECT_FALSE(fs::exists(temp));
}

TEST_F(HotUpdateResume, AnotherGroupVersionStartsAFreshRun) {
    installGameManifest(manifest("1.0"));
    const ManifestText remote = remoteWithSixAssets();
    publish(remote, bytes);
    // A recorded update of the same version but another group version, with one asset finished.
    ManifestText recorded = remote;
    recorded.groupVersions = {{"level", "0"}};
    std::string text = recorded.full();
    // Inserts the field before the last character, which relies on the text ending with its
    // closing brace.
    text.insert(text.size() - 1, ", \"updating\": true");
    Manifest progress(text, temp.string() + "/");
    progress.setAssetDownloadState("a", Manifest::FINISHED);
    fs::create_directories(temp);
    progress.saveToFile((temp / AssetsManagerEx::TEMP_MANIFEST_FILENAME).string());
    // If the record were resumed, "a" would count as finished and this content would survive into
    // storage, failing the comparison below.
    writeAll(temp / "a", "stale");
    writeAll(temp / "leftover.bin", "from the other run");

    EventRecorder recorder;
    IntrusivePtr<AssetsManagerEx> manager(new AssetsManagerEx("project.manifest", storagePath()));
    recorder.attach(*manager);
    manager->update();
    ASSERT_TRUE(runUntilSettled(recorder));
    EXPECT_FALSE(manager->isResuming());
    const auto start = std::find_if(recorder.events.begin(), recorder.events.end(), [](const auto &e) {
        return e.code == E::PROGRESS && !e.message.empty();
    });
    ASSERT_NE(start, recorder.events.end());
    EXPECT_EQ(start->message, "Start to update 6 files from remote package.");
    EXPECT_TRUE(recorder.has(E::UPDATE_DONE));
    for (const char *name : {"a", "b", "c", "d", "e", "f"}) {
        // Exactly one request per asset, this time with the checksum query; "a" is fetched too
        // although the record calls it finished.
        EXPECT_EQ(cdn->getsOf(std::string("files/") + name),
                  (Names{std::string("files/") + name + "?md5=md5-" + name}));
        EXPECT_EQ(qz::test::readAll(storage / name), bytes[name]);
    }
    EXPECT_FALSE(fs::exists(storage / "leftover.bin")) << "the other run's files were cleared";
}

} // namespace
} // namespace qz::extension
