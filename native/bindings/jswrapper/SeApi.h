#pragma once

// Everything the bindings use of the script engine.
#include "bindings/jswrapper/ClassRegistry.h"
#include "bindings/jswrapper/v8/ArgumentVectorPool.h"
#include "bindings/jswrapper/v8/Class.h"
#include "bindings/jswrapper/v8/HelperMacros.h"
#include "bindings/jswrapper/v8/MappingUtils.h"
#include "bindings/jswrapper/v8/Object.h"
#include "bindings/jswrapper/v8/PrivateObject.h"
#include "bindings/jswrapper/v8/RefCounter.h"
#include "bindings/jswrapper/v8/ScriptEngine.h"
#include "bindings/jswrapper/v8/Sizes.h"
#include "bindings/jswrapper/v8/Value.h"
