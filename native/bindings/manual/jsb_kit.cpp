/*
 * Turns a unit's tables of classes and members into script classes, and converts values between
 * scripts and the engine. Unit::registerAll hands the script engine raw pointers into those
 * tables; a later script call comes back with such a pointer, reaches a Desc and runs its body,
 * which may try several overload forms. The tables must therefore stay at their addresses while
 * the script classes are in use. The Conv specializations handle dynamic values, maps and bytes,
 * calling one another for nested data; their result false means the conversion failed.
 */
#include "bindings/manual/jsb_kit.h"

#include <cmath>

namespace jsb::kit {

namespace {
constexpr const char *kConversionsPath = "bindings/manual/jsb_conversions.h";

// Passed to callNativeFinalizer as a callback with nothing to do, since finalizeAny needs no work
// specific to a class.
bool alwaysTrue(se::CallState &) { return true; }

// One finalizer for every class of every unit: releasing the native object is the private object's work.
void finalizeAny(se::Object *object) {
    if (object) se::callNativeFinalizer(object, alwaysTrue, "js_delete");
}

// A member's own callback when its body is known at compile time, else the generic one of its kind.
v8::FunctionCallback callbackOf(const Desc &d, v8::FunctionCallback generic) {
    // A Desc whose native is bodyEntry takes the generic callback even if it has a callback of its
    // own.
    return d.callback && d.native != &bodyEntry ? d.callback : generic;
}

// The native side of every constructor that registerAll sets up: the call's data is the class's
// slot in ctorSlots, and the slot's userData leads back to the ClassDef's own ctor Desc.
bool constructorEntry(se::CallState &s) {
    auto *slot = static_cast<se::BoundConstructor *>(s.data());
    const Desc &d = *static_cast<const Desc *>(slot->member.userData);
    return d.body(s, d);
}
} // namespace

// Walks from cls up through the parent prototypes, counting cls itself as a match. The walk ends
// after 64 classes, so a damaged or circular chain cannot hang it. A null cls or a null expected
// gives false.
bool classIsA(const se::ScriptClass *cls, const se::ScriptClass *expected) {
    for (int depth = 0; cls && depth < 64; ++depth) {
        if (cls == expected) return true;
        se::Object *parent = cls->parentPrototype();
        cls = parent ? parent->scriptClass() : nullptr;
    }
    return false;
}

// One native object can have several wrappers, for instance one for each class it was exposed as.
// With a cls only a wrapper of exactly that class counts, not one of a derived class; with a null
// cls any wrapper does. The last match wins. No reference is taken for the caller.
se::Object *findWrapper(void *native, se::ScriptClass *cls) {
    if (!se::NativePtrToSeObjectMap::isValid()) return nullptr;
    se::Object *found = nullptr;
    auto range = se::NativePtrToSeObjectMap::findAll(native);
    for (auto it = range.first; it != range.second; ++it) {
        if (!cls || it->second->scriptClass() == cls) found = it->second;
    }
    return found;
}

// Makes target reachable from owner through a V8 private property, which scripts cannot see, so
// the garbage collector keeps target as long as owner lives. The key is the same for each call: a
// second call on one owner replaces the earlier target. False when either object is missing, its
// handle is empty or the write fails.
bool keepScriptAlive(se::Object *owner, se::Object *target) {
    if (!owner || !target || !se::Object::isolateUsable()) return false;
    v8::Isolate *isolate = se::Object::isolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Object> ownerHandle = owner->handle();
    v8::Local<v8::Object> targetHandle = target->handle();
    if (ownerHandle.IsEmpty() || targetHandle.IsEmpty()) return false;
    v8::Local<v8::String> name = v8::String::NewFromUtf8Literal(isolate, "jsb.keepAlive");
    return ownerHandle->SetPrivate(isolate->GetCurrentContext(), v8::Private::ForApi(isolate, name), targetHandle)
        .FromMaybe(false);
}

// Calls the "_ctor" function that scripts may put on a class, with the new object as its
// this-object.
void runCtorHook(se::ScriptClass *cls, se::Object *object) {
    if (!cls) return;
    if (!cls->ctorLookedUp()) {
        se::Value hook;
        object->readProperty("_ctor", &hook, true);
        // The outcome is remembered on the class even when there is no hook, as null, so the
        // property is looked up once and not for each new object.
        cls->rememberCtorFunction(hook.isObject() && hook.asObject()->isCallable() ? hook.asObject() : nullptr);
    }
    if (se::Object *hook = cls->ctorFunction()) hook->invoke(object, se::EmptyValueArray, nullptr);
}

namespace {
// The forms of `d` taking the call's count, in order; true on the first success.
bool tryForms(se::CallState &s, const Desc &d, bool *matched) {
    const int argc = static_cast<int>(s.argc());
    *matched = false;
    for (int i = 0; i < d.formCount; ++i) {
        const Desc &f = d.forms[i];
        if (f.argc != argc) continue;
        *matched = true;
        // Forms with the same count are told apart only by whether their body succeeds, so their
        // order matters. With forms of 1, 2 and 2 arguments, a call with 2 skips the first, runs
        // the second, and runs the third only if the second returned false.
        if (f.body(s, f)) return true;
    }
    return false;
}
} // namespace

// The argument count is reported both when no form takes that count and when each form that does
// has failed.
bool overloadBody(se::CallState &s, const Desc &d) {
    bool matched = false;
    if (tryForms(s, d, &matched)) return true;
    se::reportArgumentCount(d.unit, d.line, s.argc());
    return false;
}

// Works as overloadBody does, but a failure is reported with the fixed text given to
// constructors().
bool constructorBody(se::CallState &s, const Desc &d) {
    bool matched = false;
    if (tryForms(s, d, &matched)) return true;
    se::reportTagged(d.unit, d.line, d.text);
    return false;
}

// Keeps the pointer to forms without copying them, so the array must outlive the returned Desc.
Desc overloads(const char *name, const char *unit, int line, const Desc *forms, int count) {
    Desc d = describe(name, unit, line, &overloadBody, &entry<&overloadBody>, -1);
    d.forms = forms;
    d.formCount = count;
    return d;
}

Desc constructors(const char *name, const char *unit, int line, const Desc *forms, int count, const char *text) {
    // No callback is given here: registerAll routes construction through constructorEntry, which
    // calls the body directly.
    Desc d = describe(name, unit, line, &constructorBody, nullptr, -1);
    d.forms = forms;
    d.formCount = count;
    d.text = text;
    return d;
}

// ---- units ----------------------------------------------------------------------------------------------------

bool Unit::registerAll(se::Object *global) {
    se::Value nsValue;
    se::Object *ns = nullptr;
    if (global->readProperty(nameSpace, &nsValue) && nsValue.isObject()) {
        ns = nsValue.asObject();
        // Balances the dropReference at the end, which a newly created namespace object needs as
        // well.
        se::takeReference(ns);
    } else {
        ns = se::Object::newPlainObject();
        global->writeProperty(nameSpace, se::Value(ns));
    }
    storedClass.assign(classes.size(), nullptr);
    storedProto.assign(classes.size(), nullptr);
    // Sized before the loop because the address of each slot is handed to its script class;
    // growing the vector later would leave those addresses dangling.
    ctorSlots.assign(classes.size(), se::BoundConstructor{});
    for (size_t i = 0; i < classes.size(); ++i) {
        ClassDef &def = classes[i];
        // A parent must stand before its children in classes: its prototype is stored only once
        // its own turn is done. With parent indexes -1, 0 and 1, the third class inherits from the
        // second and that from the first. A later index, or a parent whose creation failed, gives
        // a class without a parent.
        se::Object *parent = def.parent >= 0 ? storedProto[static_cast<size_t>(def.parent)] : nullptr;
        se::BoundConstructor &slot = ctorSlots[i];
        slot.member = def.ctor;
        slot.member.native = constructorEntry;
        // Points at the definition's own Desc, not at the copy in the slot; constructorEntry reads
        // it from here.
        slot.member.userData = &def.ctor;
        slot.finalizer = finalizeAny;
        se::ScriptClass *cls = se::ScriptClass::create(def.script, ns, parent,
                                                       def.hasConstructor ? se::boundConstructorCallback : nullptr,
                                                       def.hasConstructor ? &slot : nullptr);
        // The stored entries of a class that could not be created stay null, and the remaining
        // classes are still registered.
        if (!cls) continue;
        slot.cls = cls;
        cls->addStaticValue("__isJSB", se::Value(true), 7);
        // Taken by reference because the address of row.main or row.setter becomes the callback's
        // data.
        for (Row &row : def.rows) {
            switch (row.kind) {
                case RowKind::Method:
                    cls->addMethod(row.script, callbackOf(row.main, se::boundFunctionCallback), &row.main);
                    break;
                case RowKind::Static:
                    cls->addStaticMethod(row.script, callbackOf(row.main, se::boundFunctionCallback), &row.main);
                    break;
                case RowKind::Accessor:
                    // An accessor whose setter has no body is registered without one.
                    cls->addAccessor(row.script, callbackOf(row.main, se::boundGetterCallback),
                                     row.setter.body ? callbackOf(row.setter, se::boundSetterCallback) : nullptr,
                                     &row.main, row.setter.body ? &row.setter : nullptr);
                    break;
            }
        }
        cls->setFinalizer(finalizeAny);
        cls->install();
        // Runs after the class is installed but before it is stored, so classNamed does not yet
        // find this class from inside the hook.
        if (def.enter) def.enter(cls);
        storedClass[i] = cls;
        storedProto[i] = cls->prototypeObject();
    }
    se::dropReference(ns);
    return true;
}

// Forgets the registered classes but keeps the vectors' sizes, so lookups by name answer null
// until registerAll runs again. The constructor slots are left alone.
void Unit::clearStored() {
    storedClass.assign(classes.size(), nullptr);
    storedProto.assign(classes.size(), nullptr);
}

// Counts table rows: an accessor with getter and setter is one member, and constructors are not
// included.
size_t Unit::memberCount() const {
    size_t n = 0;
    for (const ClassDef &def : classes) n += def.rows.size();
    return n;
}

// Null for an unknown name as well as for a class not registered at present. The second bound
// covers a unit whose storedClass is still shorter than classes.
se::ScriptClass *Unit::classNamed(const char *script) const {
    for (size_t i = 0; i < classes.size() && i < storedClass.size(); ++i) {
        if (std::strcmp(classes[i].script, script) == 0) return storedClass[i];
    }
    return nullptr;
}

se::Object *Unit::protoNamed(const char *script) const {
    for (size_t i = 0; i < classes.size() && i < storedProto.size(); ++i) {
        if (std::strcmp(classes[i].script, script) == 0) return storedProto[i];
    }
    return nullptr;
}

// ---- engine values, bytes and raw memory -------------------------------------------------------------------

bool Conv<qz::Value>::from(const se::Value &v, qz::Value &out) {
    switch (v.type()) {
        case se::Value::Type::Undefined:
        case se::Value::Type::Null: out = qz::Value(); return true;
        case se::Value::Type::Boolean: out = qz::Value(v.asBoolean()); return true;
        case se::Value::Type::String: out = qz::Value(v.asString()); return true;
        // A double holds integers exactly only up to 2^53, so larger BigInt values are rounded.
        case se::Value::Type::BigInt: out = qz::Value(static_cast<double>(v.asInt64())); return true;
        case se::Value::Type::Number: {
            const double d = v.asDouble();
            // Whole numbers in the 32-bit signed range become integers and the rest stay doubles:
            // 3.0 gives the integer 3, while 3.5 and 2147483648 stay doubles. Not-a-number fails
            // the first comparison and an infinity the range, so neither reaches the cast.
            if (std::trunc(d) == d && d >= -2147483648.0 && d <= 2147483647.0) {
                out = qz::Value(static_cast<int32_t>(d));
            } else {
                out = qz::Value(d);
            }
            return true;
        }
        case se::Value::Type::Object: break;
    }
    se::Object *object = v.asObject();
    if (object->isArray()) {
        uint32_t length = 0;
        object->arrayLength(&length);
        qz::ValueVector list(length);
        se::Value element;
        for (uint32_t i = 0; i < length; ++i) {
            object->elementAt(i, &element);
            // One element that cannot be converted, such as a function, fails the whole array; out
            // is still untouched then, because the list is local.
            if (!from(element, list[i])) return false;
        }
        out = qz::Value(std::move(list));
        return true;
    }
    // Refused here because the map conversion below accepts any object and would turn these into a
    // map of their properties.
    if (object->isTypedArray() || object->isArrayBuffer() || object->isCallable()) return false;
    qz::ValueMap map;
    if (!Conv<qz::ValueMap>::from(v, map)) return false;
    out = qz::Value(std::move(map));
    return true;
}

bool Conv<qz::Value>::to(const qz::Value &value, se::Value &out) {
    using T = qz::Value::Type;
    switch (value.getType()) {
        case T::NONE: out.assignNull(); return true;
        case T::BYTE: out.assignDouble(value.asByte()); return true;
        case T::INTEGER: out.assignDouble(value.asInt()); return true;
        case T::UNSIGNED: out.assignDouble(value.asUnsignedInt()); return true;
        case T::FLOAT: out.assignDouble(value.asFloat()); return true;
        case T::DOUBLE: out.assignDouble(value.asDouble()); return true;
        case T::BOOLEAN: out.assignBoolean(value.asBool()); return true;
        case T::STRING: out.assignString(value.asString()); return true;
        case T::VECTOR: return Conv<qz::ValueVector>::to(value.asValueVector(), out);
        case T::MAP: return Conv<qz::ValueMap>::to(value.asValueMap(), out);
        case T::INT_KEY_MAP: {
            se::Object *object = se::Object::newPlainObject();
            if (!object) return false;
            se::Value element;
            bool ok = true;
            // The conversion stands before "&& ok" so that it still runs after an earlier failure.
            // Unlike the string-keyed map, this one keeps going and hands out the object even when
            // the result is false. Keys become text: 7 is written as "7".
            for (const auto &[key, item] : value.asIntKeyMap()) {
                ok = to(item, element) && ok;
                object->writeProperty(std::to_string(key).c_str(), element);
            }
            out.assignObject(object);
            se::dropReference(object);
            return ok;
        }
    }
    out.assignUndefined();
    return false;
}

// Null and undefined count as an empty map, and a failure leaves out empty, so the caller never
// sees a half-filled map.
bool Conv<qz::ValueMap>::from(const se::Value &v, qz::ValueMap &out) {
    out.clear();
    if (v.isNullOrUndefined()) return true;
    if (!v.isObject()) return false;
    std::vector<std::string> keys;
    se::Object *object = v.asObject();
    object->ownPropertyNames(&keys);
    se::Value item;
    for (const std::string &key : keys) {
        object->readPropertyByText(key, &item);
        qz::Value value;
        if (!Conv<qz::Value>::from(item, value)) {
            out.clear();
            return false;
        }
        out.emplace(key, std::move(value));
    }
    return true;
}

bool Conv<qz::ValueMap>::to(const qz::ValueMap &value, se::Value &out) {
    se::Object *object = se::Object::newPlainObject();
    if (!object) return false;
    se::Value item;
    bool ok = true;
    for (const auto &[key, entry] : value) {
        // An entry with an empty key is left out without counting as a failure.
        if (key.empty()) continue;
        if (!Conv<qz::Value>::to(entry, item)) {
            ok = false;
            break;
        }
        object->writeProperty(key, item);
    }
    if (ok) {
        out.assignObject(object);
    } else {
        out.assignUndefined();
    }
    // Drops the reference from creation on both paths; after a success the value in out keeps the
    // object alive.
    se::dropReference(object);
    return ok;
}

bool Conv<qz::Data>::from(const se::Value &v, qz::Data &out) {
    uint8_t *bytes = nullptr;
    size_t length = 0;
    if (v.isObject() && (v.asObject()->typedArrayData(&bytes, &length) || v.asObject()->arrayBufferData(&bytes, &length))) {
        // The size is passed on as 32 bits. Without the cap the cast would wrap, and a buffer of
        // 4294967296 bytes would count as 0; with it, anything longer is cut to 4294967295 bytes.
        if (length > UINT32_MAX) length = UINT32_MAX;
        out.copy(bytes, static_cast<uint32_t>(length));
        return true;
    }
    se::reportAtSource(kConversionsPath, __LINE__, "sevalue_to_native", "Convert parameter to Data failed!");
    return false;
}

bool Conv<qz::Data>::to(const qz::Data &value, se::Value &out) {
    // A null Data becomes an ArrayBuffer of length 0, not a script null.
    se::Object *buffer = se::Object::newArrayBuffer(value.getBytes(), value.isNull() ? 0 : value.getSize());
    if (!buffer) return false;
    out.assignObject(buffer);
    se::dropReference(buffer);
    return true;
}

// Gives a pointer into memory that the script object or its holder owns, so out is usable only
// while that memory lives and must not be freed by the caller.
bool Conv<RawBytes>::from(const se::Value &v, RawBytes &out) {
    out = {};
    if (!v.isObject()) return false;
    se::Object *object = v.asObject();
    if (object->arrayBufferData(&out.data, &out.length)) return true;
    if (object->typedArrayData(&out.data, &out.length)) return true;
    se::ScriptClass *holderClass = se::ClassRegistry::get<qz::JSBNativeDataHolder>();
    // The exact class is checked before nativeAs, since the cast would otherwise read an unrelated
    // native object as a data holder.
    if (holderClass && object->nativePointer() && object->scriptClass() == holderClass) {
        auto *holder = object->nativeAs<qz::JSBNativeDataHolder>();
        out.data = holder->getData();
        // A holder without data still succeeds, with a null pointer and length 0.
        out.length = holder->getData() ? holder->getLength() : 0;
        return true;
    }
    return false;
}

} // namespace jsb::kit
