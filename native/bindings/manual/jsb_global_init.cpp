#include "bindings/manual/jsb_global_init.h"

#include <uv.h>

#include <cstdlib>
#include <memory>

#include "base/Log.h"
#include "base/xxtea.h"
#include "bindings/jswrapper/SeApi.h"
#include "platform/FileUtils.h"
#include "platform/ZipUtils.h"

namespace jsb {

namespace {

const char *const kUnit = "bindings/manual/jsb_global_init";

std::string &scriptKey() {
    static std::string key;
    return key;
}

struct FreeDeleter {
    void operator()(unsigned char *p) const { std::free(p); }
};
using HeapBytes = std::unique_ptr<unsigned char, FreeDeleter>;

// Reads, deciphers and inflates the compiled file; logs and gives nothing on failure.
std::optional<std::string> readCompiled(const std::string &compiledName) {
    qz::Data data = qz::FileUtils::getInstance()->getDataFromFile(compiledName);
    std::optional<std::string> text = decodeCompiledScript(data.getBytes(), data.getSize());
    if (!text) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR, " (%s, %d): Can't decrypt code for %s",
                             kUnit, __LINE__, compiledName.c_str());
    }
    return text;
}

std::string onGetStringFromFile(const std::string &path) {
    std::string compiled = compiledScriptName(path);
    qz::FileUtils *files = qz::FileUtils::getInstance();
    if (files->isFileExist(compiled)) {
        return readCompiled(compiled).value_or(std::string());
    }
    if (files->isFileExist(path)) {
        return files->getStringFromFile(path);
    }
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E,
                         "ScriptEngine::onGetStringFromFile %s not found, possible missing file.\n", path.c_str());
    return std::string();
}

void onGetBytesFromFile(const std::string &path, const se::ScriptEngine::FileDelegate::Reader &reader) {
    std::string compiled = compiledScriptName(path);
    qz::FileUtils *files = qz::FileUtils::getInstance();
    if (files->isFileExist(compiled)) {
        if (auto text = readCompiled(compiled)) {
            reader(reinterpret_cast<const uint8_t *>(text->data()), text->size());
        }
        return;
    }
    qz::Data data = files->getDataFromFile(path);
    reader(data.getBytes(), data.getSize());
}

bool onFileExists(const std::string &path) { return qz::FileUtils::getInstance()->isFileExist(path); }

std::string onResolveFullPath(const std::string &path) {
    qz::FileUtils *files = qz::FileUtils::getInstance();
    std::string compiled = compiledScriptName(path);
    if (files->isFileExist(compiled)) {
        return files->fullPathForFilename(compiled);
    }
    return files->fullPathForFilename(path);
}

} // namespace

std::string compiledScriptName(const std::string &path) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return path + ".jsc";
    }
    return path.substr(0, dot) + ".jsc";
}

void setScriptKey(const std::string &key) { scriptKey() = key; }

const std::string &getScriptKey() { return scriptKey(); }

std::optional<std::string> decodeCompiledScript(const unsigned char *bytes, uint32_t size) {
    // Always deciphered, also with the empty key (which is 16 zero bytes to the cipher).
    const std::string &key = scriptKey();
    uint32_t plainLength = 0;
    HeapBytes plain(qz::Xxtea::decryptWithKey(bytes, size, reinterpret_cast<const unsigned char *>(key.data()),
                                              static_cast<uint32_t>(key.size()), &plainLength));
    if (!plain) {
        return std::nullopt;
    }
    if (qz::ZipUtils::isGZipBuffer(plain.get(), plainLength)) {
        unsigned char *inflated = nullptr;
        uint32_t inflatedLength = qz::ZipUtils::inflateMemory(plain.get(), plainLength, &inflated);
        HeapBytes owned(inflated);
        if (!owned) {
            return std::nullopt;
        }
        return std::string(reinterpret_cast<const char *>(owned.get()), inflatedLength);
    }
    return std::string(reinterpret_cast<const char *>(plain.get()), plainLength);
}

void installFileDelegate() {
    static se::ScriptEngine::FileDelegate delegate;
    if (!delegate.isComplete()) {
        delegate.onGetBytesFromFile = onGetBytesFromFile;
        delegate.onGetStringFromFile = onGetStringFromFile;
        delegate.onFileExists = onFileExists;
        delegate.onResolveFullPath = onResolveFullPath;
    }
    if (auto *engine = se::ScriptEngine::instance()) {
        engine->setFileDelegate(delegate);
    }
}

bool runScriptFile(const std::string &path, se::Value *result) {
    auto *engine = se::ScriptEngine::instance();
    if (!engine || !engine->isInitialised()) {
        return false;
    }
    se::ScopedHandleScope scope;
    return engine->runScript(path, result);
}

uint32_t probeDebuggerPort(const std::string &address, uint32_t port) {
    uv_loop_t loop;
    uv_loop_init(&loop);
    uint32_t candidate = port;
    bool found = false;
    for (int attempt = 0; attempt < 200 && !found; ++attempt) {
        uv_tcp_t server;
        uv_tcp_init(&loop, &server);
        sockaddr_in addr{};
        // The configured address: probing another one could report a port that is taken where the debugger
        // would listen.
        if (uv_ip4_addr(address.c_str(), static_cast<int>(candidate), &addr) == 0 &&
            uv_tcp_bind(&server, reinterpret_cast<const sockaddr *>(&addr), 0) == 0 &&
            uv_listen(reinterpret_cast<uv_stream_t *>(&server), 5, [](uv_stream_t *, int) {}) == 0) {
            found = true;
        }
        uv_close(reinterpret_cast<uv_handle_t *>(&server), nullptr);
        uv_run(&loop, UV_RUN_DEFAULT);
        if (!found) {
            ++candidate;
        }
    }
    uv_loop_close(&loop);
    return candidate;
}

bool enableDebugger(const std::string &address, uint32_t port, bool pauseOnStart) {
    if (address.empty() || port == 0) {
        return false;
    }
    uint32_t freePort = probeDebuggerPort(address, port);
    if (auto *engine = se::ScriptEngine::instance()) {
        engine->setDebuggerEndpoint(address, freePort, pauseOnStart);
    } else {
        se::ScriptEngine::setPendingDebuggerEndpoint(address, freePort, pauseOnStart);
    }
    return true;
}

} // namespace jsb
