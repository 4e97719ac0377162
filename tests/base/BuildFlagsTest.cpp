#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The math worked examples and the hashes match bit for bit only without fast math and without fused
// multiply-add; and the machine's /usr/include/node holds another V8's headers, which compile into a broken
// binary. These checks keep a later edit of the build files from losing either property.

#ifdef __FAST_MATH__
#error "the engine must not be compiled with fast math"
#endif

namespace {

struct CompileCommand {
    std::string file;
    std::string command;
};

// Reads the "command" and "file" strings of the compilation database CMake writes beside the build.
std::vector<CompileCommand> readCompileCommands(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string json = text.str();
    auto stringAfter = [&json](const char *key, size_t from, size_t *end) {
        size_t at = json.find(key, from);
        if (at == std::string::npos) return std::string();
        size_t open = json.find('"', json.find(':', at + strlen(key)) + 1);
        std::string value;
        size_t i = open + 1;
        for (; i < json.size() && json[i] != '"'; ++i) {
            if (json[i] == '\\' && i + 1 < json.size()) ++i;
            value += json[i];
        }
        *end = i;
        return value;
    };
    std::vector<CompileCommand> commands;
    size_t pos = 0;
    while ((pos = json.find('{', pos)) != std::string::npos) {
        size_t close = json.find('}', pos);
        if (close == std::string::npos) break;
        const std::string entry = json.substr(pos, close - pos);
        size_t ignored = 0;
        CompileCommand c;
        size_t commandAt = entry.find("\"command\"");
        size_t fileAt = entry.find("\"file\"");
        if (commandAt != std::string::npos && fileAt != std::string::npos) {
            c.command = stringAfter("\"command\"", pos + commandAt, &ignored);
            c.file = stringAfter("\"file\"", pos + fileAt, &ignored);
            commands.push_back(c);
        }
        pos = close + 1;
    }
    return commands;
}

bool hasWord(const std::string &command, const std::string &word) {
    size_t at = 0;
    while ((at = command.find(word, at)) != std::string::npos) {
        bool startOk = at == 0 || command[at - 1] == ' ';
        bool endOk = at + word.size() == command.size() || command[at + word.size()] == ' ';
        if (startOk && endOk) return true;
        at += word.size();
    }
    return false;
}

TEST(BuildFlagsTest, EveryTranslationUnitIsStrictAboutFloatsAndNeverSeesTheSystemNodeHeaders) {
    const auto commands = readCompileCommands(std::string(QZ_BINARY_DIR) + "/compile_commands.json");
    ASSERT_FALSE(commands.empty()) << "no compilation database under " << QZ_BINARY_DIR;
    size_t engineUnits = 0;
    for (const auto &c : commands) {
        SCOPED_TRACE(c.file);
        if (c.file.find("/native/") != std::string::npos) ++engineUnits;
        EXPECT_TRUE(hasWord(c.command, "-Wall"));
        EXPECT_TRUE(hasWord(c.command, "-Wextra"));
        // The last -ffp-contract given wins; it must be "off".
        size_t contract = c.command.rfind("-ffp-contract=");
        ASSERT_NE(contract, std::string::npos);
        EXPECT_EQ(c.command.compare(contract, strlen("-ffp-contract=off"), "-ffp-contract=off"), 0);
        EXPECT_FALSE(hasWord(c.command, "-ffast-math"));
        EXPECT_FALSE(hasWord(c.command, "-Ofast"));
        EXPECT_FALSE(hasWord(c.command, "-funsafe-math-optimizations"));
        for (const char *include : {"-I/usr/include/node", "-isystem /usr/include/node", "-idirafter /usr/include/node"}) {
            EXPECT_EQ(c.command.find(std::string(include) + " "), std::string::npos) << include;
            EXPECT_EQ(c.command.find(std::string(include) + "/ "), std::string::npos) << include;
        }
    }
    EXPECT_GT(engineUnits, 0U);
}

} // namespace
