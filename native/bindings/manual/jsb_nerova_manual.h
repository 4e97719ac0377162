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
// asynchronous file reads and the folder listing on the file utilities, the property-list parser, the canvas's
// drawing calls with attribute sets).
bool register_all_nerova_manual(se::Object *global);

namespace jsb {

// The pieces register_all_nerova_manual installs, each given the namespace object "jsb" or the global object.
bool registerLocalStorage(se::Object *global);
bool registerFileFunctions(se::Object *jsbObject);
// Callbacks of asynchronous reads not yet released (in flight, or parked for the main thread); for tests.
size_t readCallbacksHeld();
bool registerPlistParser(se::Object *jsbObject);
// The canvas calls that take a whole attribute set, and the pixel callback, on the context interface's prototype.
bool registerCanvasBindings();

// The script class of the file utilities and of the property-list parser: the generated core bindings' when
// they registered one, else a small class of our own on `jsb` with a static getInstance.
se::ScriptClass *fileUtilsClass(se::Object *jsbObject);
se::ScriptClass *plistParserClass(se::Object *jsbObject);

} // namespace jsb
