// The DragonBones bindings run by the real executable on tests/games/dragonbones: the namespace, the factory made by
// script and the singleton, a display playing with its events, bones and slots, a cached display, script objects of
// pooled objects, the tear-down at a restart, and each bad call writing its lines with its bound name.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::section;

// Checks what the game wrote while its script exercised the bindings, reading the output kept in
// `run`; the tests here start no game themselves. One test looks at the script's own checks, one
// at the tear-down messages, and the last two at the binding errors that bad calls must write and
// good calls must not. The labels passed to `section` and `expectQuietSections`, and those opening
// the table's rows, tie the expectations to steps of the game's script, so renaming a step there
// means changing it here too.
QZ_SHARED_GAME_FIXTURE(DragonBonesGame, "dragonbones");

TEST_F(DragonBonesGame, EveryScriptCheckPassesAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
    // Looked for separately from the checks, so that a THROWN line fails the test even when no
    // check is reported as failed.
    EXPECT_FALSE(run->has("THROWN")) << run->output;
}

// The restart's tear-down returns the runtime's objects with the singleton alive and says how many there were; the
// tear-down at the end, without a singleton, says nothing.
TEST_F(DragonBonesGame, TheTearDownWithTheSingletonLogsTheLiveCountOnce) {
    // The regex is a named object because the iterator refers to it while it walks the output. The
    // group takes the digits, and the newline demands that the line end right after them.
    const std::regex line("Starting to cleanup dragonbones object, count: (\\d+)\n");
    int found = 0;
    for (auto it = std::sregex_iterator(run->output.begin(), run->output.end(), line); it != std::sregex_iterator();
         ++it) {
        ++found;
        // A lower bound rather than an exact count, so small changes to the game's armatures do
        // not break it: 21 passes, 20 does not. The group matched at least one digit, so `stoi`
        // has a number to read.
        EXPECT_GT(std::stoi((*it)[1].str()), 20) << "the armatures, bones, slots and data were alive";
    }
    EXPECT_EQ(found, 1) << run->output;
    // The total of one does not tell which tear-down wrote the line. Looking into the two sections
    // places it at the restart and rules it out at the end.
    const std::string restart = section(*run, "restarting");
    EXPECT_NE(restart.find("Starting to cleanup dragonbones object"), std::string::npos) << restart;
    EXPECT_EQ(section(*run, "ending without singleton").find("Starting to cleanup"), std::string::npos);
}

TEST_F(DragonBonesGame, EachFailureWritesItsLinesInOrder) {
    using Case = qztest::FailureCase;
    const auto [place, file] = qztest::sourceFileLines("bindings/auto/jsb_dragonbones_auto");
    // Two pairs are needed because the bindings live in two sources. Rows whose bound name starts
    // with js_nerova2dx_dragonbones take the manual pair, the others the auto pair. Within a pair,
    // the place goes with wrong counts and illegal constructions, the file with the reports that
    // carry a Function line.
    const auto [manualPlace, manualFile] = qztest::sourceFileLines("bindings/manual/jsb_dragonbones_manual");
    const std::string processing = "Error processing arguments";
    const char *byDisplay = "js_nerova2dx_dragonbones_Armature_getBoneByDisplay";
    // The newline pins the end of the name; without it a longer name starting the same way would
    // match as well.
    const std::string byDisplayLine = std::string("Function: ") + byDisplay + "\n";
    // A row holds the label of the bad call, the fragments expected in this order, and the bound
    // name. An overloaded method can report twice: `play` with a boolean first fails to convert it
    // in the overload __SWIG_1, which writes the Function and processing lines, and then the call
    // as a whole reports a wrong count of 1, though one argument is a valid number. Overloaded
    // methods name no expected count, so their fragments end in a newline right after the number,
    // as in the 7 of `fadeIn`.
    const Case cases[] = {
        // Constructors.
        {"Rectangle from two numbers", {place, "Illegal arguments for construction of Rectangle"},
         "js_new_dragonBones_Rectangle"},
        {"Rectangle from a plain object", {place, "Illegal arguments for construction of Rectangle"},
         "js_new_dragonBones_Rectangle"},
        {"ArmatureCache from two strings", {place, "wrong number of arguments: 2, was expecting 3"},
         "js_new_dragonBones_ArmatureCache"},
        {"QZArmatureCacheDisplay from three strings", {place, "wrong number of arguments: 3, was expecting 4"},
         "js_new_dragonBones_QZArmatureCacheDisplay"},
        // Native-object arguments given numbers, strings, booleans and objects without native object.
        {"getBoneByDisplay with a number", {manualFile, byDisplayLine, processing}, byDisplay},
        {"getBoneByDisplay with a string", {manualFile, byDisplayLine, processing}, byDisplay},
        {"getBoneByDisplay with a boolean", {manualFile, byDisplayLine, processing}, byDisplay},
        {"getBoneByDisplay with a plain object", {manualFile, byDisplayLine, processing}, byDisplay},
        qztest::refusedArguments("add with a number", "js_dragonBones_QZFactory_add", file),
        qztest::refusedArguments("add with a string", "js_dragonBones_QZFactory_add", file),
        qztest::refusedArguments("add with a boolean", "js_dragonBones_QZFactory_add", file),
        qztest::refusedArguments("dbInit with a rectangle", "js_dragonBones_QZArmatureDisplay_dbInit", file),
        {"setDisplay with a string",
         {manualFile, "Function: js_nerova2dx_dragonbones_Slot_setDisplay\n",
          "Convert se::Value to dragonBones::DBQZSprite failed!"},
         "js_nerova2dx_dragonbones_Slot_setDisplay"},
        {"setDisplay with another slot", {manualFile, "Convert se::Value to dragonBones::DBQZSprite failed!"},
         "js_nerova2dx_dragonbones_Slot_setDisplay"},
        qztest::refusedArguments("setDBEventCallback with a number",
                                 "js_dragonBones_QZArmatureDisplay_setDBEventCallback", file),
        qztest::refusedArguments("parseTextureAtlasData with a number as texture",
                                 "js_nerova2dx_dragonbones_BaseFactory_parseTextureAtlasData", manualFile),
        // Strings given what is no string.
        {"play with a boolean",
         {file, "Function: js_dragonBones_Animation_play__SWIG_1\n", processing, place, "wrong number of arguments: 1\n"},
         "js_dragonBones_Animation_play"},
        qztest::refusedArguments("getTexture with an object", "js_dragonBones_TextureAtlasData_getTexture", file),
        qztest::refusedArguments("userData with null",
                                 "js_dragonBones_TransformObject_userData_set", file,
                                 {"[warn] failed to convert to void *"}),
        // Wrong counts.
        {"normalizeRadian without arguments", {place, "wrong number of arguments: 0, was expecting 1"},
         "js_dragonBones_Transform_normalizeRadian_static"},
        {"update without arguments", {place, "wrong number of arguments: 0, was expecting 1"},
         "js_dragonBones_QZFactory_update"},
        {"fadeIn with seven arguments", {place, "wrong number of arguments: 7\n"}, "js_dragonBones_Animation_fadeIn"},
        {"getDisplay with one argument", {manualPlace, "wrong number of arguments: 1, was expecting 0"},
         "js_nerova2dx_dragonbones_Armature_getDisplay"},
        {"parseTextureAtlasData with five arguments", {manualPlace, "wrong number of arguments: 5, was expecting 4"},
         "js_nerova2dx_dragonbones_BaseFactory_parseTextureAtlasData"},
        {"cache addDBEventListener with two arguments", {place, "wrong number of arguments: 2, was expecting 1"},
         "js_dragonBones_QZArmatureCacheDisplay_addDBEventListener"},
        // Members that answer false without a native object.
        {"getSlotByDisplay on a rectangle",
         {manualFile, "Function: js_nerova2dx_dragonbones_Armature_getSlotByDisplay\n", "Invalid Native Object"},
         "js_nerova2dx_dragonbones_Armature_getSlotByDisplay"},
        {"getSlotByDisplay on a pooled armature",
         {manualFile, "Function: js_nerova2dx_dragonbones_Armature_getSlotByDisplay\n", "Invalid Native Object"},
         "js_nerova2dx_dragonbones_Armature_getSlotByDisplay"},
    };
    qztest::expectFailureLines(*run, cases);
}

TEST_F(DragonBonesGame, GoodCallsWriteNoBindingErrors) {
    // These labels mark the ends of groups of calls, two of them after deliberate failures.
    // Staying quiet there shows that the errors belong to the bad calls and do not carry on into
    // what follows.
    qztest::expectQuietSections(*run, {"end of constructors", "end of bad input", "end of pooled"});
}

} // namespace
