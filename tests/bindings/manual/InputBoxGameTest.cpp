// The text-input box in the real executable under a private X server, driven from the input-box game with
// xdotool: what onTextInput reports while typing, Enter and clicks ending the input, the child window of the main
// window (xwininfo -tree) and the keyboard focus, placement, a second show, the length limit, characters outside
// the basic plane, and a password box that shows no typed letter.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/Regex.h"
#include "bindings/manual/GameRunner.h"
#include "bindings/manual/XServerSupport.h"

namespace {

using namespace std::chrono_literals;

// One X server serves every test here, while each test starts its own game process in its own
// folder. A test launches a scenario, sends keys or clicks through xdotool, and then waits for a
// line in the game's output before it looks at windows, focus or pixels. That wait is what keeps
// the steps in order, because the tools return without knowing whether the game has handled the
// input. Window ids travel as text, decimal from xdotool and hexadecimal from xwininfo, so they
// need converting before they are compared.
qztest::XServer server;

// Puts characters the server's layout lacks on spare keys, as a player's layout would have them. xdotool would
// otherwise lend a key to each such character only while typing it, and take it back before the game, which
// reads keys once a frame, has looked the key up.
bool addKeys(const std::string &display, const std::vector<KeySym> &keysyms) {
    Display *connection = XOpenDisplay(display.c_str());
    if (!connection) return false;
    int low = 0;
    int high = 0;
    XDisplayKeycodes(connection, &low, &high);
    int perCode = 0;
    // The map is one flat array with perCode entries for each key code, so with low 8 and perCode
    // 7 the entries of code 10 start at index 14. Xlib allocates it, hence the XFree below.
    KeySym *map = XGetKeyboardMapping(connection, static_cast<KeyCode>(low), high - low + 1, &perCode);
    size_t next = 0;
    for (int code = high; code >= low && next < keysyms.size(); --code) {
        bool spare = true;
        for (int i = 0; i < perCode; ++i) spare = spare && map[(code - low) * perCode + i] == NoSymbol;
        if (!spare) continue;
        // The same character fills the plain and the shifted place, so the state of Shift does not
        // change what the key gives.
        KeySym one[] = {keysyms[next], keysyms[next]};
        XChangeKeyboardMapping(connection, code, 2, one, 1);
        ++next;
    }
    XFree(map);
    XSync(connection, False);
    XCloseDisplay(connection);
    // False when the layout has fewer spare keys than characters; the whole suite is then skipped.
    return next == keysyms.size();
}

struct ChildWindow {
    std::string id;
    int width{0}, height{0}, x{0}, y{0};
};

class InputBoxGame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The order matters: the server starts only when the tools were found, and keys are added
        // only to a running server. The second keysym is the code point 1F600 plus 0x1000000, X's
        // form for Unicode characters without a keysym of their own.
        available = qztest::hasTool("Xvfb") && qztest::hasTool("xdotool") && qztest::hasTool("xwininfo") &&
                    qztest::hasTool("import") && server.start() &&
                    addKeys(server.display, {XK_eacute, 0x101F600});
    }
    static void TearDownTestSuite() { server.stop(); }
    void SetUp() override {
        if (!available) GTEST_SKIP() << "Xvfb, xdotool, xwininfo or import missing";
    }
    void TearDown() override {
        // A negative argument makes kill signal a whole process group. Without this check the
        // initial -1 would turn into process 1.
        if (game > 0) {
            kill(-game, SIGKILL);
            qztest::waitFor(game, 2000ms);
        }
    }

    void launch(const std::string &scenario) {
        game = folder.start(server.display, {"--scenario=" + scenario});
        ASSERT_TRUE(waitForOutput("STEP shown")) << folder.output();
        // With --sync xdotool waits until a window of exactly this title exists. The id it prints
        // is decimal.
        mainWindow = trim(tool("xdotool search --sync --name '^Halvorune$'"));
        ASSERT_FALSE(mainWindow.empty());
    }
    // Counts the text in the output as a whole, not just in what is new. A text that an earlier
    // step already produced therefore needs a higher `times`, or the wait ends at once on the old
    // line.
    testing::AssertionResult waitForOutput(const std::string &text, size_t times = 1,
                                           std::chrono::milliseconds timeout = 15000ms) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        size_t seen = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            seen = qztest::countOf(folder.output(), text);
            if (seen >= times) return testing::AssertionSuccess();
            std::this_thread::sleep_for(20ms);
        }
        return testing::AssertionFailure() << "waited " << timeout.count() << " ms for \"" << text << "\" " << times
                                           << " time(s) in the game's output, saw it " << seen << " time(s)";
    }
    std::string tool(const std::string &command) const {
        return qztest::runTool(command, {"DISPLAY=" + server.display, "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"},
                               folder.root());
    }
    static std::string trim(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }
    // Keys go to whichever window has the keyboard focus, as a player's would.
    void type(const std::string &text) const { tool("xdotool type --delay 40 '" + text + "'"); }
    void key(const std::string &keys) const { tool("xdotool key --delay 40 " + keys); }
    std::string focus() const { return trim(tool("xdotool getwindowfocus")); }
    // Base 16 accepts the 0x prefix: "0x200001" becomes "2097153", the form that focus() gives.
    std::string decimal(const std::string &hex) const { return std::to_string(std::stoul(hex, nullptr, 16)); }
    // The main window's children, from xwininfo -tree.
    std::vector<ChildWindow> children() const {
        const std::string tree = tool("xwininfo -tree -id " + mainWindow);
        std::vector<ChildWindow> found;
        // Takes the id, the size and the first position on a line, which is relative to the
        // parent: "0x200003 ... 200x40+10+560" gives 200, 40, 10, 560. The optional minus covers a
        // window placed left of or above its parent, printed as "+-5".
        const std::regex line(R"(\n\s+(0x[0-9a-f]+) [^\n]*?\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+))");
        for (std::sregex_iterator it(tree.begin(), tree.end(), line), end; it != end; ++it) {
            found.push_back(ChildWindow{(*it)[1], std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4]),
                                        std::stoi((*it)[5])});
        }
        return found;
    }
    ChildWindow onlyChild() const {
        const auto found = children();
        EXPECT_EQ(found.size(), 1U) << tool("xwininfo -tree -id " + mainWindow);
        // With no child the count above has already failed the test; the empty ChildWindow only
        // keeps front() off an empty vector.
        return found.empty() ? ChildWindow{} : found.front();
    }
    // The box's pixels as raw RGB.
    std::string pixels(const ChildWindow &child) const {
        tool("import -window " + child.id + " -depth 8 rgb:" + (folder.root() / "box.rgb").string());
        return qztest::readAll(folder.root() / "box.rgb");
    }
    size_t count(const std::string &text) const { return qztest::countOf(folder.output(), text); }

    static inline bool available = false;
    qztest::GameFolder folder{"input-box"};
    pid_t game{-1};
    std::string mainWindow;
};

TEST_F(InputBoxGame, TypingReportsEachChangeAndEnterCompletesRemovesTheBoxAndReturnsTheFocus) {
    launch("single");
    // originY 0 and height 40 in a 600-pixel main window: the top edge at 560.
    const ChildWindow child = onlyChild();
    EXPECT_EQ((std::vector<int>{child.width, child.height, child.x, child.y}), (std::vector<int>{200, 40, 10, 560}));
    EXPECT_EQ(focus(), decimal(child.id));

    type("ab");
    ASSERT_TRUE(waitForOutput("TEXT input \"ab\"")) << folder.output();
    // The closing quote and line break keep the later report of "ab" from being counted as one of
    // "a".
    EXPECT_EQ(count("TEXT input \"a\"\n"), 1U) << folder.output();
    key("Return");
    ASSERT_TRUE(waitForOutput("SCENARIO DONE")) << folder.output();
    const std::string out = folder.output();
    EXPECT_EQ(qztest::countOf(out, "TEXT complete \"ab\"\n"), 1U) << out;
    EXPECT_EQ(qztest::countOf(out, "with a this"), 0U) << out;
    // Neither the letters nor Enter reached the game while the box had the focus.
    EXPECT_EQ(qztest::countOf(out, "GAME KEY"), 0U) << out;
    EXPECT_TRUE(children().empty());
    EXPECT_EQ(focus(), mainWindow);
    // The keys are the game's again.
    key("Escape");
    EXPECT_EQ(qztest::waitFor(game, 10000ms), 0) << folder.output();
    // The process has been waited for, so TearDown must not signal an id that may by now belong to
    // another one.
    game = -1;
}

TEST_F(InputBoxGame, ASecondShowMovesTheSameWindowAndReplacesItsText) {
    launch("move");
    const ChildWindow first = onlyChild();
    EXPECT_EQ((std::vector<int>{first.width, first.height, first.x, first.y}), (std::vector<int>{200, 30, 20, 470}));
    type("y");
    ASSERT_TRUE(waitForOutput("STEP moved")) << folder.output();
    const ChildWindow moved = onlyChild();
    // An equal id shows that the window was moved, not destroyed and created again.
    EXPECT_EQ(moved.id, first.id);
    EXPECT_EQ((std::vector<int>{moved.width, moved.height, moved.x, moved.y}), (std::vector<int>{200, 30, 40, 370}));
    key("Return");
    ASSERT_TRUE(waitForOutput("SCENARIO DONE")) << folder.output();
    // Had the second show kept the old text, the typed "y" would be part of the completed one.
    EXPECT_EQ(count("TEXT complete \"z\"\n"), 1U) << folder.output();
}

TEST_F(InputBoxGame, TheLengthLimitHolds) {
    launch("max");
    type("abcdef");
    ASSERT_TRUE(waitForOutput("TEXT input \"abc\"")) << folder.output();
    key("Return");
    ASSERT_TRUE(waitForOutput("SCENARIO DONE")) << folder.output();
    const std::string out = folder.output();
    // Six letters give three reports, "a", "ab" and "abc"; the letters past the limit change
    // nothing and so report nothing.
    EXPECT_EQ(qztest::countOf(out, "TEXT input"), 3U) << out;
    EXPECT_EQ(qztest::countOf(out, "TEXT complete \"abc\"\n"), 1U) << out;
}

TEST_F(InputBoxGame, CharactersOutsideTheBasicPlaneArriveAsOneCharacter) {
    launch("wide");
    const std::string box = onlyChild().id;
    key("eacute U1F600");
    // Should a key be lost, say which window had the keyboard focus: the box's or another.
    ASSERT_TRUE(waitForOutput("TEXT input \"é😀\"")) << folder.output() << "\nthe box is window " << decimal(box)
                                                   << ", the focus is on window " << focus();
    key("Return");
    ASSERT_TRUE(waitForOutput("SCENARIO DONE")) << folder.output();
    // The second character is one code point, not the surrogate pair d83d de00 that UTF-16 stores
    // it as.
    EXPECT_EQ(count("CODEPOINTS e9 1f600\n"), 1U) << folder.output();
}

TEST_F(InputBoxGame, APasswordBoxShowsNoTypedLetter) {
    launch("password");
    const ChildWindow passwordBox = onlyChild();
    // The box before any typing, to prove later that typing draws something at all.
    const std::string empty = pixels(passwordBox);
    type("iii");
    ASSERT_TRUE(waitForOutput("TEXT input \"iii\"")) << folder.output();
    const std::string narrow = pixels(passwordBox);
    // Empties the box so that both samples hold exactly three characters.
    key("BackSpace BackSpace BackSpace");
    ASSERT_TRUE(waitForOutput("TEXT input \"\"")) << folder.output();
    type("WWW");
    ASSERT_TRUE(waitForOutput("TEXT input \"WWW\"")) << folder.output();
    const std::string wide = pixels(passwordBox);
    // Two failed captures would both be empty and compare equal, so the captures must hold data
    // before equality means anything.
    ASSERT_FALSE(narrow.empty());
    EXPECT_NE(narrow, empty);
    // "i" and "W" differ in shape and usually in width, so equal pixels mean that neither shows
    // through.
    EXPECT_EQ(narrow, wide);

    // The same letters in a plain box look different.
    key("Return");
    ASSERT_TRUE(waitForOutput("STEP plain")) << folder.output();
    const ChildWindow plainBox = onlyChild();
    type("iii");
    // The password box already reported "iii" once, so the plain box's report is the second.
    ASSERT_TRUE(waitForOutput("TEXT input \"iii\"", 2)) << folder.output();
    const std::string plainNarrow = pixels(plainBox);
    key("BackSpace BackSpace BackSpace");
    ASSERT_TRUE(waitForOutput("TEXT input \"\"", 2)) << folder.output();
    type("WWW");
    ASSERT_TRUE(waitForOutput("TEXT input \"WWW\"", 2)) << folder.output();
    // The control for the password check: the same capture does tell the letters apart when they
    // are drawn.
    EXPECT_NE(pixels(plainBox), plainNarrow);
    key("Return");
    ASSERT_TRUE(waitForOutput("SCENARIO DONE")) << folder.output();
}

TEST_F(InputBoxGame, EnterInAMultiLineBoxAddsALineBreakAndAClickOnTheMainWindowCompletes) {
    launch("multi");
    type("a");
    key("Return");
    type("b");
    ASSERT_TRUE(waitForOutput("TEXT input \"a\\nb\"")) << folder.output();
    // The game prints the line break as a backslash and an n; the real line break after the quote
    // ends the report.
    EXPECT_EQ(count("TEXT input \"a\\n\"\n"), 1U) << folder.output();
    // Enter has been handled by now, as "b" came after it, and it did not end the input.
    EXPECT_EQ(count("TEXT complete"), 0U) << folder.output();
    ASSERT_EQ(children().size(), 1U);
    tool("xdotool mousemove --window " + mainWindow + " 400 100 click 1");
    ASSERT_TRUE(waitForOutput("SCENARIO DONE")) << folder.output();
    EXPECT_EQ(count("TEXT complete \"a\\nb\"\n"), 1U) << folder.output();
    // The click that ends the input is not swallowed: the game gets it as well. This waits because
    // the line may come after the scenario's last one.
    EXPECT_TRUE(waitForOutput("MOUSE DOWN 0")) << folder.output();
    EXPECT_TRUE(children().empty());
    EXPECT_EQ(focus(), mainWindow);
}

} // namespace
