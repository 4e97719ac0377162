#pragma once

#include <cstddef>

namespace se {
class Object;
class ScriptClass;
class Value;
} // namespace se

namespace qz {
class FileUtils;
class SAXParser;
} // namespace qz

// Registration callback 3: the engine module's hand-written bindings (the local store as sys.localStorage, the
// asynchronous file reads and the folder listing on the file utilities, the property-list parser).
bool register_all_nerova_manual(se::Object *global);

namespace jsb {

// The pieces register_all_nerova_manual installs, each given the namespace object "jsb" or the global object.
bool registerLocalStorage(se::Object *global);
bool registerFileFunctions(se::Object *jsbObject);
// Callbacks of asynchronous reads not yet released (in flight, or parked for the main thread); for tests.
size_t readCallbacksHeld();
bool registerPlistParser(se::Object *jsbObject);

// The script class of the file utilities and of the property-list parser: the generated core bindings' when
// they registered one, else a small class of our own on `jsb` with a static getInstance.
se::ScriptClass *fileUtilsClass(se::Object *jsbObject);
se::ScriptClass *plistParserClass(se::Object *jsbObject);

// The script object of a native object of `cls`: the one the native-pointer map already knows for that class,
// else a new instance that refers to the native object without owning it.
void exposeNative(void *native, se::ScriptClass *cls, se::Value *out);

// The JSON text as any script value (objects, arrays, strings, numbers, booleans, null); false when the text
// does not parse.
bool parseJsonValue(const char16_t *text, size_t length, se::Value *out);

} // namespace jsb
