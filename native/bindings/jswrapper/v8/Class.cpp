#include "bindings/jswrapper/v8/Class.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/Log.h"
#include "bindings/jswrapper/v8/ArgumentVectorPool.h"
#include "bindings/jswrapper/v8/CallWrappers.h"
#include "bindings/jswrapper/v8/HotReads.h"
#include "bindings/jswrapper/v8/ScriptEngine.h"

namespace se {

namespace {

std::vector<ScriptClass *> &classList() {
    static std::vector<ScriptClass *> list;
    return list;
}

v8::Isolate *isolate() { return Object::isolate(); }

v8::Local<v8::String> className(const char *name) {
    v8::Local<v8::String> key;
    if (!v8::String::NewFromUtf8(isolate(), name, v8::NewStringType::kNormal).ToLocal(&key)) return {};
    return key;
}

v8::Local<v8::Value> externalOf(const void *data) {
    if (!data) return {};
    return internal::callbackDataValue(isolate(), data);
}

v8::Local<v8::FunctionTemplate> templateOf(v8::FunctionCallback callback, const void *data) {
    if (!callback) return {};
    return v8::FunctionTemplate::New(isolate(), callback, externalOf(data));
}

// A class made without a constructor callback: construction gives an instance that links no native object. A
// receiver that already links one (the constructor called without `new` on an instance of any class) keeps it:
// clearing the field would cut the script object off from its native object.
void defaultConstructor(const v8::FunctionCallbackInfo<v8::Value> &info) {
    v8::Local<v8::Object> self = info.This();
    if (internal::hasOneInternalField(self) && !internal::linkedObjectOf(self)) {
        self->SetAlignedPointerInInternalField(0, nullptr);
    }
}

// Which object a member of that kind sits on: a name is one member per object.
enum class Holder { Constructor, Prototype, ClassObject };
Holder holderOf(MemberKind kind) {
    switch (kind) {
        case MemberKind::Constructor: return Holder::Constructor;
        case MemberKind::Method:
        case MemberKind::Accessor: return Holder::Prototype;
        default: return Holder::ClassObject;
    }
}

// Namespace objects already turned into dictionaries in this boot (see asDictionary).
std::vector<const Object *> &dictionaryNamespaces() {
    static std::vector<const Object *> list;
    return list;
}

// V8 keeps an object's properties fast by sorting its whole property list again at every accessor the API adds:
// a few hundred lazy classes on one namespace cost tens of milliseconds, growing with the square of their
// number. Deleting a property that is not the last one turns the object into a dictionary, where each addition
// costs the same, as the hundreds of stores of an eager install also end in. No property is left behind.
void asDictionary(Object *nameSpace, v8::Local<v8::Object> handle, v8::Local<v8::Context> context) {
    std::vector<const Object *> &done = dictionaryNamespaces();
    if (std::find(done.begin(), done.end(), nameSpace) != done.end()) return;
    done.push_back(nameSpace);
    v8::Local<v8::String> first = className("__qzDictionary0");
    v8::Local<v8::String> second = className("__qzDictionary1");
    if (first.IsEmpty() || second.IsEmpty()) return;
    handle->Set(context, first, v8::Null(isolate())).FromMaybe(false);
    handle->Set(context, second, v8::Null(isolate())).FromMaybe(false);
    handle->Delete(context, first).FromMaybe(false);
    handle->Delete(context, second).FromMaybe(false);
}

} // namespace

// ---- ScriptClass ------------------------------------------------------------------------------------------

ScriptClass *ScriptClass::create(const char *name, Object *nameSpace, Object *parentProto, v8::FunctionCallback ctor,
                                 void *data) {
    // A parent prototype that belongs to no class gives nothing to inherit.
    return define(name, nameSpace, parentProto ? parentProto->scriptClass() : nullptr, ctor, data);
}

ScriptClass *ScriptClass::define(const char *name, Object *nameSpace, ScriptClass *parent, v8::FunctionCallback ctor,
                                 void *data) {
    if (!Object::isolateUsable() || !nameSpace || !name) return nullptr;
    auto *cls = new ScriptClass();
    classList().push_back(cls);
    cls->_name = name;
    cls->_nameSpace = nameSpace;
    nameSpace->incRef();
    cls->_parent = parent;
    cls->_ctorCallback = ctor;
    cls->_ctorData = data;
    cls->_generation = Object::currentGeneration();
    if (ctor) cls->recordMember({.name = name, .kind = MemberKind::Constructor});
    return cls;
}

ScriptClass *ScriptClass::defineNested(const std::vector<std::string> &path, Object *nameSpace, ScriptClass *parent,
                                       v8::FunctionCallback ctor, void *data) {
    if (path.empty() || !nameSpace) return nullptr;
    Value current(nameSpace);
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        Value next;
        if (!current.asObject()->readPropertyByText(path[i].c_str(), &next) || !next.isObject()) return nullptr;
        current = std::move(next);
    }
    return define(path.back().c_str(), current.asObject(), parent, ctor, data);
}

v8::Local<v8::FunctionTemplate> ScriptClass::buildTemplate() {
    if (!Object::isolateUsable() || _generation != Object::currentGeneration()) return {};
    if (!_template.IsEmpty()) return v8::Local<v8::FunctionTemplate>::New(isolate(), _template);
    v8::EscapableHandleScope scope(isolate());
    v8::Local<v8::String> key = className(_name.c_str());
    if (key.IsEmpty()) return {};
    v8::Local<v8::FunctionTemplate> tmpl =
        v8::FunctionTemplate::New(isolate(), _ctorCallback ? _ctorCallback : defaultConstructor,
                                  externalOf(_ctorData), v8::Local<v8::Signature>(), 0,
                                  v8::ConstructorBehavior::kAllow);
    tmpl->SetClassName(key);
    tmpl->InstanceTemplate()->SetInternalFieldCount(1);
    for (const PendingMember &member : _pending) applyMember(tmpl, member);
    _pending.clear();
    _pending.shrink_to_fit();
    _template.Reset(isolate(), tmpl);
    return scope.Escape(tmpl);
}

v8::Local<v8::FunctionTemplate> ScriptClass::functionTemplate() const {
    if (!Object::isolateUsable() || _generation != Object::currentGeneration()) return {};
    auto *self = const_cast<ScriptClass *>(this);
    // A lazy class is whole before anything is made from its template: its parent inherited, its members on it.
    if (_lazy && !_proto) self->instantiate(false);
    return self->buildTemplate();
}

Object *ScriptClass::prototypeObject() const {
    if (_lazy && !_proto) const_cast<ScriptClass *>(this)->instantiate(false);
    return _proto;
}

bool ScriptClass::setFinalizer(Object::FinalizeCallback finalizer) {
    _finalizer = finalizer;
    return true;
}

void ScriptClass::addPending(PendingMember member) {
    if (_template.IsEmpty()) {
        _pending.push_back(std::move(member));
        return;
    }
    v8::HandleScope scope(isolate());
    v8::Local<v8::FunctionTemplate> tmpl = buildTemplate();
    if (!tmpl.IsEmpty()) applyMember(tmpl, member);
}

void ScriptClass::applyMember(v8::Local<v8::FunctionTemplate> tmpl, const PendingMember &member) {
    v8::HandleScope scope(isolate());
    v8::Local<v8::String> key = className(member.name.c_str());
    if (key.IsEmpty()) return;
    switch (member.kind) {
        case MemberKind::Method:
            tmpl->PrototypeTemplate()->Set(key, templateOf(member.first, member.firstData));
            break;
        case MemberKind::Accessor:
            tmpl->PrototypeTemplate()->SetAccessorProperty(key, templateOf(member.first, member.firstData),
                                                           templateOf(member.second, member.secondData));
            break;
        case MemberKind::StaticMethod: tmpl->Set(key, templateOf(member.first, member.firstData)); break;
        case MemberKind::StaticAccessor:
            tmpl->SetAccessorProperty(key, templateOf(member.first, member.firstData),
                                      templateOf(member.second, member.secondData));
            break;
        case MemberKind::StaticValue: {
            v8::Local<v8::Value> jsValue;
            internal::seToJsValue(isolate(), member.value, &jsValue);
            tmpl->Set(key, jsValue, static_cast<v8::PropertyAttribute>(member.attributes));
            break;
        }
        case MemberKind::Constructor: break;
    }
}

bool ScriptClass::addMethod(const char *name, v8::FunctionCallback callback, void *data) {
    if (!name) return false;
    addPending({.kind = MemberKind::Method, .name = name, .first = callback, .firstData = data});
    recordMember({.name = name, .kind = MemberKind::Method});
    return true;
}

bool ScriptClass::addAccessor(const char *name, v8::FunctionCallback getter, v8::FunctionCallback setter, void *data) {
    return addAccessor(name, getter, setter, data, data);
}

bool ScriptClass::addAccessor(const char *name, v8::FunctionCallback getter, v8::FunctionCallback setter,
                              void *getterData, void *setterData) {
    if (!name) return false;
    addPending({.kind = MemberKind::Accessor,
                .name = name,
                .first = getter,
                .second = setter,
                .firstData = getterData,
                .secondData = setterData});
    recordMember(
        {.name = name, .kind = MemberKind::Accessor, .getter = getter != nullptr, .setter = setter != nullptr});
    return true;
}

bool ScriptClass::addStaticMethod(const char *name, v8::FunctionCallback callback, void *data) {
    if (!name) return false;
    addPending({.kind = MemberKind::StaticMethod, .name = name, .first = callback, .firstData = data});
    recordMember({.name = name, .kind = MemberKind::StaticMethod});
    return true;
}

bool ScriptClass::addStaticAccessor(const char *name, v8::FunctionCallback getter, v8::FunctionCallback setter,
                                    void *data) {
    if (!name) return false;
    addPending({.kind = MemberKind::StaticAccessor,
                .name = name,
                .first = getter,
                .second = setter,
                .firstData = data,
                .secondData = data});
    recordMember(
        {.name = name, .kind = MemberKind::StaticAccessor, .getter = getter != nullptr, .setter = setter != nullptr});
    return true;
}

bool ScriptClass::addStaticValue(const char *name, const Value &value, int attributes) {
    if (!name) return false;
    recordMember({.name = name, .kind = MemberKind::StaticValue});
    if (value.isObject()) {
        _staticObjects.push_back({name, value, attributes});
        return true;
    }
    addPending({.kind = MemberKind::StaticValue, .name = name, .value = value, .attributes = attributes});
    return true;
}

bool ScriptClass::addMethod(const BoundMember *member) {
    return addMethod(member->name, boundFunctionCallback, const_cast<BoundMember *>(member));
}

bool ScriptClass::addStaticMethod(const BoundMember *member) {
    return addStaticMethod(member->name, boundFunctionCallback, const_cast<BoundMember *>(member));
}

bool ScriptClass::addAccessor(const char *name, const BoundMember *getter, const BoundMember *setter) {
    return addAccessor(name, getter ? boundGetterCallback : nullptr, setter ? boundSetterCallback : nullptr,
                       const_cast<BoundMember *>(getter), const_cast<BoundMember *>(setter));
}

bool ScriptClass::install() {
    _lazy = false;
    return instantiate(true);
}

bool ScriptClass::installLazily() {
    if (_proto) return true;
    if (!Object::isolateUsable() || _generation != Object::currentGeneration() || !_nameSpace) return false;
    v8::HandleScope scope(isolate());
    v8::Local<v8::Context> context = isolate()->GetCurrentContext();
    v8::Local<v8::Object> nameSpace = _nameSpace->handle();
    v8::Local<v8::String> key = className(_name.c_str());
    if (nameSpace.IsEmpty() || key.IsEmpty()) return false;
    // The global object's properties live in cells of their own: a class there is made at once.
    if (nameSpace == context->Global()) return install();
    asDictionary(_nameSpace, nameSpace, context);
    _lazy = true;
    return nameSpace->SetLazyDataProperty(context, key, lazyClassGetter, v8::External::New(isolate(), this))
        .FromMaybe(false);
}

bool ScriptClass::ensureInstalled() { return _proto || (_lazy && instantiate(false)); }

void ScriptClass::lazyClassGetter(v8::Local<v8::Name> /*property*/, const v8::PropertyCallbackInfo<v8::Value> &info) {
    auto *cls = static_cast<ScriptClass *>(info.Data().As<v8::External>()->Value());
    if (!cls->ensureInstalled()) return; // the property reads undefined
    v8::Local<v8::FunctionTemplate> tmpl = cls->buildTemplate();
    v8::Local<v8::Function> ctor;
    if (!tmpl.IsEmpty() && tmpl->GetFunction(isolate()->GetCurrentContext()).ToLocal(&ctor)) {
        info.GetReturnValue().Set(ctor);
    }
}

// Makes the class's constructor in the current context: the parent first (a template inherits before it is
// instantiated), then the constructor, its prototype and the static objects; `onNameSpace` puts the constructor on
// the namespace object (install; a lazy class's property gives it when read).
bool ScriptClass::instantiate(bool onNameSpace) {
    if (_proto) return true;
    if (_instantiating || !Object::isolateUsable() || _generation != Object::currentGeneration()) return false;
    _instantiating = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{_instantiating};
    v8::HandleScope scope(isolate());
    if (_parent) _parent->ensureInstalled();
    v8::Local<v8::FunctionTemplate> tmpl = buildTemplate();
    if (tmpl.IsEmpty()) return false;
    if (_parent) {
        v8::Local<v8::FunctionTemplate> parent = _parent->buildTemplate();
        if (!parent.IsEmpty()) tmpl->Inherit(parent);
    }
    v8::Local<v8::Context> context = isolate()->GetCurrentContext();
    v8::Local<v8::Function> ctor;
    if (!tmpl->GetFunction(context).ToLocal(&ctor)) return false;
    if (onNameSpace) {
        v8::Local<v8::Object> nameSpace = _nameSpace ? _nameSpace->handle() : v8::Local<v8::Object>();
        if (nameSpace.IsEmpty()) return false;
        if (!nameSpace->Set(context, className(_name.c_str()), ctor).FromMaybe(false)) return false;
    }
    v8::Local<v8::Value> proto;
    if (!ctor->Get(context, className("prototype")).ToLocal(&proto) || !proto->IsObject()) return false;
    _proto = Object::wrapHandle(this, proto.As<v8::Object>());
    _proto->addRoot();
    for (PendingStaticValue &pending : _staticObjects) {
        v8::Local<v8::Value> jsValue;
        internal::seToJsValue(isolate(), pending.value, &jsValue);
        ctor->DefineOwnProperty(context, className(pending.name.c_str()), jsValue,
                                static_cast<v8::PropertyAttribute>(pending.attributes))
            .FromMaybe(false);
    }
    _staticObjects.clear();
    for (size_t i = 0; i < _installedHooks.size(); ++i) {
        const auto [hook, data] = _installedHooks[i];
        hook(this, _proto, data);
    }
    _installedHooks.clear();
    return true;
}

void ScriptClass::whenInstalled(InstalledHook hook, const void *data) {
    if (!hook) return;
    if (_proto) {
        hook(this, _proto, data);
        return;
    }
    _installedHooks.emplace_back(hook, data);
}

void ScriptClass::recordMember(MemberRecord record) {
    const Holder holder = holderOf(record.kind);
    for (MemberRecord &known : _members) {
        if (holderOf(known.kind) == holder && known.name == record.name) {
            known = std::move(record);
            return;
        }
    }
    _members.push_back(std::move(record));
}

void ScriptClass::declareArgumentCounts(const char *name, MemberKind kind, std::vector<int> counts) {
    for (MemberRecord &known : _members) {
        if (known.kind == kind && known.name == name) {
            std::sort(counts.begin(), counts.end());
            counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
            known.argumentCounts = std::move(counts);
            return;
        }
    }
}

bool ScriptClass::isA(const ScriptClass *expected) const {
    const ScriptClass *cls = this;
    for (int depth = 0; cls && depth < 64; ++depth) {
        if (cls == expected) return true;
        cls = cls->_parent;
    }
    return false;
}

void ScriptClass::rememberCtorFunction(Object *ctor) {
    _ctorLookedUp = true;
    if (ctor) {
        ctor->incRef();
        ctor->addRoot();
    }
    _ctor = ctor;
}

const std::vector<ScriptClass *> &ScriptClass::allClasses() { return classList(); }

void ScriptClass::cleanup() {
    dictionaryNamespaces().clear();
    for (ScriptClass *cls : classList()) {
        if (cls->_nameSpace) cls->_nameSpace->decRef();
        if (cls->_proto) cls->_proto->decRef();
        cls->_nameSpace = cls->_proto = nullptr;
        cls->_parent = nullptr;
        cls->_lazy = false;
        cls->_pending.clear();
        cls->_installedHooks.clear();
        if (cls->_ctorLookedUp) {
            if (cls->_ctor) {
                cls->_ctor->removeRoot();
                cls->_ctor->decRef();
            }
            cls->_ctor = nullptr;
            cls->_ctorLookedUp = false;
        }
        cls->_staticObjects.clear();
        if (Object::isolateUsable() && cls->_generation == Object::currentGeneration()) cls->_template.Reset();
    }
    if (ScriptEngine *engine = ScriptEngine::instance()) {
        engine->queueAfterCleanupHook([] {
            // Nothing may find a class of the old machine, whichever units registered it.
            ClassRegistry::clear();
            for (ScriptClass *cls : classList()) delete cls;
            classList().clear();
        });
    }
}

// ---- wrappers -----------------------------------------------------------------------------------------------

namespace internal {

bool hasOneInternalFieldSlow(v8::Local<v8::Object> object) {
    if (object->InternalFieldCount() != 1) return false;
    using I = v8::internal::Internals;
    const v8::internal::Address raw = *reinterpret_cast<const v8::internal::Address *>(*object);
    if (v8::internal::CanHaveInternalField(I::GetInstanceType(raw))) {
        const v8::internal::Address map = mapOf(object);
        LinkedMapCache::maps[LinkedMapCache::slotOf(map)] = map;
    }
    return true;
}

namespace {
// Maps already seen to give objects without the single internal field (the plain objects and arrays scripts pass
// as arguments): V8 is not asked for their field count again. Emptied with the receiver maps.
v8::internal::Address g_unlinkedMaps[LinkedMapCache::kSize] = {};
} // namespace

void forgetUnlinkedMaps() {
    for (v8::internal::Address &m : g_unlinkedMaps) m = 0;
}

Object *linkedObjectSlow(v8::Local<v8::Object> object) {
    const v8::internal::Address map = mapOf(object);
    v8::internal::Address &unlinked = g_unlinkedMaps[LinkedMapCache::slotOf(map)];
    if (unlinked == map) return nullptr;
    if (!hasOneInternalFieldSlow(object)) {
        unlinked = map;
        return nullptr;
    }
    void *linked = object->GetAlignedPointerFromInternalField(0);
    if ((reinterpret_cast<uintptr_t>(linked) & 1U) != 0) return nullptr;
    return static_cast<Object *>(linked);
}

// A pooled slot may still hold a number of an earlier call, and jsToSeValue leaves a symbol's value as it was: a
// symbol reads as undefined, as in a fresh slot.
void collectArgumentSlow(v8::Isolate *isolate, v8::Local<v8::Value> arg, Value &slot) {
    if (arg->IsSymbol()) {
        slot.assignUndefined();
        return;
    }
    jsToSeValue(isolate, arg, &slot);
}

void collectHeapArgument(const CallbackInfo &info, int i, Value &slot) {
    collectArgument(info.GetIsolate(), info[i], slot);
}

} // namespace internal

const ValueArray *CallState::collectOutOfLine(const ScriptCall *call) {
    return call ? &collectInLine(*call) : &EmptyValueArray;
}

double CallArgument::numberOf(const CallbackInfo &call, size_t index) {
    double d = 0;
    if (internal::numberArgument(call, static_cast<int>(index), &d)) return d;
    Value converted;
    internal::collectArgument(call.GetIsolate(), call[static_cast<int>(index)], converted);
    return converted.asDouble();
}

std::vector<void *> internal::CallbackDataTable::entries{nullptr};

v8::Local<v8::Value> internal::callbackDataValue(v8::Isolate *isolate, const void *data) {
    static std::unordered_map<const void *, int32_t> indices;
    auto [it, added] = indices.emplace(data, 0);
    if (added) {
        it->second = static_cast<int32_t>(CallbackDataTable::entries.size());
        CallbackDataTable::entries.push_back(const_cast<void *>(data));
    }
    return v8::Integer::New(isolate, it->second);
}

void *callbackData(const CallbackInfo &info) { return internal::callbackDataOf(info); }

bool internal::isForeignClass(const ScriptClass *cls, const ScriptClass *expected, bool *foreign) {
    if (expected && cls && cls->isA(expected)) return false;
    if (foreign) *foreign = true;
    return true;
}

void callNativeFunction(const CallbackInfo &info, NativeFunction fn, const char *name, void *data) {
    callNativeFunctionWith(info, fn, name, data);
}

void callNativeGetter(const CallbackInfo &info, NativeFunction fn, const char *name, void *data) {
    callNativeGetterWith(info, fn, name, data);
}

void callNativeSetter(const CallbackInfo &info, NativeFunction fn, const char *name, void *data) {
    callNativeSetterWith(info, fn, name, data);
}

namespace {

// The failure lines name the binding's own source; the script line that made the call comes from the stack. A
// loop that repeats a bad call names its line once: the sites already named are remembered for the process.
void reportScriptCallSite() {
    v8::Isolate *isolate = Object::isolate();
    if (!isolate || !isolate->InContext()) return;
    v8::HandleScope scope(isolate);
    v8::Local<v8::StackTrace> trace = v8::StackTrace::CurrentStackTrace(isolate, 1, v8::StackTrace::kOverview);
    if (trace.IsEmpty() || trace->GetFrameCount() < 1) return;
    v8::Local<v8::StackFrame> frame = trace->GetFrame(isolate, 0);
    std::string site;
    if (v8::Local<v8::String> name = frame->GetScriptName(); !name.IsEmpty()) {
        v8::String::Utf8Value text(isolate, name);
        if (*text) site = *text;
    }
    if (site.empty()) site = "(no filename)";
    site += ':' + std::to_string(frame->GetLineNumber()) + ':' + std::to_string(frame->GetColumn());
    static std::unordered_set<std::string> named;
    if (!named.insert(site).second) return;
    QZ_LOGE("    at %s", site.c_str());
}

} // namespace

void reportInvokeFailure(const char *name) {
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "[ERROR] Failed to invoke %s\n", name);
    reportScriptCallSite();
}

void callNativeConstructor(const v8::FunctionCallbackInfo<v8::Value> &info, NativeFunction fn,
                           Object::FinalizeCallback finalizer, ScriptClass *cls, const char *name, void *data) {
    // V8's own handle scope around the callback holds the handles made here.
    ArgumentVectorPool::Lease lease(static_cast<uint32_t>(info.Length()));
    internal::collectArguments(info, lease.vector());
    v8::Local<v8::Object> self = info.This();
    // A fresh instance links nothing yet. A receiver that already links an object (the constructor called without
    // `new` on an instance) is left as it is: linking it again would orphan its native object.
    if (internal::linkedObjectOf(self)) {
        QZ_LOGE("%s: the object is already constructed", name);
        reportInvokeFailure(name);
        return;
    }
    // A receiver without the one internal field (a plain object, a namespace, the global object: the constructor
    // called without `new`) cannot link a native object: one made for it could never be reached from script, and
    // the tear-down visit, which finds native objects through that field, would never release it.
    if (!internal::hasOneInternalField(self)) {
        QZ_LOGE("%s: the receiver cannot hold a native object", name);
        reportInvokeFailure(name);
        return;
    }
    Object *object = Object::wrapHandle(cls, self); // its reference belongs to the script side
    object->setFinalizeCallback(finalizer);
    {
        CallState state(object, &lease.vector(), data);
        if (!fn(state)) reportInvokeFailure(name);
    }
    if (cls) {
        if (!cls->ctorLookedUp()) {
            Value hook;
            object->readProperty("_ctor", &hook, true);
            cls->rememberCtorFunction(hook.isObject() ? hook.asObject() : nullptr);
        }
        if (Object *hook = cls->ctorFunction()) hook->invoke(object, lease.vector(), nullptr);
    }
    info.GetReturnValue().Set(self);
}

void callNativeFinalizer(Object *object, NativeFunction fn, const char *name, void *data) {
    ScriptEngine *engine = ScriptEngine::instance();
    if (engine) engine->setInGarbageCollection(true);
    {
        CallState state(object, nullptr, data);
        if (!fn(state)) reportInvokeFailure(name);
    }
    if (engine) engine->setInGarbageCollection(false);
}

namespace {
// The member a generic callback serves, read in line (a call of boundMemberOf, which other units may replace, is not
// inlined).
[[gnu::always_inline]] inline const BoundMember *servedMember(const CallbackInfo &info) {
    return static_cast<const BoundMember *>(internal::callbackDataOf(info));
}
} // namespace

const BoundMember *boundMemberOf(const v8::FunctionCallbackInfo<v8::Value> &info) { return servedMember(info); }

void boundFunctionCallback(const v8::FunctionCallbackInfo<v8::Value> &info) {
    const BoundMember *m = servedMember(info);
    callNativeFunctionWith(info, m->native, m->name, const_cast<BoundMember *>(m));
}

void boundGetterCallback(const v8::FunctionCallbackInfo<v8::Value> &info) {
    const BoundMember *m = servedMember(info);
    callNativeGetterWith(info, m->native, m->name, const_cast<BoundMember *>(m));
}

void boundSetterCallback(const v8::FunctionCallbackInfo<v8::Value> &info) {
    const BoundMember *m = servedMember(info);
    callNativeSetterWith(info, m->native, m->name, const_cast<BoundMember *>(m));
}

void boundConstructorCallback(const v8::FunctionCallbackInfo<v8::Value> &info) {
    auto *c = static_cast<BoundConstructor *>(internal::callbackDataOf(info));
    callNativeConstructor(info, c->member.native, c->finalizer, c->cls, c->member.name, c);
}

// ---- failure reports -------------------------------------------------------------------------------------

void reportArgumentCount(const char *unit, int line, size_t given, size_t expected) {
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR,
                         " (%s, %d): wrong number of arguments: %d, was expecting %d", unit, line,
                         static_cast<int>(given), static_cast<int>(expected));
}

void reportArgumentCount(const char *unit, int line, size_t given) {
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR, " (%s, %d): wrong number of arguments: %d", unit,
                         line, static_cast<int>(given));
}

void reportTagged(const char *unit, int line, const char *message) {
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_SE_ERROR, " (%s, %d): %s", unit, line, message);
}

void reportAtSource(const char *unit, int line, const char *function, const char *reason) {
    QZ_LOGE("jsb: ERROR: File %s: Line: %d, Function: %s\n", unit, line, function);
    QZ_LOGE("%s", reason);
}

} // namespace se
