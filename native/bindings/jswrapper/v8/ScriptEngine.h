#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <v8.h>

#include "core/event/EventBus.h"
#include "bindings/jswrapper/v8/Object.h"
#include "bindings/jswrapper/v8/Value.h"

namespace se {

// Stages of the virtual machine's life, broadcast on the engine event bus for whoever wants to follow them.
enum class ScriptEngineStage : int32_t {
    BeforeInit = 0,
    AfterInit = 1,
    BeforeCleanup = 2,
    AfterCleanup = 3,
};
QZ_DECLARE_BUS_EVENT(ScriptEngineStageEvent, ScriptEngineStage);

// The one script engine of the process: one V8 isolate with one context.
class ScriptEngine final {
public:
    // The four file operations through which the engine reads script files; filled by the application.
    struct FileDelegate {
        using Reader = std::function<void(const uint8_t *, size_t)>;
        std::function<void(const std::string &, const Reader &)> onGetBytesFromFile;
        std::function<std::string(const std::string &)> onGetStringFromFile;
        std::function<bool(const std::string &)> onFileExists;
        std::function<std::string(const std::string &)> onResolveFullPath;

        bool isComplete() const;
    };

    struct PendingRejection {
        v8::Global<v8::Value> value;
        v8::Global<v8::Message> message;
        v8::Global<v8::Promise> promise;
    };

    using RegisterCallback = bool (*)(Object *global);
    using Hook = std::function<void()>;
    using ExceptionCallback = std::function<void(const char *location, const char *message, const char *stack)>;
    // Nanoseconds of a monotonic clock.
    using Clock = std::function<int64_t()>;

    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine &) = delete;
    ScriptEngine &operator=(const ScriptEngine &) = delete;

    static ScriptEngine *instance() { return s_instance; }
    static bool isRunning() { return s_instance != nullptr && s_instance->_initialised; }
    // Asks V8 to stop the script running now, from any thread: a script stuck in a loop never returns to see a
    // quit request. Nothing happens while no virtual machine exists.
    static void terminateRunningScript();
    // True once a termination reached the running virtual machine (until the next one starts): script calls
    // that fail from then on were stopped, and say nothing of it.
    static bool isTerminationRequested();

    Object *globalObject() const { return _globalObject; }
    v8::Local<v8::Context> context() const;
    v8::Isolate *isolate() const { return _isolate; }

    void queueRegistration(RegisterCallback callback);
    void queueBeforeCleanupHook(Hook hook);
    void queueAfterCleanupHook(Hook hook);
    void setExceptionHandler(ExceptionCallback handler);
    void setScriptExceptionCallback(ExceptionCallback callback);
    void setFileDelegate(const FileDelegate &delegate);
    const FileDelegate &fileDelegate() const { return _fileDelegate; }

    bool boot();
    bool setUp();
    void tearDown();

    bool evalString(const char *source, size_t length = 0, Value *result = nullptr, const char *fileName = nullptr);
    bool runScript(const std::string &path, Value *result = nullptr);
    bool runByteCodeFile(const std::string &path, Value *result = nullptr);
    bool generateByteCode(const std::string &scriptPath, const std::string &cachePath);
    bool callFunction(Object *target, const char *name, uint32_t argc, const Value *args, Value *result = nullptr);

    void reportRejections();
    void garbageCollect();
    // Runs the platform's pending foreground tasks of this isolate (among them the deferred second pass of weak
    // callbacks after an ordinary collection); the engine tick calls it through reportRejections.
    void pumpPlatformTasks();

    void setDebuggerEndpoint(const std::string &address, uint32_t port, bool pauseOnStart);
    static void setPendingDebuggerEndpoint(const std::string &address, uint32_t port, bool pauseOnStart);
    const std::string &debuggerAddress() const { return _debuggerAddress; }
    uint32_t debuggerPort() const { return _debuggerPort; }
    bool debuggerPauseOnStart() const { return _pauseOnStart; }

    void setInGarbageCollection(bool value) { _inGarbageCollection = value; }
    bool isInGarbageCollection() const { return _inGarbageCollection; }
    bool isInCleanup() const { return _inCleanup; }
    bool isInitialised() const { return _initialised; }
    int32_t generation() const { return _generation; }
    int64_t startTimeNanoseconds() const { return _startTime; }
    // The clock of the script side: the start time, the milliseconds handed to gameTick and "performance.now"
    // read it. The monotonic clock unless the engine hands over the one it paces against; an empty clock
    // restores the monotonic one.
    void setClock(Clock clock);
    int64_t nowNanoseconds() const { return _clock(); }
    size_t pendingRejectionCount() const { return _pendingRejections.size(); }

    v8::Local<v8::String> internName(std::string_view name);

    // Error reports (uncaught exceptions, fatal errors, memory exhaustion, promise rejections).
    void reportTryCatch(v8::Isolate *isolate, const v8::TryCatch &tryCatch);
    void reportException(v8::Isolate *isolate, v8::Local<v8::Message> message, v8::Local<v8::Value> exception);
    static void onMessage(v8::Local<v8::Message> message, v8::Local<v8::Value> value);
    static void onFatalError(const char *location, const char *message);
    static void onOutOfMemory(const char *location, bool isHeapOutOfMemory);
    static void onPromiseRejected(v8::PromiseRejectMessage message);
    void trackRejection(v8::Local<v8::Promise> promise, v8::Local<v8::Message> message, v8::Local<v8::Value> value);
    void untrackRejection(v8::Local<v8::Promise> promise);

    // Starts V8 and its platform (the worker threads) for the life of the process, once; the first script engine
    // does it when the process has not yet.
    static void startPlatform();

private:
    bool installGlobals();
    void broadcastStage(ScriptEngineStage stage);
    void callErrorCallbacks(const char *location, const char *message, const char *stack);

    static ScriptEngine *s_instance;

    std::list<PendingRejection> _pendingRejections;
    int64_t _startTime{0};
    Clock _clock;
    std::vector<RegisterCallback> _registrations;
    std::vector<Hook> _beforeCleanupHooks;
    std::vector<Hook> _afterCleanupHooks;
    v8::Global<v8::Context> _context;
    v8::Isolate *_isolate{nullptr};
    Object *_globalObject{nullptr};
    Value _gcValue;
    Object *_gcFunction{nullptr};
    FileDelegate _fileDelegate;
    ExceptionCallback _exceptionHandler;
    ExceptionCallback _scriptExceptionCallback;
    std::unordered_map<std::string, v8::Global<v8::String>> _internedNames;
    uint32_t _ownerThread{0};
    std::string _debuggerAddress;
    uint32_t _debuggerPort{0};
    bool _pauseOnStart{false};
    int32_t _generation{0};
    bool _initialised{false};
    bool _inGarbageCollection{false};
    bool _inCleanup{false};
    bool _inErrorHandler{false};
    bool _reportingRejections{false};
};

// Runs a call into script from native code: an exception it throws is reported when it is thrown, as an uncaught
// one would be, and does not reach the native caller's own caller, so the native operation goes on (a stopped
// script stays stopped). False when the call failed or threw.
bool callReportingExceptions(const std::function<bool()> &call);

} // namespace se
