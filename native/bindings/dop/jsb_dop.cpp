#include "bindings/dop/jsb_dop.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "base/Log.h"

#include "bindings/dop/BufferAllocator.h"
#include "bindings/dop/BufferPool.h"
#include "bindings/jswrapper/SeApi.h"

se::ScriptClass *__jsb_BufferAllocator_class = nullptr;
se::ScriptClass *__jsb_BufferPool_class = nullptr;

namespace {

constexpr const char *kUnit = "bindings/dop/jsb_dop";

uint32_t asUint32(const se::Value &v) { return static_cast<uint32_t>(v.asUnsigned()); }

// Byte counts and entry counts: a negative, fractional or non-finite one is refused, not wrapped to a huge one.
bool readSizes(se::CallState &s, const char *function, std::initializer_list<std::pair<size_t, uint32_t *>> sizes) {
    for (const auto &[index, out] : sizes) {
        uint64_t size = 0;
        if (!se::readSize(s.args()[index], UINT32_MAX, &size)) {
            se::reportAtSource(kUnit, __LINE__, function, "Error processing arguments");
            return false;
        }
        *out = static_cast<uint32_t>(size);
    }
    return true;
}

// The object a method is called on as a T; null, reported as a fault of `function`, when it holds no T (a method
// borrowed onto another class's object).
template <typename T>
T *nativeThisOrReport(se::CallState &s, const char *function) {
    auto *native = s.nativeThis<T>();
    if (!native) se::reportAtSource(kUnit, __LINE__, function, "Invalid Native Object");
    return native;
}

// The call has `count` arguments; false, reported, when it has another number.
bool hasArgumentCount(se::CallState &s, size_t count) {
    if (s.argc() == count) return true;
    se::reportArgumentCount(kUnit, __LINE__, s.argc());
    return false;
}

// ---- NativeBufferAllocator --------------------------------------------------------------------------------

bool jsb_BufferAllocator_finalize(se::CallState & /*s*/) { return true; } // the private object releases it
SE_BIND_FINALIZE_FUNC(jsb_BufferAllocator_finalize);

bool jsb_BufferAllocator_constructor(se::CallState &s) {
    if (!hasArgumentCount(s, 1)) return false;
    s.thisObject()->attachPrivateObject(se::make_shared_private_object<se::BufferAllocator>(0U));
    return true;
}
SE_BIND_CTOR(jsb_BufferAllocator_constructor, __jsb_BufferAllocator_class, jsb_BufferAllocator_finalize);

bool jsb_BufferAllocator_alloc(se::CallState &s) {
    // A method borrowed onto another class's object (alloc.call(pool, ...)) finds no allocator there.
    auto *allocator = nativeThisOrReport<se::BufferAllocator>(s, "jsb_BufferAllocator_alloc");
    if (!allocator) return false;
    if (!hasArgumentCount(s, 2)) return false;
    uint32_t bytes = 0;
    if (!readSizes(s, "jsb_BufferAllocator_alloc", {{1, &bytes}})) return false;
    se::Object *buffer = allocator->alloc(asUint32(s.args()[0]), bytes);
    s.rval().assignObject(buffer);
    return true;
}
SE_BIND_FUNC(jsb_BufferAllocator_alloc);

bool jsb_BufferAllocator_free(se::CallState &s) {
    auto *allocator = nativeThisOrReport<se::BufferAllocator>(s, "jsb_BufferAllocator_free");
    if (!allocator) return false;
    if (!hasArgumentCount(s, 1)) return false;
    allocator->free(asUint32(s.args()[0]));
    return true;
}
SE_BIND_FUNC(jsb_BufferAllocator_free);

// ---- NativeBufferPool -------------------------------------------------------------------------------------

bool jsb_BufferPool_finalize(se::CallState & /*s*/) { return true; }
SE_BIND_FINALIZE_FUNC(jsb_BufferPool_finalize);

bool jsb_BufferPool_constructor(se::CallState &s) {
    if (s.argc() != 3) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR,
                             " (%s, %d): jsb_BufferPool_constructor: wrong number of arguments: %d", kUnit, __LINE__,
                             static_cast<int>(s.argc()));
        return false;
    }
    const uint32_t type = asUint32(s.args()[0]);
    uint32_t entryBits = 0;
    uint32_t bytesPerEntry = 0;
    if (!readSizes(s, "jsb_BufferPool_constructor", {{1, &entryBits}, {2, &bytesPerEntry}})) return false;
    std::string why;
    if (!se::BufferPool::validate(entryBits, bytesPerEntry, &why)) {
        qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR, " (%s, %d): jsb_BufferPool_constructor: %s",
                             kUnit, __LINE__, why.c_str());
        return false;
    }
    s.thisObject()->attachPrivateObject(se::make_shared_private_object<se::BufferPool>(type, entryBits, bytesPerEntry));
    return true;
}
SE_BIND_CTOR(jsb_BufferPool_constructor, __jsb_BufferPool_class, jsb_BufferPool_finalize);

bool jsb_BufferPool_allocateNewChunk(se::CallState &s) {
    auto *pool = nativeThisOrReport<se::BufferPool>(s, "jsb_BufferPool_allocateNewChunk");
    if (!pool) return false;
    s.rval().assignObject(pool->allocateNewChunk());
    return true;
}
SE_BIND_FUNC(jsb_BufferPool_allocateNewChunk);

} // namespace

bool register_all_dop(se::Object *global) {
    se::Value jsb;
    if (!global->readProperty("jsb", &jsb) || !jsb.isObject()) {
        se::Object *made = se::Object::newPlainObject();
        global->writeProperty("jsb", se::Value(made));
        jsb.assignObject(made);
        made->decRef();
    }

    /// Makes an allocator of zero-filled ArrayBuffers kept under indices the script chooses; its argument is a type.
    se::ScriptClass *allocator = se::ScriptClass::create("NativeBufferAllocator", jsb.asObject(), nullptr,
                                                         _SE(jsb_BufferAllocator_constructor));
    /// Answers a new zero-filled ArrayBuffer of the bytes given, kept under the index given first (replacing it).
    allocator->addMethod("alloc", _SE(jsb_BufferAllocator_alloc));
    /// Lets go of the ArrayBuffer kept under the index; script references keep it alive.
    allocator->addMethod("free", _SE(jsb_BufferAllocator_free));
    allocator->setFinalizer(_SE(jsb_BufferAllocator_finalize));
    allocator->install();
    se::ClassRegistry::set<se::BufferAllocator>(allocator);
    __jsb_BufferAllocator_class = allocator;

    /// Makes a pool of fixed-size entries (type, entry bits below 32, bytes per entry), handed out in equal chunks.
    se::ScriptClass *pool = se::ScriptClass::create("NativeBufferPool", jsb.asObject(), nullptr,
                                                    _SE(jsb_BufferPool_constructor));
    /// Answers a new chunk of the pool as an ArrayBuffer of 2^entryBits entries.
    pool->addMethod("allocateNewChunk", _SE(jsb_BufferPool_allocateNewChunk));
    pool->setFinalizer(_SE(jsb_BufferPool_finalize));
    pool->install();
    se::ClassRegistry::set<se::BufferPool>(pool);
    __jsb_BufferPool_class = pool;
    return true;
}
