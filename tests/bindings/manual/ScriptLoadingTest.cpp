// Script-file loading and the module loader's text handling: compiled names, deciphering, require rewriting,
// the module wrapper, and the debugger port probe.
#include <gtest/gtest.h>

#include <unistd.h>

#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/TakenPort.h"
#include "bindings/manual/jsb_global_init.h"
#include "bindings/manual/jsb_module_loader.h"

#include "bindings/manual/ScriptFixtures.h"

namespace {

// Checks the text and byte handling of the script loader by calling its functions directly, mostly
// with tables of input and expected output. Only the module wrapper test boots an engine, because
// its escaping is proved by running the wrapped source and reading the folder back. The script key
// set by setScriptKey() stays in force between calls, so the decoding test sets it anew before
// each change of key.
TEST(CompiledScriptName, CutAtTheLastDotAnywhereInThePath) {
    // The cut ignores folder separators: in 'a.b/main' the last dot belongs to the folder, so
    // '/main' is lost and 'a.jsc' remains. A dot at the very start is not cut, so '.rc' becomes
    // '.rc.jsc'.
    const std::pair<const char *, const char *> cases[] = {
        {"main.js", "main.jsc"}, {"src/app", "src/app.jsc"}, {"a.b/main", "a.jsc"},
        {".rc", ".rc.jsc"},      {"lib.d/util", "lib.jsc"},  {"dir/x.min.js", "dir/x.min.jsc"},
    };
    for (const auto &[path, compiled] : cases) {
        EXPECT_EQ(jsb::compiledScriptName(path), compiled) << path;
    }
}

TEST(CompiledScript, DecipheredWithTheKeyThenInflatedWhenGzip) {
    const std::string source = "var fromCompiled = 1;\n";
    jsb::setScriptKey("");
    // The empty key is 16 zero bytes.
    std::string enciphered = qz::testing::encipherScript(source, std::string(16, '\0'));
    auto plain = jsb::decodeCompiledScript(reinterpret_cast<const unsigned char *>(enciphered.data()),
                                           static_cast<uint32_t>(enciphered.size()));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, source);

    jsb::setScriptKey("s3cret");
    // Compressed first, then enciphered. The decoder is given no flag for this, so it has to tell
    // from the deciphered bytes whether to inflate them.
    std::string zipped = qz::testing::encipherScript(qz::testing::gzipBytes(source), "s3cret");
    plain = jsb::decodeCompiledScript(reinterpret_cast<const unsigned char *>(zipped.data()),
                                      static_cast<uint32_t>(zipped.size()));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(*plain, source);

    // Plain text under a ".jsc" name, a wrong key, or gzip that does not inflate: no source at all.
    const std::string text = "console.log('not enciphered at all');";
    EXPECT_FALSE(jsb::decodeCompiledScript(reinterpret_cast<const unsigned char *>(text.data()),
                                           static_cast<uint32_t>(text.size())));
    // The bytes are the ones that decoded correctly above; only the key has changed.
    jsb::setScriptKey("other");
    EXPECT_FALSE(jsb::decodeCompiledScript(reinterpret_cast<const unsigned char *>(zipped.data()),
                                           static_cast<uint32_t>(zipped.size())));
    jsb::setScriptKey("");
    // The gzip magic bytes and the deflate method are followed by 7 letters that form no valid
    // stream, so deciphering succeeds and inflating fails. The length 10 is 3 + 7; the letter g is
    // no hex digit and so ends the last escape.
    std::string broken = qz::testing::encipherScript(std::string("\x1f\x8b\x08garbage", 10), std::string(16, '\0'));
    EXPECT_FALSE(jsb::decodeCompiledScript(reinterpret_cast<const unsigned char *>(broken.data()),
                                           static_cast<uint32_t>(broken.size())));
}

TEST(ModuleRequires, RewrittenUnlessALetterOrDigitPrecedes) {
    // The rewriting works on text and does not parse the script. The new argument goes before the
    // first closing bracket, so in 'requireModule(f(a))' it ends up inside f(). A dot or bracket
    // before the name does not prevent it, while the 'y' of 'my' and the '2' of 'x2' do. The call
    // with a line break between its arguments stays as it is.
    const std::pair<const char *, const char *> cases[] = {
        {"requireModule(a)", "requireModule(a, currentScriptDir)"},
        {"(requireModule(a))", "(requireModule(a, currentScriptDir))"},
        {"obj.requireModule(a)", "obj.requireModule(a, currentScriptDir)"},
        {"myrequireModule(a)", "myrequireModule(a)"},
        {"x2requireModule(a)", "x2requireModule(a)"},
        {"requireModule(f(a))", "requireModule(f(a, currentScriptDir))"},
        {"requireModule(a,\nb)", "requireModule(a,\nb)"},
        {"var u = requireModule('u'); var v = requireModule('v');",
         "var u = requireModule('u', currentScriptDir); var v = requireModule('v', currentScriptDir);"},
    };
    for (const auto &[source, rewritten] : cases) {
        EXPECT_EQ(jsb::rewriteModuleRequires(source), rewritten) << source;
    }
}

TEST(ModuleWrapper, FolderIsAnEscapedLiteralWhateverItsNameOrLength) {
    EXPECT_EQ(jsb::quoteScriptString("a'b\\c\nd"), "'a\\'b\\\\c\\nd'");
    // These three bytes are U+2028, the line separator, which older JavaScript engines treat as
    // the end of a line even inside a string literal.
    EXPECT_EQ(jsb::quoteScriptString("\xE2\x80\xA8"), "'\\u2028'");

    se::ScriptEngine engine;
    // This registration adds nothing to the global object, so the wrapped source runs without any
    // bindings.
    engine.queueRegistration([](se::Object *) { return true; });
    ASSERT_TRUE(engine.boot());
    se::ScopedHandleScope scope;
    // A quote, a path of 606 characters, and a tab with backslashes and double quotes: each would
    // break a wrapper that pasted the name in unescaped or into a short fixed buffer.
    const std::string folders[] = {
        "/games/it's here",
        std::string("/") + std::string(600, 'x') + "/deep",
        "/tab\there/back\\slash/\"quoted\"",
    };
    for (const std::string &folder : folders) {
        SCOPED_TRACE(folder.substr(0, 40));
        std::string text = jsb::wrapModuleSource("exports.dir = currentScriptDir;", folder);
        ASSERT_TRUE(engine.evalString(text.c_str(), text.size(), nullptr, "wrapped.js"));
        // Running the wrapped text leaves a global 'module' behind, and the body has stored the
        // folder it was given in module.exports.dir.
        se::Value module;
        ASSERT_TRUE(engine.globalObject()->readProperty("module", &module));
        ASSERT_TRUE(module.isObject());
        se::Value exports;
        ASSERT_TRUE(module.asObject()->readProperty("exports", &exports));
        ASSERT_TRUE(exports.isObject());
        se::Value dir;
        exports.asObject()->readProperty("dir", &dir);
        ASSERT_TRUE(dir.isString());
        EXPECT_EQ(dir.asString(), folder);
    }
    engine.tearDown();
}

using qztest::TakenPort;

TEST(DebuggerPort, ProbedUpwardsOnTheConfiguredAddress) {
    // Find three consecutive free ports to play with: two to take and the one the probe must land on, which
    // another process on the machine may hold as well.
    const uint16_t base = qztest::threeFreePorts(46086, 46400, {"127.0.0.2"});
    ASSERT_NE(base, 0);
    {
        TakenPort first("127.0.0.1", base);
        TakenPort second("127.0.0.1", static_cast<uint16_t>(base + 1));
        ASSERT_TRUE(first.ok && second.ok);
        // Both held ports are skipped: with a base of 46086 the probe answers 46088.
        EXPECT_EQ(jsb::probeDebuggerPort("127.0.0.1", base), base + 2U);
        // Taken on another address only: free where the debugger would listen.
        EXPECT_EQ(jsb::probeDebuggerPort("127.0.0.2", base), base);
    }
    EXPECT_FALSE(jsb::enableDebugger("", 6086, false));
    // Port 0 is refused even with a usable address.
    EXPECT_FALSE(jsb::enableDebugger("127.0.0.1", 0, false));
}

} // namespace
