/*
 * Runs one V8 isolate with one context for the engine and evaluates scripts in it. The machine is
 * built by setUp, which enters the isolate and context and fills the global object through
 * installGlobals; boot then runs the queued registrations, and tearDown undoes it all in an order
 * that keeps the isolate alive until its handles are released. V8 calls the static handlers
 * without an engine, so they reach it through s_instance. Script errors caught in evalString, sent
 * to the message listener or left in rejected promises meet in reportException, which tells the
 * native callbacks first and the script's `__errorHandler` second.
 */
#include "bindings/jswrapper/v8/ScriptEngine.h"

#include <libplatform/libplatform.h>

#include <cstring>
#include <atomic>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/Log.h"
#include "base/MonotonicClock.h"
#include "core/plugin/PluginEventBus.h"
#include "bindings/jswrapper/v8/CallWrappers.h"
#include "bindings/jswrapper/v8/Class.h"
#include "bindings/jswrapper/v8/HelperMacros.h"
#include "bindings/jswrapper/v8/HotReads.h"
#include "bindings/jswrapper/v8/MappingUtils.h"
#include "bindings/jswrapper/v8/ScriptFiles.h"

namespace se {

namespace {

// Maps may move or die in any collection: the receiver-map list of the call wrappers starts again after it.
void forgetReceiverMaps(v8::Isolate * /*isolate*/, v8::GCType /*type*/, v8::GCCallbackFlags /*flags*/) {
    internal::LinkedMapCache::clear();
    internal::forgetUnlinkedMaps();
}

// Stands for the source path in log lines that also print `__LINE__`.
constexpr const char *kUnit = "bindings/jswrapper/v8/ScriptEngine";

constexpr size_t kInitialYoungGenerationBytes = 3 * 4 * 1024 * 1024;

// Made once by startPlatform and shared by every engine of the process.
v8::Platform *g_platform = nullptr;
// Made by the first setUp and used again by later isolates, so tearDown leaves it alone.
v8::ArrayBuffer::Allocator *g_allocator = nullptr;
// Generations count machines across every engine of the process: an object made by an engine that is gone
// must not pass for one of the next engine's, even when that is a new engine object.
int32_t g_lastGeneration = 0;

// A debugger endpoint waiting for the next boot. It counts as present only with a non-empty
// address and a non-zero port; boot takes it and resets it, so one setting serves one boot.
struct PendingEndpoint {
    std::string address;
    uint32_t port{0};
    bool pauseOnStart{false};
} g_pendingEndpoint;

// The console methods the context had before set-up replaced them: log, debug, info, warn, error, assert.
Value g_savedConsole[6];
// The console object itself: the saved methods are called on it, as a script call console.log(...) would.
Value g_consoleObject;
// The position is shared by g_savedConsole, kConsoleCallbacks and the index each jsbConsole
// function passes: "warn" is 3 in all of them. A change of order here must be made in the others
// too.
constexpr const char *kConsoleMethods[6] = {"log", "debug", "info", "warn", "error", "assert"};

// Kernel thread id: setUp stores it as the owner and evalString compares against it.
uint32_t currentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

// The isolate a termination request may reach from another thread; set while it exists.
std::mutex g_terminationMutex;
v8::Isolate *g_terminableIsolate = nullptr;
// Set once a termination reached the isolate: the calls it cuts short are the stop that was asked for, not
// failures of the script.
std::atomic<bool> g_terminationRequested{false};

// Takes the new isolate right after its creation, and null before tearDown exits and disposes of
// it. As terminateRunningScript holds the same lock during its V8 call, the isolate cannot be
// disposed of in the middle of a termination request. Clearing the flag keeps a request made to
// one machine from being read as a request to the next.
void setTerminableIsolate(v8::Isolate *isolate) {
    std::lock_guard<std::mutex> lock(g_terminationMutex);
    g_terminableIsolate = isolate;
    g_terminationRequested.store(false);
}

// Gives `fallback` when the value cannot be converted; it becomes a std::string, so it must not be
// null.
std::string toUtf8(v8::Isolate *isolate, v8::Local<v8::Value> value, const char *fallback) {
    std::string text;
    if (!internal::utf8OfValue(isolate, value, &text)) return fallback;
    return text;
}

// A length of -1 makes V8 measure null-terminated text. The handle is empty when V8 cannot make
// the string, such as one above its length limit, which is why evalString and internName test for
// that.
v8::Local<v8::String> newString(v8::Isolate *isolate, const char *text, int length = -1) {
    v8::Local<v8::String> s;
    if (!v8::String::NewFromUtf8(isolate, text, v8::NewStringType::kNormal, length).ToLocal(&s)) return {};
    return s;
}

// ---- console --------------------------------------------------------------------------------------------

void printConsole(qz::LogLevel level, const ValueArray &args, size_t first) {
    // `first` is the index of the first argument to print; those before it are skipped.
    const size_t count = args.size();
    std::string text;
    // A single argument is printed as it is, so a `%d` in it stays in the text.
    if (count > first && count - first == 1) {
        text = args[first].asText();
    } else if (count >= 2 && count > first) {
        text = args[first].asText();
        // Each further argument replaces the leftmost `%` when d, s or f follows it, and is
        // otherwise appended after a space. With ("a %s b", "x", 3), "x" gives "a x b", then 3
        // finds no placeholder and gives "a x b 3".
        for (size_t i = first + 1; i < count; ++i) {
            const std::string arg = args[i].asText();
            const size_t pos = text.find('%');
            if (pos != std::string::npos && pos + 1 < text.size() &&
                (text[pos + 1] == 'd' || text[pos + 1] == 's' || text[pos + 1] == 'f')) {
                text.replace(pos, 2, arg);
            } else {
                text += ' ';
                text += arg;
            }
        }
    } else {
        // Nothing is left to print: a bare console.log() writes no native line, though
        // consolePrint still calls the saved method.
        return;
    }
    // The script's text goes in as an argument, not as the format, so percent signs left in it are
    // not read as conversions.
    qz::Log::writeLine(level, "JS: %s", text.c_str());
}

void callSaved(int index, const ValueArray &args) {
    // Both values are undefined again after tearDown, and a context without a console never filled
    // them; the call is skipped in either case.
    if (g_savedConsole[index].isObject() && g_consoleObject.isObject()) {
        g_savedConsole[index].asObject()->invoke(g_consoleObject.asObject(), args, nullptr);
    }
}

bool consolePrint(CallState &s, int index, qz::LogLevel level) {
    printConsole(level, s.args(), 0);
    callSaved(index, s.args());
    return true;
}

bool jsbConsoleLog(CallState &s) { return consolePrint(s, 0, qz::LogLevel::LEVEL_DEBUG); }
bool jsbConsoleDebug(CallState &s) { return consolePrint(s, 1, qz::LogLevel::LEVEL_DEBUG); }
bool jsbConsoleInfo(CallState &s) { return consolePrint(s, 2, qz::LogLevel::LEVEL_INFO); }
bool jsbConsoleWarn(CallState &s) { return consolePrint(s, 3, qz::LogLevel::LEVEL_WARN); }
bool jsbConsoleError(CallState &s) { return consolePrint(s, 4, qz::LogLevel::LEVEL_ERROR); }
bool jsbConsoleAssert(CallState &s) {
    const ValueArray &args = s.args();
    // Only the boolean false counts as a failed assertion: a first argument of 0 or null, or no
    // argument, returns here without output.
    if (args.empty() || !args[0].isBoolean() || args[0].asBoolean()) return true;
    // Printing starts at 1 to leave out the condition, so assert(false) alone writes no native
    // line. The saved method below gets the whole list, as it tests the condition itself.
    printConsole(qz::LogLevel::LEVEL_WARN, args, 1);
    callSaved(5, args);
    return true;
}
SE_BIND_FUNC(jsbConsoleLog);
SE_BIND_FUNC(jsbConsoleDebug);
SE_BIND_FUNC(jsbConsoleInfo);
SE_BIND_FUNC(jsbConsoleWarn);
SE_BIND_FUNC(jsbConsoleError);
SE_BIND_FUNC(jsbConsoleAssert);

constexpr v8::FunctionCallback kConsoleCallbacks[6] = {
    _SE(jsbConsoleLog),  _SE(jsbConsoleDebug), _SE(jsbConsoleInfo),
    _SE(jsbConsoleWarn), _SE(jsbConsoleError), _SE(jsbConsoleAssert),
};

void globalLog(const v8::FunctionCallbackInfo<v8::Value> &info) {
    // Prints only a first argument that is a string; other types are ignored, and so are further
    // arguments.
    if (info.Length() < 1 || !info[0]->IsString()) return;
    std::string text = toUtf8(info.GetIsolate(), info[0], "");
    qz::Log::writeLine(qz::LogLevel::LEVEL_DEBUG, "JS: %s", text.c_str());
}

void globalForceGC(const v8::FunctionCallbackInfo<v8::Value> & /*info*/) {
    if (ScriptEngine *engine = ScriptEngine::instance()) engine->garbageCollect();
}

} // namespace

// The way from V8's static callbacks to the engine. The constructor sets it, so the engine made
// last is the one they reach.
ScriptEngine *ScriptEngine::s_instance = nullptr;

// ---- life ------------------------------------------------------------------------------------------------

void ScriptEngine::startPlatform() {
    if (g_platform) return;
    // Kept for the life of the process: V8 cannot be initialised twice.
    g_platform = v8::platform::NewDefaultPlatform(0, v8::platform::IdleTaskSupport::kDisabled,
                                                  v8::platform::InProcessStackDumping::kDisabled, nullptr)
                     .release();
    v8::V8::InitializePlatform(g_platform);
    // Flags must be set before V8::Initialize, which settles V8's configuration for the process.
    std::string flags;
    // Installs the collector as a global function under this name. installGlobals looks up the
    // same name; if the two differ, _gcFunction stays null and garbageCollect does nothing.
    flags.append(" --expose-gc-as=__jsb_gc__");
    // Bytecode of functions that have not run for a while is kept, and functions are compiled
    // along with their script, not at their first call.
    flags.append(" --no-flush-bytecode --no-lazy");
    flags.append(" --no-turbo-escape");
    v8::V8::SetFlagsFromString(flags.c_str(), flags.size());
    v8::V8::Initialize();
}

// Only the platform starts here; the isolate and context come with setUp, so evalString and
// callFunction return false until then.
ScriptEngine::ScriptEngine() : _clock(&qz::monotonicNanoseconds) {
    startPlatform();
    s_instance = this;
}

// An empty clock brings back the monotonic one, so _clock can be called without a test.
void ScriptEngine::setClock(Clock clock) { _clock = clock ? std::move(clock) : Clock(&qz::monotonicNanoseconds); }

bool ScriptEngine::FileDelegate::isComplete() const {
    return onGetBytesFromFile && onGetStringFromFile && onFileExists && onResolveFullPath;
}

// Registrations run in queue order in the next boot and are then dropped, so a restart needs them
// queued again.
void ScriptEngine::queueRegistration(RegisterCallback callback) { _registrations.push_back(callback); }
// Runs once, at the next tearDown, while the isolate and the global object can still be used.
void ScriptEngine::queueBeforeCleanupHook(Hook hook) { _beforeCleanupHooks.push_back(std::move(hook)); }
// Runs once, at the next tearDown, after the isolate is disposed of: such a hook must not touch
// script values. The native-pointer map still exists at that point.
void ScriptEngine::queueAfterCleanupHook(Hook hook) { _afterCleanupHooks.push_back(std::move(hook)); }
void ScriptEngine::setExceptionHandler(ExceptionCallback handler) { _exceptionHandler = std::move(handler); }
void ScriptEngine::setScriptExceptionCallback(ExceptionCallback callback) {
    _scriptExceptionCallback = std::move(callback);
}
void ScriptEngine::setFileDelegate(const FileDelegate &delegate) { _fileDelegate = delegate; }

void ScriptEngine::terminateRunningScript() {
    // Meant for a thread other than the one running script, which V8 allows for
    // TerminateExecution. The lock keeps the isolate from being disposed of before the call
    // returns.
    std::lock_guard<std::mutex> lock(g_terminationMutex);
    if (g_terminableIsolate) {
        // Set before the request, so the thread whose script is cut short already finds the flag
        // when it looks.
        g_terminationRequested.store(true);
        g_terminableIsolate->TerminateExecution();
    }
}

bool ScriptEngine::isTerminationRequested() { return g_terminationRequested.load(); }

ScriptEngine::~ScriptEngine() {
    // s_instance is still set here, so callbacks that V8 makes during tear-down find the engine.
    // It is cleared afterwards only when no later engine has taken the place.
    tearDown();
    if (s_instance == this) s_instance = nullptr;
}

// Makes a new local handle, so the caller needs an open HandleScope. The handle is empty when no
// machine exists.
v8::Local<v8::Context> ScriptEngine::context() const {
    if (!_isolate || _context.IsEmpty()) return {};
    return v8::Local<v8::Context>::New(_isolate, _context);
}

void ScriptEngine::broadcastStage(ScriptEngineStage stage) {
    qz::event::EventBus::broadcast<ScriptEngineStageEvent>(stage);
}

bool ScriptEngine::setUp() {
    // Registrations queued for this boot must survive the tear-down of the previous machine.
    std::vector<RegisterCallback> queued = std::move(_registrations);
    // Returns at once on the first boot. On a restart it disposes of the old isolate, and the
    // calling thread becomes the owner of the new one below.
    tearDown();
    _registrations = std::move(queued);
    // A restart of the same engine takes a new number too, so its older objects can be told from
    // the new ones.
    _generation = ++g_lastGeneration;
    _ownerThread = currentThreadId();
    broadcastStage(ScriptEngineStage::BeforeInit);

    if (!g_allocator) g_allocator = v8::ArrayBuffer::Allocator::NewDefaultAllocator();
    v8::Isolate::CreateParams params;
    params.array_buffer_allocator = g_allocator;
    // Registering the script API allocates about 3 MB of short-lived objects: with V8's default first semi-space
    // (1 MB) that is two scavenges (about 4 ms of V8's own count) before the game's first script runs. Starting
    // the young generation at 4 MB semi-spaces (a young generation is 3 semi-spaces) lets the boot finish without
    // one; the start-up gains less than the scavenges took, as the larger space's pages are new to the process
    // when first written. V8 grows and shrinks the space from there as before.
    params.constraints.set_initial_young_generation_size_in_bytes(kInitialYoungGenerationBytes);
    _isolate = v8::Isolate::New(params);
    setTerminableIsolate(_isolate);
    // Stays entered like the context below; tearDown leaves the context first and the isolate
    // second.
    _isolate->Enter();
    {
        // The local handle ends with this block, and the persistent _context keeps the context
        // alive.
        v8::HandleScope scope(_isolate);
        v8::Local<v8::Context> ctx = v8::Context::New(_isolate);
        _context.Reset(_isolate, ctx);
        ctx->Enter(); // stays entered until tear-down
    }
    return installGlobals();
}

bool ScriptEngine::installGlobals() {
    v8::HandleScope scope(_isolate);
    // Lets messages carry up to 20 stack frames. onPromiseRejected relies on this when it asks
    // whether a rejection's message has a stack trace.
    _isolate->SetCaptureStackTraceForUncaughtExceptions(true, 20, v8::StackTrace::kOverview);
    _isolate->SetFatalErrorHandler(onFatalError);
    _isolate->SetOOMErrorHandler(onOutOfMemory);
    _isolate->AddMessageListener(onMessage);
    _isolate->SetPromiseRejectCallback(onPromiseRejected);
    // Both lists are shared across machines and may still name maps of an isolate that is gone.
    // They start empty here, and the callback below empties them before each collection.
    internal::LinkedMapCache::clear();
    internal::forgetUnlinkedMaps();
    _isolate->AddGCPrologueCallback(forgetReceiverMaps);

    // The map and Object's isolate are set before the first wrapper is made, which is the global
    // object below.
    NativePtrToSeObjectMap::create();
    Object::setIsolate(_isolate, static_cast<uint32_t>(_generation));

    v8::Local<v8::Context> ctx = context();
    _globalObject = Object::wrapHandle(nullptr, ctx->Global());
    // The global object must outlive every script reference to it, so it is rooted; tearDown drops
    // the engine's own reference.
    _globalObject->addRoot();
    // The global object refers to itself, so `window.x` and a global `x` are the same property.
    _globalObject->writeProperty("window", Value(_globalObject));

    Value console;
    if (_globalObject->readProperty("console", &console) && console.isObject()) {
        g_consoleObject = console;
        for (int i = 0; i < 6; ++i) {
            // The original must be read before attachFunction replaces it. Otherwise callSaved
            // would invoke the replacement, which calls callSaved again without end.
            console.asObject()->readProperty(kConsoleMethods[i], &g_savedConsole[i]);
            console.asObject()->attachFunction(kConsoleMethods[i], kConsoleCallbacks[i]);
        }
    }
    _globalObject->writeProperty("scriptEngineType", Value("V8"));
    _globalObject->attachFunction("log", globalLog);
    _globalObject->attachFunction("forceGC", globalForceGC);

    _globalObject->readProperty("__jsb_gc__", &_gcValue);
    // Points at the object that _gcValue holds, so tearDown clears the two together. It is null
    // when the name gives nothing callable.
    _gcFunction = (_gcValue.isObject() && _gcValue.asObject()->isCallable()) ? _gcValue.asObject() : nullptr;

    // Set before the events go out, because evalString, callFunction and garbageCollect refuse to
    // work without it and listeners may need them.
    _initialised = true;
    qz::plugin::getBus(0).dispatch(qz::plugin::ScriptEngineEventType(qz::plugin::ScriptEngineEvent::POST_INIT));
    broadcastStage(ScriptEngineStage::AfterInit);
    return _initialised;
}

bool ScriptEngine::boot() {
    // A false result from boot does not undo the machine: after a failed registration it stays up
    // until tearDown.
    if (!setUp()) return false;
    {
        v8::HandleScope scope(_isolate);
        // A waiting endpoint replaces one given earlier through setDebuggerEndpoint.
        if (!g_pendingEndpoint.address.empty() && g_pendingEndpoint.port != 0) {
            _debuggerAddress = g_pendingEndpoint.address;
            _debuggerPort = g_pendingEndpoint.port;
            _pauseOnStart = g_pendingEndpoint.pauseOnStart;
            g_pendingEndpoint = PendingEndpoint{};
        }
    }
    _startTime = _clock();
    // Holds the result of the last registration that ran, and stays false when none was queued. If
    // the second of three fails, the third is not run, and all three are dropped.
    bool ok = false;
    // Callbacks may queue more registrations while running; index instead of iterating.
    for (size_t i = 0; i < _registrations.size(); ++i) {
        // A scope for each registration releases its local handles before the next one starts.
        v8::HandleScope scope(_isolate);
        ok = _registrations[i](_globalObject);
        if (!ok) break;
    }
    _registrations.clear();
    return ok;
}

void ScriptEngine::tearDown() {
    // A second call does nothing. _initialised stays true until the isolate is gone, since
    // garbageCollect below depends on it.
    if (!_initialised) return;
    _inCleanup = true;
    broadcastStage(ScriptEngineStage::BeforeCleanup);
    {
        // The scope has to close before the isolate is disposed of, hence the inner block.
        v8::HandleScope scope(_isolate);
        for (size_t i = 0; i < _beforeCleanupHooks.size(); ++i) _beforeCleanupHooks[i]();
        _beforeCleanupHooks.clear();

        // Rejections and interned names hold persistent handles, which must be released while the
        // isolate still exists.
        _pendingRejections.clear();
        _reportingRejections = false;
        _internedNames.clear();

        Object *global = _globalObject;
        // Cleared before the reference is dropped: an error reported from here on reaches the
        // native callbacks, but reportException finds no global object and runs no
        // `__errorHandler`.
        _globalObject = nullptr;
        if (global) global->decRef();

        Object::cleanupVisit();
        ScriptClass::cleanup();
        // Collects after the references above are dropped, so that it can find their objects
        // unreachable, and while _gcFunction is still set. The pump then runs the tasks the
        // collection may have posted.
        garbageCollect();
        pumpPlatformTasks();

        // These hold functions and an object of this context, so they go before the context does.
        for (Value &saved : g_savedConsole) saved.assignUndefined();
        g_consoleObject.assignUndefined();

        v8::Local<v8::Context> ctx = context();
        ctx->Exit();
        _context.Reset();
    }
    setTerminableIsolate(nullptr);
    _isolate->Exit();
    // The platform keeps a task runner per isolate until it is told the isolate is gone; without this every
    // restart of the virtual machine would leave one behind.
    v8::platform::NotifyIsolateShutdown(g_platform, _isolate);
    _isolate->Dispose();
    _isolate = nullptr;
    // Generation 0 marks "no machine": setUp counts up before use, so the first machine is 1.
    Object::setIsolate(nullptr, 0);

    _globalObject = nullptr;
    _initialised = false;
    _registrations.clear();
    for (size_t i = 0; i < _afterCleanupHooks.size(); ++i) _afterCleanupHooks[i]();
    _afterCleanupHooks.clear();
    // Drops hooks that were queued while the cleanup ran, so they do not run at the end of the
    // next machine.
    _beforeCleanupHooks.clear();

    _inCleanup = false;
    NativePtrToSeObjectMap::destroy();
    _gcValue.assignUndefined();
    _gcFunction = nullptr;
    broadcastStage(ScriptEngineStage::AfterCleanup);
}

// ---- evaluation -------------------------------------------------------------------------------------------

bool ScriptEngine::evalString(const char *source, size_t length, Value *result, const char *fileName) {
    // The isolate is entered only on the thread that ran setUp, so a call from another one is
    // refused.
    if (!_initialised || currentThreadId() != _ownerThread) return false;
    // Zero means "measure it", and the source must then be null-terminated.
    if (length == 0) length = strlen(source);
    if (fileName == nullptr) fileName = "(no filename)";
    std::string originName = fileName;
    static constexpr const char kQuickScripts[] = "/temp/quick-scripts/";
    const size_t quick = originName.find(kQuickScripts);
    // Keeps what follows the marker. In "/x/temp/quick-scripts/a.js" the marker is found at 2 and
    // is 20 characters long (sizeof also counts the null), so the name starts at 22: "a.js". The
    // log lines below still print the full name.
    if (quick != std::string::npos) originName = originName.substr(quick + sizeof(kQuickScripts) - 1);

    v8::HandleScope scope(_isolate);
    v8::Local<v8::Context> ctx = context();
    v8::Local<v8::String> origin = newString(_isolate, originName.c_str());
    v8::Local<v8::String> text = newString(_isolate, source, static_cast<int>(length));
    if (origin.IsEmpty() || text.IsEmpty()) return false;
    v8::ScriptOrigin scriptOrigin(_isolate, origin, 0, 0);

    // Not verbose, so an exception caught here does not also go to the message listener;
    // reportTryCatch is what reports it, once.
    v8::TryCatch tryCatch(_isolate);
    v8::Local<v8::Script> script;
    if (!v8::Script::Compile(ctx, text, &scriptOrigin).ToLocal(&script)) {
        reportTryCatch(_isolate, tryCatch);
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "ScriptEngine::evalString script %s, failed!\n",
                             fileName);
        return false;
    }
    bool ok = false;
    v8::Local<v8::Value> value;
    if (script->Run(ctx).ToLocal(&value)) {
        ok = true;
        // The result is written only for a value other than undefined. After a failure or an
        // undefined value the caller's Value keeps what it held.
        if (result && !value->IsUndefined()) internal::jsToSeValue(_isolate, value, result);
    }
    if (tryCatch.HasCaught()) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "ScriptEngine::evalString catch exception:\n");
        reportTryCatch(_isolate, tryCatch);
    }
    if (!ok) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "ScriptEngine::evalString script %s, failed!\n",
                             fileName);
    }
    return ok;
}

bool ScriptEngine::runScript(const std::string &path, Value *result) {
    // Each file callback is optional: without one, the engine's own file function does the work.
    const bool exists = _fileDelegate.onFileExists ? _fileDelegate.onFileExists(path) : internal::fileExists(path);
    if (!exists) {
        // A missing file is raised as a script error, so it takes the same route as others: native
        // callbacks, then `__errorHandler`.
        std::string thrower = "throw new Error(\"Failed to require file '";
        for (char c : path) {
            // A quote would end the string literal and a backslash would change the next
            // character, so both are escaped: a"b becomes a\"b.
            if (c == '"' || c == '\\') thrower += '\\';
            thrower += c;
        }
        thrower += "', not found!\");";
        evalString(thrower.c_str(), thrower.size(), nullptr, nullptr);
        return false;
    }
    // The size test asks for at least one character before the extension, so a path of just ".bc"
    // is read as text.
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".bc") == 0) return runByteCodeFile(path, result);

    const std::string text = internal::readScriptText(_fileDelegate.onGetStringFromFile, path);
    // An empty file and a failed read look the same here, and both fail. This also keeps a zero
    // length from evalString, where it would mean "measure it".
    if (text.empty()) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "ScriptEngine::runScript script %s, buffer is empty!\n",
                             path.c_str());
        return false;
    }
    return evalString(text.c_str(), text.size(), result, path.c_str());
}

bool ScriptEngine::callFunction(Object *target, const char *name, uint32_t argc, const Value *args, Value *result) {
    if (!_initialised || !target) return false;
    v8::HandleScope scope(_isolate);
    v8::Local<v8::String> key = internName(name);
    v8::Local<v8::Object> self = target->handle();
    v8::Local<v8::Context> ctx = context();
    v8::Local<v8::Value> property;
    // Get gives nothing when a getter throws. Here and in the branch below, the result is set to
    // undefined so that no old value passes for an answer.
    if (key.IsEmpty() || self.IsEmpty() || !self->Get(ctx, key).ToLocal(&property)) {
        if (result) result->assignUndefined();
        return false;
    }
    if (!property->IsFunction()) {
        std::string text = toUtf8(_isolate, property, "");
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR, " (%s, %d): %s is not a function: %s", kUnit,
                             __LINE__, name, text.c_str());
        if (result) result->assignUndefined();
        return false;
    }
    constexpr uint32_t kMaxArgs = 10;
    // At most ten arguments are passed on: with 12, the first ten reach the function.
    if (argc > kMaxArgs) argc = kMaxArgs;
    v8::Local<v8::Value> argv[kMaxArgs];
    for (uint32_t i = 0; i < argc; ++i) internal::seToJsValue(_isolate, args[i], &argv[i]);
    v8::Local<v8::Value> value;
    if (property.As<v8::Function>()->Call(ctx, self, static_cast<int>(argc), argv).ToLocal(&value) && result) {
        internal::jsToSeValue(_isolate, value, result);
    }
    // True means that the function was found and called. If it throws, the result keeps its old
    // content, and the exception goes to an enclosing TryCatch or to the message listener.
    return true;
}

void ScriptEngine::garbageCollect() {
    if (!_initialised || !_gcFunction) return;
    _gcFunction->invoke(nullptr, EmptyValueArray, nullptr);
}

void ScriptEngine::pumpPlatformTasks() {
    if (!_isolate || !g_platform) return;
    // Each call runs one task and returns false when none is ready, so tasks posted by earlier
    // tasks run here too.
    while (v8::platform::PumpMessageLoop(g_platform, _isolate)) {
    }
}

// The V8 string for a name is made once and kept until tearDown, so the table grows with each
// different name. The result is a local handle and needs an open HandleScope in the caller.
v8::Local<v8::String> ScriptEngine::internName(std::string_view name) {
    std::string key(name);
    auto it = _internedNames.find(key);
    if (it != _internedNames.end()) return v8::Local<v8::String>::New(_isolate, it->second);
    // A string_view need not end in a null, so its size is passed along.
    v8::Local<v8::String> s = newString(_isolate, name.data(), static_cast<int>(name.size()));
    if (s.IsEmpty()) return {};
    _internedNames.emplace(std::move(key), v8::Global<v8::String>(_isolate, s));
    return s;
}

void ScriptEngine::setDebuggerEndpoint(const std::string &address, uint32_t port, bool pauseOnStart) {
    _debuggerAddress = address;
    _debuggerPort = port;
    _pauseOnStart = pauseOnStart;
}

// Touches no engine member, so the endpoint can be chosen before the machine is set up.
void ScriptEngine::setPendingDebuggerEndpoint(const std::string &address, uint32_t port, bool pauseOnStart) {
    g_pendingEndpoint.address = address;
    g_pendingEndpoint.port = port;
    g_pendingEndpoint.pauseOnStart = pauseOnStart;
}

// ---- errors --------------------------------------------------------------------------------------------

void ScriptEngine::callErrorCallbacks(const char *location, const char *message, const char *stack) {
    // The pointers are valid only during the call, since reportException passes the text of its
    // own local strings; a callback that keeps them must copy.
    if (_exceptionHandler) _exceptionHandler(location, message, stack);
    if (_scriptExceptionCallback) _scriptExceptionCallback(location, message, stack);
}

void ScriptEngine::reportTryCatch(v8::Isolate *isolate, const v8::TryCatch &tryCatch) {
    // No script can run while the isolate is terminating, so the stop is logged and neither the
    // callbacks nor `__errorHandler` hear of it.
    if (isolate->IsExecutionTerminating()) {
        QZ_LOGE("[ERROR] file %s: line %d ", kUnit, __LINE__);
        QZ_LOGE("Got Execution Termination Exception\n");
        return;
    }
    reportException(isolate, tryCatch.Message(), tryCatch.Exception());
}

void ScriptEngine::reportException(v8::Isolate *isolate, v8::Local<v8::Message> message,
                                   v8::Local<v8::Value> exception) {
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> ctx = isolate->GetCurrentContext();
    // Without an entered context nothing below can read the message, so the error is dropped.
    if (ctx.IsEmpty()) return;

    std::string location;
    // Stays 0 for wasm code and for an exception without a message, and is -1 when V8 cannot tell
    // the line.
    int lineNumber = 0;
    if (!message.IsEmpty()) {
        // Wasm has no source line to quote, so the function index and the offset are given:
        // function 7 at column 26 reads "wasm-function[7]:0x1a".
        if (message->GetScriptOrigin().Options().IsWasm()) {
            char buffer[64];
            snprintf(buffer, sizeof(buffer), "wasm-function[%d]:0x%x", message->GetWasmFunctionIndex(),
                     static_cast<unsigned>(message->GetStartColumn()));
            location = buffer;
        } else {
            location = toUtf8(isolate, message->GetScriptResourceName(), "<string conversion failed>");
            lineNumber = message->GetLineNumber(ctx).FromMaybe(-1);
            const int start = message->GetStartColumn(ctx).FromMaybe(-1);
            const int end = message->GetEndColumn(ctx).FromMaybe(-1);
            char buffer[64];
            // Columns count from 1, as in the stack text below and in editors; V8's start column counts from 0.
            snprintf(buffer, sizeof(buffer), ":%d:%d: ", lineNumber, start < 0 ? start : start + 1);
            location += buffer;
            location += '\n';
            v8::Local<v8::String> sourceLine;
            if (message->GetSourceLine(ctx).ToLocal(&sourceLine)) {
                location += toUtf8(isolate, sourceLine, "");
                location += '\n';
                // Marks the faulty range under the source line. With start 4 and end 7, four
                // spaces and "^^^" are added, while the column printed above is 5.
                for (int i = 0; i < start; ++i) location += ' ';
                for (int i = start; i < end; ++i) location += '^';
                location += '\n';
            }
        }
    }
    std::string messageText = toUtf8(isolate, exception, "<string conversion failed>");
    messageText += '\n';
    std::string stackText;
    v8::Local<v8::Value> stack;
    // A thrown value such as a number has no stack, and stackText then stays empty.
    if (!exception.IsEmpty() && v8::TryCatch::StackTrace(ctx, exception).ToLocal(&stack) && stack->IsString()) {
        stackText = toUtf8(isolate, stack, "");
    }

    // Comes before the recursion test, so the native callbacks also hear of an error raised inside
    // `__errorHandler`.
    callErrorCallbacks(location.c_str(), messageText.c_str(), stackText.c_str());

    // Set while the script handler runs: its own exception comes back through onMessage and stops
    // here instead of calling the handler again.
    if (_inErrorHandler) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "ERROR: __errorHandler has exception\n");
        return;
    }
    if (!_globalObject) return;
    _inErrorHandler = true;
    Value handler;
    if (_globalObject->readProperty("__errorHandler", &handler) && handler.isObject() &&
        handler.asObject()->isCallable()) {
        ValueArray args;
        args.reserve(4);
        args.emplace_back(location);
        args.emplace_back(static_cast<int32_t>(lineNumber));
        args.emplace_back(messageText);
        args.emplace_back(stackText);
        // A throw inside the handler goes to the message listener, which finds the flag set.
        v8::TryCatch nested(isolate);
        nested.SetVerbose(true);
        handler.asObject()->invoke(_globalObject, args, nullptr);
    }
    _inErrorHandler = false;
}

void ScriptEngine::onMessage(v8::Local<v8::Message> message, v8::Local<v8::Value> value) {
    // Receives uncaught exceptions and those caught by a verbose TryCatch.
    if (s_instance && s_instance->_isolate) s_instance->reportException(s_instance->_isolate, message, value);
}

void ScriptEngine::onFatalError(const char *location, const char *message) {
    std::string text = "[FATAL ERROR] location: ";
    text += location ? location : "";
    text += ", message: ";
    text += message ? message : "";
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "%s\n", text.c_str());
    // Only the native callbacks are told, and no script is run from here. Null texts become empty
    // strings, so a callback can read them without a test.
    if (s_instance) s_instance->callErrorCallbacks(location ? location : "", message ? message : "",
                                                   "(no stack information)");
}

void ScriptEngine::onOutOfMemory(const char *location, bool isHeapOutOfMemory) {
    std::string detail = "is heap out of memory: ";
    detail += isHeapOutOfMemory ? "true" : "false";
    std::string text = "[OOM ERROR] location: ";
    text += location ? location : "";
    text += ", ";
    text += detail;
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "%s\n", text.c_str());
    if (s_instance) s_instance->callErrorCallbacks(location ? location : "", detail.c_str(), "(no stack information)");
}

void ScriptEngine::onPromiseRejected(v8::PromiseRejectMessage rejection) {
    ScriptEngine *engine = s_instance;
    // Events are ignored while reportRejections walks the list, because adding or removing an
    // entry would change it under the loop.
    if (!engine || engine->_reportingRejections || !engine->_isolate) return;
    v8::Isolate *isolate = engine->_isolate;
    v8::HandleScope scope(isolate);
    v8::Local<v8::Promise> promise = rejection.GetPromise();
    switch (rejection.GetEvent()) {
        case v8::kPromiseRejectAfterResolved:
        case v8::kPromiseResolveAfterResolved: return;
        // A handler attached late withdraws the rejection: with `p = Promise.reject(e);
        // p.catch(f)` the first step records it, the second removes it, and nothing is reported.
        case v8::kPromiseHandlerAddedAfterReject: engine->untrackRejection(promise); return;
        case v8::kPromiseRejectWithNoHandler: break;
    }
    v8::Local<v8::Value> value = rejection.GetValue();
    v8::Local<v8::Message> message;
    if (!value.IsEmpty() && value->IsObject()) message = v8::Exception::CreateMessage(isolate, value);
    // Replaces values that say too little about where they came from. reject(5) has no message, so
    // a general Error is reported in its place; reject(new Error("x")) is kept, and another object
    // is kept only if its message has a stack trace.
    if (value.IsEmpty() || (!value->IsNativeError() && (message.IsEmpty() || message->GetStackTrace().IsEmpty()))) {
        value = v8::Exception::Error(newString(isolate, "Unhandled Promise."));
        message = v8::Exception::CreateMessage(isolate, value);
    }
    engine->trackRejection(promise, message, value);
}

void ScriptEngine::trackRejection(v8::Local<v8::Promise> promise, v8::Local<v8::Message> message,
                                  v8::Local<v8::Value> value) {
    if (_reportingRejections) return;
    PendingRejection pending;
    // The local handles end with the callback's scope, so the entry holds persistent ones until it
    // is reported or withdrawn.
    pending.value.Reset(_isolate, value);
    pending.message.Reset(_isolate, message);
    pending.promise.Reset(_isolate, promise);
    _pendingRejections.push_back(std::move(pending));
}

void ScriptEngine::untrackRejection(v8::Local<v8::Promise> promise) {
    _pendingRejections.remove_if([&](const PendingRejection &p) { return p.promise == promise; });
}

void ScriptEngine::reportRejections() {
    if (!_initialised) return;
    // Tasks run first, since one of them may still attach a handler and withdraw a rejection.
    pumpPlatformTasks();
    // While the isolate is terminating, the entries stay queued for a later call.
    if (_reportingRejections || _isolate->IsExecutionTerminating()) return;
    // Reporting may run `__errorHandler`, and promises that it rejects are dropped instead of
    // joining the list being walked.
    _reportingRejections = true;
    {
        v8::HandleScope scope(_isolate);
        for (PendingRejection &pending : _pendingRejections) {
            reportException(_isolate, v8::Local<v8::Message>::New(_isolate, pending.message),
                            v8::Local<v8::Value>::New(_isolate, pending.value));
        }
        _pendingRejections.clear();
    }
    _reportingRejections = false;
}

bool callReportingExceptions(const std::function<bool()> &call) {
    ScriptEngine *engine = ScriptEngine::instance();
    v8::Isolate *isolate = engine ? engine->isolate() : nullptr;
    // Without a machine there is nothing to catch, so the call's own result is returned.
    if (!isolate) return call();
    // Verbose: the exception goes to the message listener when it is thrown (so before the failed call's own
    // line), and then no further.
    v8::TryCatch tryCatch(isolate);
    tryCatch.SetVerbose(true);
    const bool called = call();
    if (!tryCatch.HasCaught()) return called;
    // A termination must also stop the script frames further out, so it is passed on instead of
    // ending here.
    if (tryCatch.HasTerminated() || isolate->IsExecutionTerminating()) tryCatch.ReThrow();
    // A caught exception makes the result false even when the call itself returned true.
    return false;
}

} // namespace se
