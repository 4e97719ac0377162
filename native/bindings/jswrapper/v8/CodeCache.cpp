// Code caches (".bc"): the compiled form of one classic script, run without its source.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Log.h"
#include "bindings/jswrapper/v8/ScriptEngine.h"
#include "bindings/jswrapper/v8/ScriptFiles.h"

namespace se {

namespace {

constexpr size_t kSourceHashOffset = 8;
constexpr size_t kFlagHashOffset = 12;
constexpr size_t kHeaderBytes = 16;

void logE(const char *format, const char *arg) { qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, format, arg); }

int32_t readInt32(const uint8_t *p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// V8 keeps compiled scripts by source text and origin. A placeholder that repeats an earlier one (same path, same
// length) would be served from that cache, so after one rejected load a later good cache would "run" the
// placeholder instead. Each load therefore gets a placeholder of its own.
std::string placeholderSource(int32_t length) {
    static uint64_t loads = 0;
    ++loads;
    std::string text(static_cast<size_t>(length), ' ');
    text.front() = '"';
    text.back() = '"';
    const std::string tag = "#" + std::to_string(loads);
    if (static_cast<size_t>(length) >= tag.size() + 2) memcpy(&text[1], tag.data(), tag.size());
    return text;
}

} // namespace

bool ScriptEngine::runByteCodeFile(const std::string &path, Value *result) {
    if (!_initialised) return false;
    std::vector<uint8_t> data;
    internal::readWholeFile(path, &data);
    if (data.size() < kHeaderBytes) {
        logE("ScriptEngine::runByteCodeFile can not load cacheData for %s", path.c_str());
        return false;
    }
    const int32_t sourceLength = readInt32(&data[kSourceHashOffset]);
    // The recorded length sizes the placeholder source; a damaged file must not make it larger than V8's own limit.
    if (sourceLength > v8::String::kMaxLength) {
        logE("ScriptEngine::runByteCodeFile can not load cacheData for %s", path.c_str());
        return false;
    }

    v8::HandleScope scope(_isolate);
    v8::Local<v8::Context> ctx = context();
    {
        // Take the running engine's flag hash from a fresh cache, so a cache made under other flags is accepted.
        v8::Local<v8::String> probeText = v8::String::NewFromUtf8Literal(_isolate, "\" \"");
        v8::ScriptCompiler::Source probe(probeText);
        v8::Local<v8::UnboundScript> probeScript;
        if (v8::ScriptCompiler::CompileUnboundScript(_isolate, &probe, v8::ScriptCompiler::kEagerCompile)
                .ToLocal(&probeScript)) {
            std::unique_ptr<v8::ScriptCompiler::CachedData> fresh(v8::ScriptCompiler::CreateCodeCache(probeScript));
            if (fresh && fresh->length >= static_cast<int>(kHeaderBytes)) {
                memcpy(&data[kFlagHashOffset], fresh->data + kFlagHashOffset, 4);
            }
        }
    }

    std::string placeholder = sourceLength > 0 ? placeholderSource(sourceLength) : std::string();
    v8::Local<v8::String> source;
    v8::Local<v8::String> origin;
    if (!v8::String::NewFromUtf8(_isolate, placeholder.data(), v8::NewStringType::kNormal,
                                 static_cast<int>(placeholder.size()))
             .ToLocal(&source) ||
        !v8::String::NewFromUtf8(_isolate, path.c_str()).ToLocal(&origin)) {
        logE("ScriptEngine::runByteCodeFile can not load cacheData for %s", path.c_str());
        return false;
    }
    v8::ScriptOrigin scriptOrigin(_isolate, origin, 0, 0);
    auto *cached = new v8::ScriptCompiler::CachedData(data.data(), static_cast<int>(data.size()),
                                                      v8::ScriptCompiler::CachedData::BufferNotOwned);
    v8::ScriptCompiler::Source compileSource(source, scriptOrigin, cached); // takes the wrapper, not the bytes

    v8::TryCatch tryCatch(_isolate);
    v8::Local<v8::UnboundScript> unbound;
    if (!v8::ScriptCompiler::CompileUnboundScript(_isolate, &compileSource, v8::ScriptCompiler::kConsumeCodeCache)
             .ToLocal(&unbound)) {
        logE("ScriptEngine::runByteCodeFile can not compile %s!\n", path.c_str());
        return false;
    }
    if (compileSource.GetCachedData()->rejected) {
        logE("ScriptEngine::runByteCodeFile cache rejected %s!\n", path.c_str());
        return false;
    }
    v8::Local<v8::Script> script = unbound->BindToCurrentContext();
    v8::Local<v8::Value> value;
    if (!script->Run(ctx).ToLocal(&value)) {
        logE("ScriptEngine::runByteCodeFile script %s, failed!\n", path.c_str());
        return false;
    }
    if (result && !value->IsUndefined()) internal::jsToSeValue(_isolate, value, result);
    logE("ScriptEngine::runByteCodeFile success %s!\n", path.c_str());
    return true;
}

bool ScriptEngine::generateByteCode(const std::string &scriptPath, const std::string &cachePath) {
    if (!_initialised) return false;
    if (cachePath.size() < 3 || cachePath.compare(cachePath.size() - 3, 3, ".bc") != 0) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E,
                             "ScriptEngine::generateByteCode bytecode file path should endwith \".bc\"\n");
        return false;
    }
    if (internal::fileExists(cachePath)) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E,
                             "ScriptEngine::generateByteCode file already exists, it will be rewrite!\n");
    }
    const size_t slash = cachePath.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        logE("ScriptEngine::generateByteCode no directory component found in path %s\n", scriptPath.c_str());
        return false;
    }
    if (!internal::createDirectories(cachePath.substr(0, slash))) {
        logE("ScriptEngine::generateByteCode failed to create bytecode for %s\n", scriptPath.c_str());
        return false;
    }

    const std::string text = internal::readScriptText(_fileDelegate.onGetStringFromFile, scriptPath);

    v8::HandleScope scope(_isolate);
    v8::Local<v8::String> source;
    v8::Local<v8::String> origin;
    if (!v8::String::NewFromUtf8(_isolate, text.data(), v8::NewStringType::kNormal, static_cast<int>(text.size()))
             .ToLocal(&source) ||
        !v8::String::NewFromUtf8(_isolate, scriptPath.c_str()).ToLocal(&origin)) {
        return false;
    }
    v8::ScriptOrigin scriptOrigin(_isolate, origin, 0, 0);
    v8::ScriptCompiler::Source compileSource(source, scriptOrigin);
    v8::TryCatch tryCatch(_isolate);
    v8::Local<v8::UnboundScript> unbound;
    if (!v8::ScriptCompiler::CompileUnboundScript(_isolate, &compileSource, v8::ScriptCompiler::kEagerCompile)
             .ToLocal(&unbound)) {
        logE("ScriptEngine::generateByteCode failed to create bytecode for %s\n", scriptPath.c_str());
        return false;
    }
    std::unique_ptr<v8::ScriptCompiler::CachedData> cache(v8::ScriptCompiler::CreateCodeCache(unbound));
    if (!cache || cache->length <= 0) return false;
    const bool written = internal::writeWholeFile(cachePath, cache->data, static_cast<size_t>(cache->length));
    if (!written) logE("ScriptEngine::generateByteCode write %s\n", cachePath.c_str());
    return written;
}

} // namespace se
