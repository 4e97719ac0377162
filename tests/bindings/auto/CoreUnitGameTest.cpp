// The core binding unit run by the real executable on tests/games/bindings-core: every script check passes, and
// each bad call writes the lines of its member kind with the bound name of the member or form that failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bindings/manual/SharedGameRun.h"

namespace {

using qztest::section;

// The game folder is filled by prepare with two huge files before the scripts can use them. The
// tests then only read what the game wrote, cut into sections by the marks its scripts print, so a
// mark renamed in the game must be renamed here too.
class CoreUnitGame : public qztest::SharedGameRun<CoreUnitGame> {
public:
    static constexpr const char *kGame = "bindings-core";
    // Files of 2 GiB + 3 and 4 GiB + 1 bytes that take no room.
    static void prepare(const qztest::GameFolder &folder) {
        // The size is 2,147,483,651 bytes, four more than a signed 32-bit integer can hold. The
        // shift is done on uintmax_t because 1 << 31 does not fit a plain int. resize_file needs
        // an existing file, which is why touch runs first.
        std::filesystem::resize_file(touch(folder.root() / "sparse-2g.bin"), (uintmax_t{1} << 31) + 3);
        // At 4,294,967,297 bytes the size passes the unsigned 32-bit range as well: cut to 32 bits
        // it would read as 1, a small and believable size.
        std::filesystem::resize_file(touch(folder.root() / "sparse-4g.bin"), (uintmax_t{1} << 32) + 1);
    }
    // Makes an empty file, or empties an existing one, and hands the path back so that the call
    // can sit inside resize_file.
    static std::filesystem::path touch(const std::filesystem::path &path) {
        // The braces matter: with parentheses this would declare a variable named path instead of
        // opening the file. The unnamed stream closes at the end of the statement, before the file
        // is resized.
        std::ofstream{path};
        return path;
    }
};

TEST_F(CoreUnitGame, EveryScriptCheckPassesAndTheGameEndsByItself) {
    qztest::expectEveryCheckPasses(*run);
}

constexpr const char *kUnitPlace = "(bindings/auto/jsb_nerova_auto.cpp, ";
// Stops right before the line number, so the expected text stays valid when code moves within the
// unit.
constexpr const char *kUnitFile = "jsb: ERROR: File bindings/auto/jsb_nerova_auto.cpp: Line: ";

TEST_F(CoreUnitGame, EachFailureWritesItsLinesInOrder) {
    struct Case {
        const char *mark;
        // Each entry is a part of a line, not a whole one. Where an entry ends in a newline the
        // line must end there too: "wrong number of arguments: 3\n" does not match a line that
        // goes on with ", was expecting".
        std::vector<std::string> lines; // in this order within the section
        // Compared for equality with whether the line was found, so it is an expectation in both
        // directions and not a switch that skips the check.
        bool invokeFails;               // ends in "Failed to invoke"
        const char *invoked;            // bound name in that line
    };
    // The order follows the way an error travels outwards. For the value list holding itself,
    // sevalue_to_native gives the reason, then comes the vector's convert error at 1, and last the
    // bound function that refused its arguments. For overloads the form's own name comes first:
    // renameFile__SWIG_1 reports its arguments, then the count line closes the attempt, and the
    // failed call is named js_qz_FileUtils_renameFile without the suffix.
    const Case cases[] = {
        {"method with a missing argument", {"wrong number of arguments: 0, was expecting 1"}, true,
         "js_qz_FileUtils_isFileExist"},
        {"method with one argument too many", {"wrong number of arguments: 1, was expecting 0"}, true,
         "js_qz_FileUtils_getWritablePath"},
        {"static with an argument", {"wrong number of arguments: 1, was expecting 0"}, true,
         "js_qz_Device_getDPI_static"},
        {"setter with a wrong kind", {"Function: js_qz_QZObject_name_set", "Error processing arguments"}, true,
         "js_qz_QZObject_name_set"},
        {"overload with no form of the count", {"wrong number of arguments: 3\n"}, true,
         "js_qz_FileUtils_addSearchPath"},
        {"overload form that fails",
         {"Function: js_qz_FileUtils_renameFile__SWIG_1", "Error processing arguments", "wrong number of arguments: 2\n"},
         true, "js_qz_FileUtils_renameFile"},
        {"constructor count no form takes", {"Illegal arguments for construction of Mat4"}, true, "js_new_qz_Mat4"},
        {"QZObject from a boolean",
         {"Function: js_new_qz_QZObject__SWIG_1", "Error processing arguments",
          "Illegal arguments for construction of QZObject"},
         true, "js_new_qz_QZObject"},
        {"data holder from a number",
         {"Function: js_new_qz_JSBNativeDataHolder__SWIG_1", "Illegal arguments for construction of JSBNativeDataHolder"},
         true, "js_new_qz_JSBNativeDataHolder"},
        {"data holder with two arguments", {"Illegal arguments for construction of JSBNativeDataHolder"}, true,
         "js_new_qz_JSBNativeDataHolder"},
        {"Vec2 from a Vec2", {"Function: js_new_qz_Vec2__SWIG_2", "Error processing arguments"}, false, ""},
        {"Vec3 from a Vec4",
         {"Function: js_new_qz_Vec3__SWIG_2", "Function: js_new_qz_Vec3__SWIG_4",
          "Illegal arguments for construction of Vec3"},
         true, "js_new_qz_Vec3"},
        {"Vec2 from a short buffer",
         {"Function: js_new_qz_Vec2__SWIG_2", "Property 'x' is not set", "Convert parameter to Vec2 failed!",
          "Function: js_new_qz_Vec2__SWIG_4", "Illegal arguments for construction of Vec2"},
         true, "js_new_qz_Vec2"},
        {"Mat4 from an empty holder",
         {"Function: js_new_qz_Mat4__SWIG_2", "Function: js_new_qz_Mat4__SWIG_3",
          "Illegal arguments for construction of Mat4"},
         true, "js_new_qz_Mat4"},
        {"Color packed after the raw form", {"Function: js_new_qz_Color__SWIG_2"}, false, ""},
        {"method on an object of another class", {"Function: js_qz_FileUtils_isFileExist", "Error processing arguments"},
         true, "js_qz_FileUtils_isFileExist"},
        {"window createWindow with five arguments", {"wrong number of arguments: 5\n"}, true,
         "js_qz_ISystemWindow_createWindow"},
        {"zip size slot of a number", {"Function: js_qz_FileUtils_getFileDataFromZip"}, true,
         "js_qz_FileUtils_getFileDataFromZip"},
        {"zip size slot too short", {"Function: js_qz_FileUtils_getFileDataFromZip"}, true,
         "js_qz_FileUtils_getFileDataFromZip"},
        {"writeDataToFile of a text",
         {"Convert parameter to Data failed!", "Function: js_qz_FileUtils_writeDataToFile"}, true,
         "js_qz_FileUtils_writeDataToFile"},
        {"setSearchPaths of a number",
         {"[warn] failed to convert to qzstd::vector", "Function: js_qz_FileUtils_setSearchPaths"}, true,
         "js_qz_FileUtils_setSearchPaths"},
        {"value map holding a big integer",
         {"Function: sevalue_to_native", "type not supported!", "Function: js_qz_FileUtils_writeValueMapToFile",
          "Error processing arguments"},
         true, "js_qz_FileUtils_writeValueMapToFile"},
        {"value list holding itself",
         {"Function: sevalue_to_native", "value holds itself", "vector qz::Value convert error at 1",
          "Function: js_qz_FileUtils_writeValueVectorToFile", "Error processing arguments"},
         true, "js_qz_FileUtils_writeValueVectorToFile"},
        {"value list nested past the limit",
         {"Function: sevalue_to_native", "value nests deeper than 1000 objects and arrays",
          "vector qz::Value convert error at 0", "Function: js_qz_FileUtils_writeValueVectorToFile",
          "Error processing arguments"},
         true, "js_qz_FileUtils_writeValueVectorToFile"},
        {"value map holding itself",
         {"value holds itself", "Function: js_qz_FileUtils_writeValueMapToFile", "Error processing arguments"}, true,
         "js_qz_FileUtils_writeValueMapToFile"},
        {"writeToFile of a value map nested past the limit",
         {"value nests deeper than 1000 objects and arrays", "Function: js_qz_FileUtils_writeToFile",
          "Error processing arguments"},
         true, "js_qz_FileUtils_writeToFile"},
        {"externalHandle of null",
         {"[warn] failed to convert to void *", "Function: js_qz_ISystemWindowInfo_externalHandle_set"}, true,
         "js_qz_ISystemWindowInfo_externalHandle_set"},
        {"externalHandle of an unknown window",
         {"[warn] failed to convert to void *", "Function: js_qz_ISystemWindowInfo_externalHandle_set"}, true,
         "js_qz_ISystemWindowInfo_externalHandle_set"},
        {"onError of a number", {"expect 1 arguments of Function type, 1 provided"}, true,
         "js_se_setExceptionCallback"},
        {"_data of a wrong size", {"Invalid TypedArray size"}, true, "js_engine_Color_set_data"},
        {"_destroy after destruction", {"warn 5000"}, false, ""},
        {"_destroyImmediate twice", {"error 5000"}, false, ""},
    };
    for (const Case &c : cases) {
        const std::string text = section(*run, c.mark);
        // Every case expects at least one line, so an empty section is a failure by itself. The
        // assertion ends the whole test here, while the checks below let the remaining cases run.
        ASSERT_FALSE(text.empty()) << "no section " << c.mark;
        // missingInOrder gives an empty text when every entry was found in the given order.
        EXPECT_EQ(qztest::missingInOrder(text, c.lines), "") << c.mark << ": missing or out of order\n" << text;
        // The newline keeps a bound name from matching a longer one that starts with it, such as
        // js_new_qz_Vec2 within js_new_qz_Vec2__SWIG_2.
        const std::string invokeLine = std::string("[ERROR] Failed to invoke ") + c.invoked + "\n";
        EXPECT_EQ(text.find(invokeLine) != std::string::npos, c.invokeFails) << c.mark << "\n" << text;
        // Count and construction lines carry the unit's place; argument errors name the unit's file.
        if (text.find("[SE_ERROR]  (bindings/auto") != std::string::npos) {
            // Looked for only where an error line names a generated file, as some cases expect
            // other kinds of output, such as "warn 5000" from _destroy.
            EXPECT_NE(text.find(kUnitPlace), std::string::npos) << c.mark;
        }
        if (text.find("Error processing arguments") != std::string::npos) {
            EXPECT_NE(text.find(kUnitFile), std::string::npos) << c.mark;
        }
    }
}

TEST_F(CoreUnitGame, GoodCallsWriteNoBindingErrors) {
    // The file operations log their own failures (a text read as a property list); the bindings add none.
    qztest::expectQuietSections(*run, {"quiet files", "quiet search paths", "quiet windows", "quiet lifetime"});
    // This section is kept out of the quiet list because its refusal has to be logged, with the
    // same warning as the externalHandle cases above. A missing section fails here too, since an
    // empty text holds no warning.
    EXPECT_NE(section(*run, "unknown handle refused").find("[warn] failed to convert to void *"), std::string::npos);
}

} // namespace
