#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace se {
class Value;
}

namespace jsb {

// The compiled sibling of a script path: the path up to its last '.', then ".jsc" ("main.js" gives
// "main.jsc", "a.b/main" gives "a.jsc"); a path without a '.' past its first character keeps all of it.
std::string compiledScriptName(const std::string &path);

// The process-wide script key, read at every decipherment of a ".jsc" file.
void setScriptKey(const std::string &key);
const std::string &getScriptKey();

// The bytes of a ".jsc" file's content: deciphered with the script key, then inflated when it is gzip data;
// nothing when either step fails.
std::optional<std::string> decodeCompiledScript(const unsigned char *bytes, uint32_t size);

// Fills the script engine's file delegate: reads prefer the ".jsc" sibling of a script.
void installFileDelegate();

// Runs one script file inside a handle scope.
bool runScriptFile(const std::string &path, se::Value *result = nullptr);

// Finds a free port from `port` upwards (200 tries) on `address`; start + 200 when none was free. Used by
// enableDebugger; the address must be an IPv4 text.
uint32_t probeDebuggerPort(const std::string &address, uint32_t port);

// Probes a free port and stores the debugger endpoint; false for an empty address or the port 0.
bool enableDebugger(const std::string &address, uint32_t port, bool pauseOnStart);

} // namespace jsb
