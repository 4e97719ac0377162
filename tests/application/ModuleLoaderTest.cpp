// The module loader over real files: requires inside a module resolve against its folder, a module exports what
// it leaves in window.module.exports, a failed module is remembered as undefined, and a missing one is not
// remembered at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_global.h"
#include "bindings/manual/jsb_global_init.h"
#include "bindings/manual/jsb_module_loader.h"
#include "platform/FileUtilsTestSupport.h"

namespace {

namespace fs = std::filesystem;

class ModuleLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        savedSearchPaths = qz::FileUtils::getInstance()->getSearchPaths();
        qz::FileUtils::getInstance()->addSearchPath(dir.string(), true);
        engine = std::make_unique<se::ScriptEngine>();
        engine->queueRegistration(jsb::registerGlobals);
        ASSERT_TRUE(engine->boot());
        jsb::setScriptKey("");
        jsb::installFileDelegate();
    }
    void TearDown() override {
        engine->tearDown();
        engine.reset();
        qz::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
    }
    void write(const std::string &name, const std::string &text) const {
        qz::test::writeAll(dir / name, text);
        qz::FileUtils::getInstance()->purgeCachedEntries();
    }
    // Loads a module from C++ and gives the loader's success and what it handed back, as text.
    std::pair<bool, std::string> load(const std::string &path, const std::string &folder = "") {
        se::ScopedHandleScope scope;
        se::Value result;
        const bool ok = jsb::doModuleRequire(path, &result, folder);
        if (result.isObject()) {
            se::Value json;
            engine->globalObject()->writeProperty("lastExports", result);
            engine->evalString("JSON.stringify(lastExports)", 0, &json);
            return {ok, json.asText()};
        }
        return {ok, result.isUndefined() ? "undefined" : result.asText()};
    }
    std::string eval(const char *expression) {
        se::ScopedHandleScope scope;
        se::Value result;
        EXPECT_TRUE(engine->evalString(expression, 0, &result)) << expression;
        return result.asText();
    }

    qz::test::ScratchFiles scratch{"/tmp/qz-modules-XXXXXX"}; // made before SetUp, gone after TearDown
    const fs::path &dir = scratch.folder;
    std::vector<std::string> savedSearchPaths;
    std::unique_ptr<se::ScriptEngine> engine;
};

TEST_F(ModuleLoaderTest, RequiresInsideAModuleResolveAgainstItsFolderAndExportsAreWhatItLeaves) {
    write("src/a.js", "var b = requireModule('b'); var tool = requireModule('tool');\n"
                      "exports.b = b.name; exports.tool = tool.name;\n"
                      "exports.dirIsOwn = currentScriptDir === " +
                          jsb::quoteScriptString((dir / "src").string()) + ";\n");
    write("src/b.js", "exports.name = 'src/b';");
    write("src/tool/index.js", "exports.name = 'src/tool/index';");
    write("five.js", "window.module.exports = 5;");
    write("lib.json.js", "exports.name = 'lib.json.js';");

    EXPECT_EQ(load("src/a.js"),
              (std::pair<bool, std::string>{true, R"({"b":"src/b","tool":"src/tool/index","dirIsOwn":true})"}));
    EXPECT_EQ(load("five"), (std::pair<bool, std::string>{true, "5"}));
    EXPECT_EQ(load("lib.json"), (std::pair<bool, std::string>{true, R"({"name":"lib.json.js"})"}));
    // The same full path is not evaluated again: the cache hands back the very same exports object.
    eval("var first = requireModule('src/b.js');");
    EXPECT_EQ(eval("String(first === requireModule('src/b'))"), "true");
}

TEST_F(ModuleLoaderTest, FailedModuleIsRememberedAsUndefinedAndMissingOneIsNotRemembered) {
    write("broken.js", "globalThis.brokenRuns = (globalThis.brokenRuns || 0) + 1; throw new Error('broken');");
    EXPECT_FALSE(load("broken").first);
    EXPECT_EQ(load("broken"), (std::pair<bool, std::string>{true, "undefined"}));
    EXPECT_EQ(eval("String(brokenRuns)"), "1");

    testing::internal::CaptureStdout();
    EXPECT_FALSE(load("later").first);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("E/ doModuleRequire later, buffer is empty!"), std::string::npos) << log;
    write("later.js", "exports.name = 'later';");
    EXPECT_EQ(load("later"), (std::pair<bool, std::string>{true, R"({"name":"later"})"}));
}

} // namespace
