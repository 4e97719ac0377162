#pragma once

namespace se {
class Object;
class ScriptClass;
} // namespace se

// Script classes "NativeBufferAllocator" and "NativeBufferPool" on the "jsb" object.
extern se::ScriptClass *__jsb_BufferAllocator_class;
extern se::ScriptClass *__jsb_BufferPool_class;

bool register_all_dop(se::Object *global);
