/*
 * Checks file lookup, reading, writing, listing, renaming and removal against real files on disk.
 * Tests lay out a small folder tree through `folder`, call the same `files` object and compare its
 * answers with paths built from `root`. Lookups go through an ordered list of search folders and a
 * cache of remembered answers, so the order of writes, lookups and purges inside a test is part of
 * what it checks. Expected log text is captured from standard output and stripped of its changing
 * parts before it is compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <pwd.h>
#include <atomic>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Regex.h"
#include "platform/FileUtils.h"
#include "FileUtilsTestSupport.h"

namespace {

using qz::FileUtils;
using qz::FileUtilsLinux;
using qz::test::FilesFixture;
using qz::test::readAll;
using qz::test::writeAll;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

// GoogleTest builds a new object of this class for each test, so the fixture's constructor and
// destructor run around every one. `root` is the text form of `folder` with a closing '/', which
// is why the tests append names to it directly.
class FileUtilsTest : public ::testing::Test, public FilesFixture {};

std::string executablePath() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink writes no terminating zero, so the length has to come from its return value. A
    // failure returns -1 and gives an empty string.
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// Keeps the closing '/': "/opt/bin/tests" gives "/opt/bin/". If there is no '/', rfind returns
// npos, adding 1 wraps to 0 and the result is empty.
std::string executableFolder() {
    const std::string exe = executablePath();
    return exe.substr(0, exe.rfind('/') + 1);
}

TEST(FileUtilsInstance, RootIsTheExecutablesFolderWithTheDefaultSearchPaths) {
    // Creation hands back an existing instance, so any earlier one has to go first for the
    // defaults to be seen. Deleting a null pointer is harmless.
    delete FileUtils::getInstance();
    ASSERT_EQ(FileUtils::getInstance(), nullptr);
    FileUtils *files = FileUtilsLinux::createInstance();
    EXPECT_EQ(FileUtils::getInstance(), files);
    EXPECT_EQ(FileUtilsLinux::createInstance(), files);

    const std::string root = executableFolder();
    EXPECT_EQ(files->getDefaultResourceRootPath(), root);
    // The root is appended last to the resolved list, while the list as originally given leaves it
    // out.
    EXPECT_THAT(files->getSearchPaths(), ElementsAre(root + "data/", root + "Resources/", root));
    EXPECT_THAT(files->getOriginalSearchPaths(), ElementsAre("data", "Resources"));
    // Deleting the object also clears the shared pointer, so a later creation starts afresh.
    delete files;
    EXPECT_EQ(FileUtils::getInstance(), nullptr);
}

TEST_F(FileUtilsTest, ResolutionFollowsTheSearchPathsAndTheCacheUntilPurged) {
    writeAll(folder / "Resources/only.txt", "resources");
    EXPECT_EQ(files->fullPathForFilename(""), "");
    // An absolute name skips the search: its ".." is folded away as text and the result comes back
    // although no such file exists.
    EXPECT_EQ(files->fullPathForFilename("/no/such/../file"), "/no/file");
    EXPECT_EQ(files->fullPathForFilename("only.txt"), root + "Resources/only.txt");

    // A folder earlier in the list now holds the name too; the remembered answer stands until the cache goes.
    writeAll(folder / "first/only.txt", "first");
    // The `true` puts the new folder at the front of the list, ahead of "data" and "Resources".
    files->addSearchPath("first", true);
    EXPECT_EQ(files->fullPathForFilename("only.txt"), root + "Resources/only.txt");
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("only.txt"), root + "first/only.txt");
    EXPECT_EQ(files->getStringFromFile("only.txt"), "first");

    // Misses are not remembered: a file that appears later is found at once.
    EXPECT_EQ(files->fullPathForFilename("late/x.bin"), "");
    writeAll(folder / "data/late/x.bin", "x");
    EXPECT_EQ(files->fullPathForFilename("late/x.bin"), root + "data/late/x.bin");

    // Folders do not resolve as files.
    fs::create_directories(folder / "data/somedir");
    EXPECT_EQ(files->fullPathForFilename("somedir"), "");
}

TEST_F(FileUtilsTest, DefaultOrderIsDataThenResourcesThenTheRootAndANewListForgetsOldAnswers) {
    writeAll(folder / "data/same.txt", "data");
    writeAll(folder / "Resources/same.txt", "resources");
    writeAll(folder / "same.txt", "root");
    writeAll(folder / "Resources/two.txt", "resources");
    writeAll(folder / "two.txt", "root");
    writeAll(folder / "three.txt", "root");
    EXPECT_EQ(files->fullPathForFilename("same.txt"), root + "data/same.txt");
    EXPECT_EQ(files->fullPathForFilename("two.txt"), root + "Resources/two.txt");
    EXPECT_EQ(files->fullPathForFilename("three.txt"), root + "three.txt");

    // Removing the file, adding a search path or setting the writable folder keeps the remembered answer.
    fs::remove(folder / "data/same.txt");
    // "Resources" now stands first as well, but the old answer in "data" is still returned
    // although that file is gone. Only replacing the whole list, below, drops it.
    files->addSearchPath("Resources", true);
    files->setWritablePath(root);
    EXPECT_EQ(files->fullPathForFilename("same.txt"), root + "data/same.txt");
    files->setSearchPaths({"Resources"});
    EXPECT_EQ(files->fullPathForFilename("same.txt"), root + "Resources/same.txt");
    EXPECT_EQ(files->getStringFromFile("same.txt"), "resources");
}

TEST_F(FileUtilsTest, SearchPathListsAndRootChanges) {
    files->setSearchPaths({});
    // Even an empty list resolves to one entry, because the root is always searched.
    EXPECT_THAT(files->getSearchPaths(), ElementsAre(root));

    // A root already in the list keeps its place and is not appended again. Relative entries are
    // put below the root, absolute ones only gain a closing '/'.
    files->setSearchPaths({"a", root, "/abs/dir"});
    EXPECT_THAT(files->getSearchPaths(), ElementsAre(root + "a/", root, "/abs/dir/"));
    EXPECT_THAT(files->getOriginalSearchPaths(), ElementsAre("a", root, "/abs/dir"));

    files->addSearchPath("");
    EXPECT_EQ(files->getSearchPaths().back(), root);

    // The same root keeps the cache; a real change clears it and rebuilds the list against the new root.
    writeAll(folder / "a/f.txt", "1");
    EXPECT_EQ(files->fullPathForFilename("f.txt"), root + "a/f.txt");
    // With the file gone, only a remembered answer can still produce its path, which makes the
    // state of the cache visible.
    fs::remove(folder / "a/f.txt");
    files->setDefaultResourceRootPath(root);
    EXPECT_EQ(files->fullPathForFilename("f.txt"), root + "a/f.txt");
    files->setDefaultResourceRootPath(root + "sub");
    EXPECT_EQ(files->getDefaultResourceRootPath(), root + "sub/");
    // The "" added above stands for the root too, so the new root appears twice.
    EXPECT_THAT(files->getSearchPaths(), ElementsAre(root + "sub/a/", root, "/abs/dir/", root + "sub/", root + "sub/"));
    EXPECT_EQ(files->fullPathForFilename("f.txt"), "");
}

// Mismatches are counted in an atomic and checked once on the main thread after all threads have
// ended.
TEST_F(FileUtilsTest, WorkersResolveAndReadWhileTheCacheIsPurged) {
    for (int i = 0; i < 16; ++i) writeAll(folder / ("data/f" + std::to_string(i) + ".txt"), std::to_string(i));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        // `w` is copied because the loop changes it while the threads run. Everything else is
        // captured by reference and outlives the joins below.
        workers.emplace_back([&, w] {
            for (int round = 0; round < 300; ++round) {
                // The offset makes the workers ask for different files at the same moment: worker
                // 3 in round 15 takes (15 + 3) % 16 = 2.
                const int i = (round + w) % 16;
                const std::string name = "f" + std::to_string(i) + ".txt";
                if (files->fullPathForFilename(name) != root + "data/" + name) ++wrong;
                if (files->getStringFromFile(name) != std::to_string(i)) ++wrong;
                if (!files->isDirectoryExist("data")) ++wrong;
            }
        });
    }
    std::thread purger([&] {
        while (!stop) files->purgeCachedEntries();
    });
    // The purger has to run until the last worker is done, so the workers are joined first. `stop`
    // must be set before joining the purger, or that join would never return.
    for (auto &t : workers) t.join();
    stop = true;
    purger.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FileUtilsTest, PathTextHelpers) {
    // The clean-up works on text alone and is not a full canonical form. ".." removes the
    // component before it only when a '/' precedes that component, so "a/../b" stays as it is.
    // "/a/./././b" keeps one "./", because matches do not overlap. The two dots in "img..png" are
    // part of a name.
    const std::pair<const char *, const char *> normalized[] = {
        {"/a/b/../c", "/a/c"},     {"/x/y/..", "/x"},       {"/a/..", ""},
        {"a/../b", "a/../b"},      {"x/y/./z/.", "x/y/z"},  {"img..png", "img..png"},
        {"/a/./././b", "/a/./b"},  {"/a/b/c/../../d", "/a/d"}, {"/../x", "/../x"},
    };
    for (const auto &[in, out] : normalized) EXPECT_EQ(files->normalizePath(in), out) << in;

    // The extension is the lower-cased text from the last dot on, so "x.tar.GZ" gives ".gz". The
    // search for the dot covers the whole string, folders included.
    const std::pair<const char *, const char *> extensions[] = {
        {"a/B.PNG", ".png"}, {"dir.old/file", ".old/file"}, {"noext", ""}, {"x.tar.GZ", ".gz"},
    };
    for (const auto &[in, out] : extensions) EXPECT_EQ(files->getFileExtension(in), out) << in;

    EXPECT_EQ(files->getFileDir("a/b/c.txt"), "a/b");
    EXPECT_EQ(files->getFileDir("c.txt"), "");
    // The second argument lends only its folder, "x/y/". Neither file has to exist.
    EXPECT_EQ(files->fullPathFromRelativeFile("b.js", "x/y/a.js"), "x/y/b.js");
    EXPECT_EQ(files->fullPathFromRelativeFile("b.js", "a.js"), "b.js");
    EXPECT_TRUE(files->isAbsolutePath("/x"));
    EXPECT_FALSE(files->isAbsolutePath("x/y"));
    EXPECT_FALSE(files->isAbsolutePath(""));
}

TEST_F(FileUtilsTest, FolderTestsShareTheCacheWithFiles) {
    fs::create_directories(folder / "Resources/levels");
    EXPECT_TRUE(files->isDirectoryExist("levels"));
    // A folder name normally resolves to "". Here the folder test just before has put "levels" in
    // the shared cache, so the file lookup returns it; swapping the two calls would change the
    // result.
    EXPECT_EQ(files->fullPathForFilename("levels"), root + "Resources/levels");
    EXPECT_TRUE(files->isDirectoryExist(root + "Resources/./levels"));
    EXPECT_FALSE(files->isDirectoryExist("nothing"));

    writeAll(folder / "plain.txt", "p");
    EXPECT_TRUE(files->fileExistsOnDisk("plain.txt")); // relative names are below the root
    // The path exists but is a folder, and the file tests accept files only.
    EXPECT_FALSE(files->fileExistsOnDisk(root + "Resources"));
    EXPECT_TRUE(files->isFileExist("plain.txt"));
    EXPECT_FALSE(files->isFileExist(root + "Resources"));
}

TEST_F(FileUtilsTest, WholeFileReadsReportTheirStatus) {
    using Status = FileUtils::ReadStatus;
    // The explicit length of 6 keeps the zero byte inside the text; without it the string would
    // end after "he".
    writeAll(folder / "data/hello.bin", std::string("he\0llo", 6));
    writeAll(folder / "data/empty.bin", "");

    // The old content shows that a read replaces the buffer rather than appending to it.
    std::string text = "stale";
    qz::ResizableBufferAdapter<std::string> textSink(&text);
    EXPECT_EQ(files->readFileContents("hello.bin", &textSink), Status::Ok);
    EXPECT_EQ(text, std::string("he\0llo", 6));

    qz::Data data;
    qz::ResizableBufferAdapter<qz::Data> dataSink(&data);
    EXPECT_EQ(files->readFileContents("empty.bin", &dataSink), Status::Ok);
    // An empty file leaves the data null just as a missing one does, so only the returned status
    // tells the two apart.
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(files->readFileContents("", &dataSink), Status::NotFound);
    EXPECT_EQ(files->readFileContents("missing.bin", &dataSink), Status::OpenFailed);
    EXPECT_EQ(files->readFileContents(root + "data", &dataSink), Status::OpenFailed);

    // 4 GiB (a sparse file) is one byte too many.
    const fs::path huge = folder / "huge.bin";
    int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate extends the file without writing data, so the test needs almost no disk space. The
    // size is 4294967296, one more than 32 bits can hold.
    ASSERT_EQ(ftruncate(fd, 0x100000000LL), 0);
    close(fd);
    EXPECT_EQ(files->readFileContents(huge.string(), &dataSink), Status::TooLarge);
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(files->getFileSize(huge.string()), 0x100000000LL);

    qz::Data read = files->getDataFromFile("hello.bin");
    ASSERT_EQ(read.getSize(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(read.getBytes()), 6), std::string("he\0llo", 6));
    // These shortcuts return no status: a missing file shows up only as null data or an empty
    // string.
    EXPECT_TRUE(files->getDataFromFile("missing.bin").isNull());
    EXPECT_EQ(files->getStringFromFile("missing.bin"), "");
}

TEST_F(FileUtilsTest, WritesCreateOrTruncateAndReportFailure) {
    const std::string path = root + "out.txt";
    EXPECT_TRUE(files->writeStringToFile("first, longer text", path));
    // The second text is shorter on purpose: without truncation the file would read "second longer
    // text".
    EXPECT_TRUE(files->writeStringToFile("second", path));
    EXPECT_EQ(readAll(path), "second");

    qz::Data empty;
    // Null data still creates the file, with size 0.
    EXPECT_TRUE(files->writeDataToFile(empty, root + "empty.bin"));
    EXPECT_TRUE(fs::exists(root + "empty.bin"));
    EXPECT_EQ(fs::file_size(root + "empty.bin"), 0u);

    // Missing parent folders are not created by a write.
    EXPECT_FALSE(files->writeStringToFile("x", root + "no/such/folder/file"));
    // A device that is always full: the data never reaches it, so the write must not claim success.
    EXPECT_FALSE(files->writeStringToFile(std::string(100000, 'z'), "/dev/full"));
}

TEST_F(FileUtilsTest, ListingsKeepTheSystemsEntriesAndSkipDotNamesWhenRecursive) {
    writeAll(folder / "tree/a.txt", "a");
    writeAll(folder / "tree/.hidden", "h");
    writeAll(folder / "tree/sub/b.txt", "b");
    writeAll(folder / "tree/sub/deeper/c.txt", "c");
    // The link points back to its own ancestor, so following it would never end. It is listed as a
    // folder, with a closing '/', but not entered.
    fs::create_directory_symlink(folder / "tree", folder / "tree/sub/loop");

    const std::string tree = root + "tree";
    EXPECT_TRUE(files->listFiles("tree").empty()); // folders resolve only by absolute path
    // The plain listing keeps "." and ".." and hidden names; the recursive one below drops them
    // all.
    EXPECT_THAT(files->listFiles(tree + "/"),
                UnorderedElementsAre(tree + "/./", tree + "/../", tree + "/a.txt", tree + "/.hidden", tree + "/sub/"));

    // The entry already present shows that results are appended and the caller's list is not
    // cleared.
    std::vector<std::string> all{"kept"};
    files->listFilesRecursively(tree, &all);
    EXPECT_THAT(all, UnorderedElementsAre("kept", tree + "/a.txt", tree + "/sub/", tree + "/sub/b.txt",
                                          tree + "/sub/deeper/", tree + "/sub/deeper/c.txt", tree + "/sub/loop/"));
    auto at = [&](const std::string &p) { return std::find(all.begin(), all.end(), p) - all.begin(); };
    // A folder comes before its own contents; the order among siblings is left open.
    EXPECT_LT(at(tree + "/sub/"), at(tree + "/sub/b.txt"));
    EXPECT_LT(at(tree + "/sub/deeper/"), at(tree + "/sub/deeper/c.txt"));
}

TEST(FileUtilsLinuxWritable, TheExtensionIsCutFromTheExecutablesNameOnly) {
    // Only the last dot of the file name counts. "title.x86_64.run" loses just ".run", the dot in
    // "my.games" belongs to a folder, and the leading dot of ".hidden" does not start an
    // extension.
    const std::pair<const char *, const char *> cases[] = {
        {"/opt/games/Title.bin", "/home/u/.local/share/Title/"},
        {"/opt/my.games/title", "/home/u/.local/share/title/"},
        {"/opt/games/title.x86_64.run", "/home/u/.local/share/title.x86_64/"},
        {"/opt/v1.2/.hidden", "/home/u/.local/share/.hidden/"},
    };
    for (const auto &[exe, folder] : cases) {
        EXPECT_EQ(FileUtilsLinux::writableFolderFor("/home/u/.local/share", exe), folder) << exe;
    }
}

TEST_F(FileUtilsTest, WritableFolderDefaultsBelowTheUsersDataFolderAndCanBeReplaced) {
    // The home folder comes from the user database: a different HOME in the environment changes nothing.
    const char *savedHome = getenv("HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string homeBefore = savedHome ? savedHome : "";
    setenv("HOME", (root + "not-the-home").c_str(), 1);
    const std::string writable = files->getWritablePath();
    // HOME is restored before the first assertion, since a failing ASSERT leaves the test at once
    // and would pass the changed value on to later tests.
    if (savedHome) {
        setenv("HOME", homeBefore.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    const passwd *user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string exe = executablePath();
    EXPECT_EQ(writable, std::string(user->pw_dir) + "/.local/share/" + exe.substr(exe.rfind('/') + 1) + "/");
    // Asking for the path is enough for the folder to exist afterwards.
    EXPECT_TRUE(fs::is_directory(writable));
    EXPECT_FALSE(fs::exists(root + "not-the-home"));

    files->setWritablePath("relative/no-slash");
    // A replacement is kept word for word: no root in front and no '/' added.
    EXPECT_EQ(files->getWritablePath(), "relative/no-slash");
}

// The location line names this layer's source file; the line number is whatever the call site is.
std::string withoutLineNumbers(const std::string &log) {
    // Cuts a prefix such as "12:34:56 [ERROR]: ". The second "[ERROR]" has no colon after it, so
    // it stays in the text.
    const std::string bare = std::regex_replace(log, std::regex(R"(\d\d:\d\d:\d\d \[ERROR\]: )"), "");
    return std::regex_replace(bare, std::regex(R"(: line \d+ )"), ": line N ");
}

TEST_F(FileUtilsTest, FolderCreationMakesEveryMissingComponentAndLogsFailures) {
    EXPECT_TRUE(files->createDirectory(root + "x/y/z/"));
    EXPECT_TRUE(fs::is_directory(folder / "x/y/z"));
    writeAll(folder / "plain", "p");
    EXPECT_TRUE(files->createDirectory(root + "plain")); // exists as a file: nothing to do
    EXPECT_TRUE(fs::is_regular_file(folder / "plain"));

    testing::internal::CaptureStdout();
    // "plain" is a file, so making "plain/inner/" fails with ENOTDIR, 20 or 0x14. Creation stops
    // there: "deeper" is not tried and a single message is logged.
    EXPECT_FALSE(files->createDirectory(root + "plain/inner/deeper"));
    const std::string log = withoutLineNumbers(testing::internal::GetCapturedStdout());
    EXPECT_EQ(log, "[ERROR] file platform/linux/FileUtils-linux.cpp: line N \n"
                   "Fail create directory " + root + "plain/inner/ !Error code is 0x14\n");
}

TEST_F(FileUtilsTest, RemovingAFolderRemovesLinksNotWhatTheyPointAt) {
    writeAll(folder / "outside/keep.txt", "precious");
    writeAll(folder / "victim/a.txt", "a");
    writeAll(folder / "victim/sub/b.txt", "b");
    writeAll(folder / "victim/ro.txt", "r");
    // On Linux, deleting a file depends on the permissions of its folder, so a read-only file must
    // not stop the removal.
    fs::permissions(folder / "victim/ro.txt", fs::perms::owner_read);
    fs::create_directory_symlink(folder / "outside", folder / "victim/sub/link");
    writeAll(folder / "victimneighbour", "n");

    EXPECT_TRUE(files->removeDirectory(root + "victim")); // no trailing '/': the neighbour must not be touched
    EXPECT_FALSE(fs::exists(folder / "victim"));
    EXPECT_EQ(readAll(folder / "outside/keep.txt"), "precious");
    EXPECT_TRUE(fs::exists(folder / "victimneighbour"));

    fs::create_directory_symlink(folder / "outside", folder / "toplink");
    // A path ending in '/' normally leads through a link to its target, yet here the link itself
    // must go and the target keep its content.
    EXPECT_TRUE(files->removeDirectory(root + "toplink/"));
    // symlink_status looks at the link itself, where a plain exists would follow it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "toplink")));
    EXPECT_EQ(readAll(folder / "outside/keep.txt"), "precious");

    EXPECT_FALSE(files->removeDirectory(root + "never/"));
}

TEST_F(FileUtilsTest, RemovingAndRenamingFiles) {
    writeAll(folder / "old.txt", "old");
    writeAll(folder / "target.txt", "target");
    // An existing target is replaced without an error.
    EXPECT_TRUE(files->renameFile(root + "old.txt", root + "target.txt"));
    EXPECT_EQ(readAll(folder / "target.txt"), "old");
    EXPECT_FALSE(fs::exists(folder / "old.txt"));

    // This form takes the folder once and joins both names to it.
    EXPECT_TRUE(files->renameFile(root, "target.txt", "moved.txt"));
    EXPECT_EQ(readAll(folder / "moved.txt"), "old");

    EXPECT_TRUE(files->removeFile(root + "moved.txt"));
    testing::internal::CaptureStdout();
    // The file went with the call before, so this one fails with ENOENT, which is 0x2 in the log.
    EXPECT_FALSE(files->removeFile(root + "moved.txt"));
    EXPECT_FALSE(files->renameFile(root + "gone.txt", root + "other.txt"));
    EXPECT_EQ(withoutLineNumbers(testing::internal::GetCapturedStdout()),
              "[ERROR] file platform/linux/FileUtils-linux.cpp: line N \n"
              "Fail remove file " + root + "moved.txt !Error code is 0x2\n"
              "[ERROR] file platform/linux/FileUtils-linux.cpp: line N \n"
              "Fail to rename file " + root + "gone.txt to " + root + "other.txt !Error code is 0x2\n");
}

TEST_F(FileUtilsTest, RenamingOntoANameFoundThroughTheSearchPathsReplacesThatFile) {
    // The working folder holds a file of the same name that must survive.
    const fs::path work = folder / "cwd";
    writeAll(work / "save.json", "unrelated");
    writeAll(folder / "data/save.json", "old save");
    writeAll(folder / "incoming.json", "new save");
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so the result is stored and the folder put
    // back before anything is checked.
    fs::current_path(work);
    // The bare target resolves to "data/save.json" through the search paths. Passed to the system
    // as it stands, it would have replaced the file in the working folder.
    const bool renamed = files->renameFile(root + "incoming.json", "save.json");
    fs::current_path(before);

    EXPECT_TRUE(renamed);
    EXPECT_EQ(readAll(folder / "data/save.json"), "new save");
    EXPECT_EQ(readAll(work / "save.json"), "unrelated");
}

} // namespace
