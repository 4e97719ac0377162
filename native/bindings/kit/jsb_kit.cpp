#include "bindings/kit/jsb_kit_units.h"
#include "bindings/kit/jsb_kit_views.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace jsb::kit {

// ---- the callbacks of rows whose body is only known at run time (hand-written bodies, dispatchers) -----------

namespace {

// The body reports its own failures; the invoke line carries the row's bound name, composed only then.
template <Half H>
auto rowBodyRunner(const Row *row) {
    return [row](se::CallState &s) {
        const bool done = H == Half::Setter ? row->setBody(s, *row) : row->body(s, *row);
        if (!done) reportInvokeFailure(*row, H);
        return true;
    };
}

} // namespace

void bodyMethodCallback(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    se::callNativeFunctionWith(info, rowBodyRunner<Half::Main>(row), nullptr, const_cast<Row *>(row));
}

void bodyGetterCallback(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    se::callNativeGetterWith(info, rowBodyRunner<Half::Main>(row), nullptr, const_cast<Row *>(row));
}

void bodySetterCallback(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    se::callNativeSetterWith(info, rowBodyRunner<Half::Setter>(row), nullptr, const_cast<Row *>(row));
}

namespace {

bool alwaysTrue(se::CallState &) { return true; }

// One finalizer for every class of every unit: releasing the native object is the private object's work.
void finalizeAny(se::Object *object) {
    if (object) se::callNativeFinalizer(object, alwaysTrue, "js_delete");
}

// The argument counts a row declares: its own, or those of its forms; none when the row or one of its forms takes
// any count.
std::vector<int> declaredCounts(const Row &row) {
    if (!row.forms) return row.argc >= 0 ? std::vector<int>{row.argc} : std::vector<int>{};
    std::vector<int> counts;
    for (uint16_t f = 0; f < row.formCount; ++f) {
        if (row.forms[f].argc < 0) return {};
        counts.push_back(row.forms[f].argc);
    }
    return counts;
}

// Gives the member the class recorded when the row was added the counts the row declares.
void declareRow(se::ScriptClass *cls, const Row &row) {
    switch (row.kind) {
        case RowKind::Method:
            cls->declareArgumentCounts(row.name, se::MemberKind::Method, declaredCounts(row));
            break;
        case RowKind::Static:
            cls->declareArgumentCounts(row.name, se::MemberKind::StaticMethod, declaredCounts(row));
            break;
        case RowKind::Constructor:
            cls->declareArgumentCounts(cls->name().c_str(), se::MemberKind::Constructor, declaredCounts(row));
            break;
        case RowKind::Accessor:
        case RowKind::Form: break; // accessor halves take what their kind takes; forms belong to their member
    }
}

// The rows of an extension: the class records them as its own now, and they go onto its prototype, with the
// callbacks ScriptClass would give them, once the class is made.
void recordExtensionRows(se::ScriptClass *cls, const ClassDef &def) {
    for (uint16_t m = 0; m < def.rowCount; ++m) {
        const Row &row = def.rows[m];
        switch (row.kind) {
            case RowKind::Method:
                cls->recordMember(
                    {.name = row.name, .kind = se::MemberKind::Method, .argumentCounts = declaredCounts(row)});
                break;
            case RowKind::Accessor:
                cls->recordMember({.name = row.name,
                                   .kind = se::MemberKind::Accessor,
                                   .getter = row.body != nullptr,
                                   .setter = row.setBody != nullptr});
                break;
            default: break; // statics and constructors belong to the class's own unit
        }
    }
}

void attachExtensionRows(se::ScriptClass * /*cls*/, se::Object *proto, const void *data) {
    const ClassDef &def = *static_cast<const ClassDef *>(data);
    for (uint16_t m = 0; m < def.rowCount; ++m) {
        const Row &row = def.rows[m];
        auto *rowData = const_cast<Row *>(&row);
        switch (row.kind) {
            case RowKind::Method:
                proto->attachFunction(row.name, row.callback ? row.callback : bodyMethodCallback, rowData);
                break;
            case RowKind::Accessor:
                proto->attachAccessor(row.name, row.body ? (row.callback ? row.callback : bodyGetterCallback) : nullptr,
                                      row.setBody ? (row.setCallback ? row.setCallback : bodySetterCallback) : nullptr,
                                      rowData);
                break;
            default: break;
        }
    }
}

bool constructorEntry(se::CallState &s) {
    auto *slot = static_cast<se::BoundConstructor *>(s.data());
    const Row &row = *static_cast<const Row *>(slot->member.userData);
    return row.body(s, row);
}

// ---- bound names --------------------------------------------------------------------------------------------

std::vector<const Unit *> &allUnits() {
    static std::vector<const Unit *> units;
    return units;
}

// A member named after a reserved word of the native language ("switch", "register") is bound under a name that
// says so.
bool isNativeKeyword(const std::string &name) {
    static constexpr const char *kWords[] = {"auto",     "break",    "case",     "class",    "const",    "default",
                                             "delete",   "do",       "else",     "enum",     "explicit", "export",
                                             "extern",   "for",      "friend",   "goto",     "if",       "inline",
                                             "namespace", "new",     "operator", "private",  "protected", "public",
                                             "register", "return",   "static",   "struct",   "switch",   "template",
                                             "this",     "throw",    "typedef",  "union",    "using",    "virtual",
                                             "void",     "volatile", "while"};
    for (const char *word : kWords) {
        if (name == word) return true;
    }
    return false;
}

struct Names {
    std::string main;
    std::string setter;
    std::string text; // a constructor's failure text
    const char *unit{"(unknown unit)"};
};

const char *pathOf(const Unit &unit, const ClassDef &cls) { return cls.nativePath ? cls.nativePath : unit.nativePath(); }

// A class's constructor is bound as "js_new_<native path>_<native class>" unless its row names itself.
std::string constructorName(const Unit &unit, const ClassDef &cls) {
    if (cls.ctor && cls.ctor->bound) return cls.ctor->bound;
    return std::string("js_new_") + pathOf(unit, cls) + "_" + cls.native;
}

const Names &namesOf(const Row &row) {
    static std::unordered_map<const Row *, Names> cache;
    if (auto it = cache.find(&row); it != cache.end()) return it->second;
    Names names;
    names.main = "(unbound member)";
    for (const Unit *unit : allUnits()) {
        const ClassDef *cls = nullptr;
        const Row *owner = nullptr;
        if (!unit->locate(&row, &cls, &owner)) continue;
        names.unit = unit->path();
        const std::string path = pathOf(*unit, *cls);
        if (owner) {
            const bool staticAmongMethods = row.staticForm && owner->kind == RowKind::Method;
            names.main = namesOf(*owner).main + (staticAmongMethods ? "_static" : "") + "__SWIG_" +
                         std::to_string(row.number);
        } else if (row.kind == RowKind::Constructor) {
            names.main = constructorName(*unit, *cls);
        } else {
            std::string script = cls->script;
            if (cls->outer >= 0) {
                script = std::string(unit->classAt(static_cast<size_t>(cls->outer)).script) + "_" + script;
            }
            const std::string member = row.name ? row.name : "";
            const std::string base =
                "js_" + path + "_" + script + "_" + (isNativeKeyword(member) ? "cpp_keyword_" : "") + member;
            switch (row.kind) {
                case RowKind::Static: names.main = base + "_static"; break;
                case RowKind::Accessor:
                    names.main = base + "_get";
                    names.setter = base + "_set";
                    break;
                default: names.main = base; break;
            }
        }
        if (row.bound) names.main = row.bound;
        if (row.boundSet) names.setter = row.boundSet;
        if (row.kind == RowKind::Constructor) names.text = std::string("Illegal arguments for construction of ") + cls->script;
        break;
    }
    return cache.emplace(&row, std::move(names)).first->second;
}

} // namespace

const char *boundName(const Row &row, Half half) {
    const Names &names = namesOf(row);
    return half == Half::Setter ? names.setter.c_str() : names.main.c_str();
}

const char *unitPathOf(const Row &row) { return namesOf(row).unit; }

void reportArguments(const Row &row, Half half) {
    se::reportAtSource(unitPathOf(row), row.line, boundName(row, half), "Error processing arguments");
}

bool countMismatch(const se::CallState &s, const Row &row, size_t expected) {
    se::reportArgumentCount(unitPathOf(row), row.line, s.argc(), expected);
    return false;
}

void reportInvokeFailure(const Row &row, Half half) { se::reportInvokeFailure(boundName(row, half)); }

bool endsTheCall(const se::CallbackInfo &info, const Row &ran) {
    const Row *bound = rowOf(info);
    if (bound == &ran) return true;
    for (const Row *f = &ran + 1; f < bound->forms + bound->formCount; ++f) {
        if (f->argc == ran.argc || f->argc < 0) return false;
    }
    return true;
}

void reportFastCallFailed(const se::CallbackInfo &info, const Row &ran) {
    reportArguments(ran);
    const Row *bound = rowOf(info);
    if (bound != &ran) {
        // A form of an overload: the overload's lines follow, as when no form of the count converts.
        const auto given = static_cast<size_t>(se::fast::argumentCount(info));
        se::reportArgumentCount(unitPathOf(*bound), bound->line, given);
    }
    reportInvokeFailure(*bound);
}

void reportRaised(const Row &row, const char *what) {
    se::reportAtSource(unitPathOf(row), row.line, boundName(row), what);
}

// ---- classes -------------------------------------------------------------------------------------------------

se::Object *findWrapper(void *native, se::ScriptClass *cls) {
    if (!se::NativePtrToSeObjectMap::isValid()) return nullptr;
    se::Object *found = nullptr;
    auto range = se::NativePtrToSeObjectMap::findAll(native);
    for (auto it = range.first; it != range.second; ++it) {
        // A collected script object stays in the map until its finalizer runs, which the collector may put off:
        // it wraps nothing script can still reach, so it is never handed out again.
        if (it->second->isEmpty()) continue;
        if (!cls || it->second->scriptClass() == cls) found = it->second;
    }
    return found;
}

bool scriptMemoryOf(const se::Value &v, RawBytes &bytes, se::Object *&holder) {
    holder = nullptr;
    if (!v.isObject() || !Conv<RawBytes>::from(v, bytes)) return false;
    holder = v.asObject();
    return true;
}

bool readObjectPointer(const se::Value &v, ObjectPointer &out, const NativeType &type) {
    out.pointer = nullptr;
    if (v.isNullOrUndefined()) return true;
    if (!v.isObject()) return false;
    bool foreign = false;
    out.pointer = se::nativeOf(v.asObject(), type, &foreign);
    return !foreign;
}

void attachShared(se::CallState &s, std::shared_ptr<const void> shared, const std::type_info &type) {
    s.thisObject()->attachPrivateObject(new se::SharedPtrPrivateObject(std::move(shared), type, false));
}

bool wrapNative(void *native, se::ScriptClass *cls, Hold hold, bool *reused, se::Value &out, const WrapType &type,
                bool ctorHook) {
    const bool owned = hold == Hold::RawOwned;
    if (se::Object *found = findWrapper(native, cls)) {
        out.assignObject(found);
        if (reused) *reused = true;
        if (owned) type.destroy(native); // the caller's copy is not needed
        return true;
    }
    se::Object *object = cls ? se::Object::newInstanceOfClass(cls) : nullptr;
    if (!object) {
        if (owned) type.destroy(native);
        out.assignNull();
        return false;
    }
    out.assignObject(object, true); // rooted until the script holds it
    if (const char *reason = cls->retiredReason()) [[unlikely]] {
        if (owned) type.destroy(native);
        object->attachPrivateObject(nullptr); // links the script object to its handle, with no native object
        object->retire(reason);
        return true;
    }
    if (type.attach) {
        type.attach(object, native);
    } else {
        auto *priv = new se::RawRefPrivateObject(native, *type.info, type.destroy);
        if (owned) priv->grantCollectorOwnership();
        object->attachPrivateObject(priv);
    }
    if (ctorHook) runCtorHook(cls, object);
    return true;
}

bool handOver(void *native) {
    if (!native || !se::NativePtrToSeObjectMap::isValid()) return false;
    bool owned = false;
    auto range = se::NativePtrToSeObjectMap::findAll(native);
    for (auto it = range.first; it != range.second; ++it) {
        auto *raw = dynamic_cast<se::RawRefPrivateObject *>(it->second->privateObject());
        if (raw && raw->deletesOnCollect()) {
            raw->revokeCollectorOwnership();
            owned = true;
        }
    }
    return owned;
}

bool ownedByScript(void *native) {
    if (!native || !se::NativePtrToSeObjectMap::isValid()) return false;
    auto range = se::NativePtrToSeObjectMap::findAll(native);
    for (auto it = range.first; it != range.second; ++it) {
        auto *raw = dynamic_cast<se::RawRefPrivateObject *>(it->second->privateObject());
        if (raw && raw->deletesOnCollect()) return true;
    }
    return false;
}

void detachViews(void *native) {
    if (!native || !se::NativePtrToSeObjectMap::isValid()) return;
    std::vector<se::Object *> wrappers;
    auto range = se::NativePtrToSeObjectMap::findAll(native);
    for (auto it = range.first; it != range.second; ++it) wrappers.push_back(it->second);
    se::NativePtrToSeObjectMap::erase(native);
    for (se::Object *object : wrappers) {
        se::PrivateObjectBase *priv = object->privateObject();
        object->attachPrivateObject(nullptr);
        delete priv; // a view owns nothing: only the private object goes
    }
}

size_t retireWrappers(bool (*match)(const se::ScriptClass *), const char *reason) {
    for (se::ScriptClass *cls : se::ScriptClass::allClasses()) {
        if (match(cls)) cls->retire(reason);
    }
    if (!se::NativePtrToSeObjectMap::isValid()) return 0;
    // The wrappers of the classes first, then the views tied to a retired object, until no more are found (a view
    // of a view).
    std::unordered_set<se::Object *> retired;
    std::vector<std::pair<se::Object *, se::Object *>> views; // a view and its owner
    for (const auto &entry : *se::NativePtrToSeObjectMap::instance()) {
        se::Object *object = entry.second;
        if (object->scriptClass() && match(object->scriptClass())) {
            retired.insert(object);
        } else if (se::Object *owner = object->tiedOwner()) {
            views.emplace_back(object, owner);
        }
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (auto &[view, owner] : views) {
            if (view && retired.count(owner)) {
                retired.insert(view);
                view = nullptr;
                grew = true;
            }
        }
    }
    for (se::Object *object : retired) object->retire(reason);
    return retired.size();
}

bool reportRetired(const se::CallState &s, const Row &row, Half half) {
    const se::Object *self = s.thisObject();
    const char *reason = self ? self->retiredReason() : nullptr;
    if (!reason) return false;
    se::reportAtSource(unitPathOf(row), row.line, boundName(row, half), reason);
    return true;
}

void *nativeThisOf(const se::CallState &s, const Row &r, Half half, const NativeType &type, bool *ok) {
    bool foreign = false;
    void *self = se::nativeOf(s.thisObject(), type, &foreign);
    *ok = !foreign;
    if (foreign) {
        reportArguments(r, half);
    } else if (!self) [[unlikely]] {
        *ok = !reportRetired(s, r, half);
    }
    return self;
}

void runCtorHook(se::ScriptClass *cls, se::Object *object) {
    if (!cls) return;
    if (!cls->ctorLookedUp()) {
        se::Value hook;
        object->readProperty("_ctor", &hook, true);
        cls->rememberCtorFunction(hook.isObject() && hook.asObject()->isCallable() ? hook.asObject() : nullptr);
    }
    if (se::Object *hook = cls->ctorFunction()) hook->invoke(object, se::EmptyValueArray, nullptr);
}

// ---- overloads and constructors -------------------------------------------------------------------------------

namespace {
// The forms of `r` taking the call's count, in order; true on the first success.
bool tryForms(se::CallState &s, const Row &r) {
    const int argc = static_cast<int>(s.argc());
    for (uint16_t i = 0; i < r.formCount; ++i) {
        const Row &f = r.forms[i];
        if (f.argc != argc && f.argc >= 0) continue;
        if (f.body(s, f)) return true;
    }
    return false;
}
} // namespace

void overloadsCallback(const se::CallbackInfo &info) {
    const Row *row = rowOf(info);
    const int argc = se::fast::argumentCount(info);
    for (uint16_t i = 0; i < row->formCount; ++i) {
        const Row &f = row->forms[i];
        if (f.argc != argc && f.argc >= 0) continue;
        // Only the first form of the count may go first: a later one must not run before an earlier one failed.
        if (f.argc == argc && f.fastForm != nullptr && f.fastForm(info, &f)) return;
        break;
    }
    bodyMethodCallback(info);
}

bool overloadBody(se::CallState &s, const Row &r) {
    if (reportRetired(s, r)) return false; // no form may run: one line, not one per form
    if (tryForms(s, r)) return true;
    se::reportArgumentCount(unitPathOf(r), r.line, s.argc());
    return false;
}

bool constructorBody(se::CallState &s, const Row &r) {
    if (tryForms(s, r)) return true;
    se::reportTagged(unitPathOf(r), r.line, namesOf(r).text.c_str());
    return false;
}

// ---- units ----------------------------------------------------------------------------------------------------

struct Unit::Stored {
    se::ScriptClass *cls{nullptr};
    se::BoundConstructor ctor;
    std::string ctorName;
};

bool Unit::registerAll(se::Object *global) {
    if (!_stored) {
        _stored = new Stored[_count];
        allUnits().push_back(this);
    }
    se::Value nsValue;
    se::Object *ns = nullptr;
    if (global->readProperty(_nameSpace, &nsValue) && nsValue.isObject()) {
        ns = nsValue.asObject();
        se::takeReference(ns);
    } else {
        ns = se::Object::newPlainObject();
        global->writeProperty(_nameSpace, se::Value(ns));
    }
    for (size_t i = 0; i < _count; ++i) {
        const ClassDef &def = _classes[i];
        Stored &stored = _stored[i];
        stored.cls = nullptr;
        if (def.existing) {
            stored.cls = def.existing();
            if (stored.cls && (stored.cls->isInstalled() || stored.cls->installsLazily())) {
                recordExtensionRows(stored.cls, def);
                stored.cls->whenInstalled(attachExtensionRows, &def);
            }
            continue;
        }
        se::ScriptClass *parent = nullptr;
        if (def.parent >= 0) {
            parent = _stored[static_cast<size_t>(def.parent)].cls;
        } else if (def.externalParent) {
            parent = def.externalParent();
        }
        if (def.ctor) {
            // Composed from the table at hand: boundName would search every unit's rows for this one.
            stored.ctorName = constructorName(*this, def);
            stored.ctor = se::BoundConstructor{};
            stored.ctor.member.name = stored.ctorName.c_str();
            stored.ctor.member.unit = _path;
            stored.ctor.member.line = def.ctor->line;
            stored.ctor.member.native = constructorEntry;
            stored.ctor.member.userData = const_cast<Row *>(def.ctor);
            stored.ctor.finalizer = finalizeAny;
        }
        se::NativeCallback ctor = def.ctor ? se::boundConstructorCallback : nullptr;
        void *ctorData = def.ctor ? &stored.ctor : nullptr;
        se::ScriptClass *cls =
            def.outer >= 0
                ? se::ScriptClass::defineNested({_classes[static_cast<size_t>(def.outer)].script, def.script}, ns,
                                                parent, ctor, ctorData)
            : def.nestedIn ? se::ScriptClass::defineNested({def.nestedIn, def.script}, ns, parent, ctor, ctorData)
                           : se::ScriptClass::define(def.script, ns, parent, ctor, ctorData);
        if (!cls) continue;
        stored.ctor.cls = cls;
        if (def.ctor) declareRow(cls, *def.ctor);
        cls->addStaticValue("__isJSB", se::Value(true), 7);
        for (uint16_t m = 0; m < def.rowCount; ++m) {
            const Row &row = def.rows[m];
            auto *data = const_cast<Row *>(&row);
            switch (row.kind) {
                case RowKind::Method:
                    cls->addMethod(row.name, row.callback ? row.callback : bodyMethodCallback, data);
                    break;
                case RowKind::Static:
                    cls->addStaticMethod(row.name, row.callback ? row.callback : bodyMethodCallback, data);
                    break;
                case RowKind::Accessor: {
                    // A setter-only accessor has no getter body: reading it gives undefined.
                    se::NativeCallback get = row.body ? (row.callback ? row.callback : bodyGetterCallback) : nullptr;
                    se::NativeCallback set =
                        row.setBody ? (row.setCallback ? row.setCallback : bodySetterCallback) : nullptr;
                    cls->addAccessor(row.name, get, set, row.body ? data : nullptr, row.setBody ? data : nullptr);
                    break;
                }
                case RowKind::Form:
                case RowKind::Constructor: break; // only reached through their owner
            }
            declareRow(cls, row);
        }
        cls->setFinalizer(finalizeAny);
        // Made when a script first reads it or native code first needs it: a game pays for the classes it uses.
        cls->installLazily();
        if (def.enter) def.enter(cls);
        stored.cls = cls;
    }
    se::dropReference(ns);
    return true;
}

bool Unit::registerForThisBoot(se::Object *global) {
    registerAll(global);
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        // The classes die with the virtual machine: nothing may find them afterwards.
        engine->queueAfterCleanupHook([this] { clearStored(); });
    }
    return true;
}

void Unit::clearStored() {
    if (!_stored) return;
    for (size_t i = 0; i < _count; ++i) {
        _stored[i].cls = nullptr;
        _stored[i].ctor.cls = nullptr;
    }
}

size_t Unit::memberCount() const {
    size_t n = 0;
    for (size_t i = 0; i < _count; ++i) n += _classes[i].rowCount;
    return n;
}

se::ScriptClass *Unit::classNamed(const char *script) const {
    for (size_t i = 0; _stored && i < _count; ++i) {
        if (std::strcmp(_classes[i].script, script) == 0) return _stored[i].cls;
    }
    return nullptr;
}

se::Object *Unit::protoNamed(const char *script) const {
    se::ScriptClass *cls = classNamed(script);
    return cls ? cls->prototypeObject() : nullptr;
}

void Unit::whenMade(const char *script, se::ScriptClass::InstalledHook hook, const void *data) const {
    if (se::ScriptClass *cls = classNamed(script)) cls->whenInstalled(hook, data);
}

namespace {
void attachHandMember(se::ScriptClass * /*cls*/, se::Object *proto, const void *data) {
    const HandMember &m = *static_cast<const HandMember *>(data);
    if (!m.onConstructor) {
        if (m.function) proto->attachFunction(m.name, m.function);
        else proto->attachAccessor(m.name, m.getter, m.setter);
        return;
    }
    se::Value ctor;
    if (proto->readProperty("constructor", &ctor) && ctor.isObject()) {
        ctor.asObject()->attachFunction(m.name, m.function);
    }
}
} // namespace

bool attachAll(se::Object *holder, const HandFunction *functions, size_t count) {
    if (!holder) return false;
    bool attached = true;
    for (size_t i = 0; i < count; ++i) {
        const HandFunction &f = functions[i];
        const bool put = f.function ? holder->attachFunction(f.name, f.function, nullptr, f.signature)
                                    : holder->attachAccessor(f.name, f.getter, f.setter, nullptr, f.signature);
        attached = attached && put;
    }
    return attached;
}

void Unit::attachWhenMade(const HandMember *members, size_t count) const {
    for (size_t i = 0; i < count; ++i) {
        const HandMember &m = members[i];
        se::ScriptClass *cls = classNamed(m.cls);
        if (!cls) continue;
        // Recorded now, as the class's own members are, so that the class lists them before it is made.
        if (m.onConstructor) {
            cls->recordMember({.name = m.name, .kind = se::MemberKind::StaticMethod, .declared = m.signature});
        } else if (m.function) {
            cls->recordMember({.name = m.name, .kind = se::MemberKind::Method, .declared = m.signature});
        } else {
            cls->recordMember({.name = m.name,
                               .kind = se::MemberKind::Accessor,
                               .getter = m.getter != nullptr,
                               .setter = m.setter != nullptr,
                               .declared = m.signature});
        }
        cls->whenInstalled(attachHandMember, &m);
    }
}

void Unit::rowsOf(const se::ScriptClass *cls, std::vector<const Row *> &rows) const {
    for (size_t i = 0; _stored && i < _count; ++i) {
        if (_stored[i].cls != cls) continue;
        const ClassDef &def = _classes[i];
        if (def.ctor) rows.push_back(def.ctor);
        for (uint16_t m = 0; m < def.rowCount; ++m) rows.push_back(&def.rows[m]);
    }
}

const std::vector<const Unit *> &registeredUnits() { return allUnits(); }

bool Unit::locate(const Row *row, const ClassDef **cls, const Row **owner) const {
    auto inForms = [row](const Row &holder) {
        return holder.forms && row >= holder.forms && row < holder.forms + holder.formCount;
    };
    for (size_t i = 0; i < _count; ++i) {
        const ClassDef &def = _classes[i];
        *cls = &def;
        *owner = nullptr;
        if (def.ctor) {
            if (row == def.ctor) return true;
            if (inForms(*def.ctor)) {
                *owner = def.ctor;
                return true;
            }
        }
        for (uint16_t m = 0; m < def.rowCount; ++m) {
            const Row &member = def.rows[m];
            if (row == &member) return true;
            if (inForms(member)) {
                *owner = &member;
                return true;
            }
        }
    }
    return false;
}

// ---- records and converters --------------------------------------------------------------------------------

void reportConversion(int line, const char *function, const char *message) {
    se::reportAtSource(kConversionsPath, line, function, message);
}

void reportRejection(const char *recordName) {
    char text[128];
    snprintf(text, sizeof(text), "Convert parameter to %s failed!", recordName);
    reportConversion(__LINE__, "sevalue_to_native", text);
}

void reportPropertyNotSet(const char *property) {
    char text[128];
    snprintf(text, sizeof(text), "Property '%s' is not set", property);
    reportConversion(__LINE__, "set_member_field", text);
}

void reportPropertyFailed(const char *property) {
    char text[128];
    snprintf(text, sizeof(text), "Convert property '%s' failed", property);
    reportConversion(__LINE__, "set_member_field", text);
}

bool readRecordProperty(se::Object *object, const char *name, se::Value &out) {
    // One look-up (no presence test first): a property holding undefined or null reads as absent here anyway.
    // Field names are literals, so their script strings are found by address.
    return se::readPresentProperty(object, name, &out);
}

ScriptCallable::ScriptCallable(se::Object *function, se::Object *self, Keep keep)
    : _function(function, keep != Keep::WithSelf) {
    if (!self || self->isEmpty()) return;
    // Kept in the this-object's set rather than its single tie, so that every callback an object holds stays
    // alive with it, not only the last one set. A replaced function stays kept until the object goes.
    if (keep == Keep::WithSelf) se::Object::keepAlive(self, function);
    _self = self;
    if (!self->scriptClass()) {
        // Plain objects' wrappers belong to whoever made them: keep this one, it keeps nothing native alive.
        se::takeReference(self);
        _selfReferenced = true;
        return;
    }
    // An instance's wrapper lives exactly as long as its script object, which is watched, not kept.
    _selfWatch.watch(self);
}

ScriptCallable::~ScriptCallable() {
    if (_selfReferenced) se::dropReference(_self);
}

se::Object *ScriptCallable::receiver() const {
    if (_selfReferenced) return _self->isEmpty() ? nullptr : _self;
    return _selfWatch.get();
}

bool ScriptCallable::call(const se::ValueArray &args, se::Value *result) const {
    if (!_function.isObject()) return false;
    // A this-object collected since gives the call no receiver rather than a dead one.
    se::Object *self = receiver();
    return callReportingExceptions([&] { return _function.asObject()->invoke(self, args, result); });
}

namespace {

// Script values become engine values at most this many objects and arrays deep: deeper ones, and values that
// hold themselves, are refused before the recursion could run the native stack out.
constexpr size_t kMaxValueDepth = 1000;

// The objects and arrays being converted, outermost first. A value that holds itself meets an object that is
// already on its own path; one reached twice through different parents is only copied twice.
class ValuePath {
public:
    // False, with the conversion message, when the object is on the path already or the path is at its limit.
    bool enter(se::Object *object) {
        if (_entries.size() >= kMaxValueDepth) {
            char text[96];
            snprintf(text, sizeof(text), "value nests deeper than %zu objects and arrays", kMaxValueDepth);
            reportConversion(__LINE__, "sevalue_to_native", text);
            return false;
        }
        const int hash = object->identityHash(); // the conversion may run outside any script call
        for (const Entry &entry : _entries) {
            if (entry.hash == hash && entry.object->isSameScriptObject(object)) {
                reportConversion(__LINE__, "sevalue_to_native", "value holds itself");
                return false;
            }
        }
        _entries.push_back({hash, object});
        return true;
    }
    void leave() { _entries.pop_back(); }

private:
    struct Entry {
        int hash;
        se::Object *object; // held by the value being converted while it is on the path
    };
    std::vector<Entry> _entries;
};

bool valueFrom(const se::Value &v, qz::Value &out, ValuePath &path);

bool mapFrom(const se::Value &v, qz::ValueMap &out, ValuePath &path) {
    out.clear();
    if (v.isNullOrUndefined()) return true;
    if (!v.isObject()) return false;
    se::Object *object = v.asObject();
    if (!path.enter(object)) return false;
    std::vector<std::string> keys;
    object->ownPropertyNames(&keys);
    se::Value item;
    bool ok = true;
    for (const std::string &key : keys) {
        object->readPropertyByText(key, &item);
        qz::Value value;
        if (!valueFrom(item, value, path)) {
            out.clear();
            ok = false;
            break;
        }
        out.emplace(key, std::move(value));
    }
    path.leave();
    return ok;
}

bool valueFrom(const se::Value &v, qz::Value &out, ValuePath &path) {
    switch (v.type()) {
        case se::Value::Type::Undefined:
        case se::Value::Type::Null: out = qz::Value(); return true;
        case se::Value::Type::Boolean: out = qz::Value(v.asBoolean()); return true;
        case se::Value::Type::String: out = qz::Value(v.asString()); return true;
        // A script number is a double, whole or not: what a value written from script holds (a property list
        // writes it as a real) must not depend on whether the number happened to be whole.
        case se::Value::Type::Number: out = qz::Value(v.asDouble()); return true;
        case se::Value::Type::BigInt:
            reportConversion(__LINE__, "sevalue_to_native", "type not supported!");
            return false;
        case se::Value::Type::Object: break;
    }
    se::Object *object = v.asObject();
    if (object->isArray()) {
        uint32_t length = 0;
        if (!readArrayLength(object, &length)) return false;
        if (!path.enter(object)) return false;
        qz::ValueVector list(length);
        se::Value element;
        bool ok = true;
        for (uint32_t i = 0; i < length && ok; ++i) {
            object->elementAt(i, &element);
            ok = valueFrom(element, list[i], path);
        }
        path.leave();
        if (!ok) return false;
        out = qz::Value(std::move(list));
        return true;
    }
    if (object->isTypedArray() || object->isArrayBuffer() || object->isCallable()) return false;
    qz::ValueMap map;
    if (!mapFrom(v, map, path)) return false;
    out = qz::Value(std::move(map));
    return true;
}

} // namespace

bool Conv<qz::Value>::from(const se::Value &v, qz::Value &out) {
    ValuePath path;
    return valueFrom(v, out, path);
}

bool Conv<qz::Value>::to(const qz::Value &value, se::Value &out) {
    using T = qz::Value::Type;
    switch (value.getType()) {
        case T::NONE: out.assignNull(); return true;
        case T::INTEGER: out.assignDouble(value.asInt()); return true;
        case T::UNSIGNED: out.assignDouble(value.asUnsignedInt()); return true;
        case T::FLOAT: out.assignDouble(value.asFloat()); return true;
        case T::DOUBLE: out.assignDouble(value.asDouble()); return true;
        case T::BOOLEAN: out.assignBoolean(value.asBool()); return true;
        case T::STRING: out.assignString(value.asString()); return true;
        case T::VECTOR: {
            // An element without script form ends the conversion, as for the maps.
            const qz::ValueVector &list = value.asValueVector();
            se::Object *array = se::Object::newArray(static_cast<uint32_t>(list.size()));
            if (!array) return false;
            se::Value keep(array, true); // rooted while it is filled: converting an element may collect
            se::dropReference(array);
            se::Value element;
            for (size_t i = 0; i < list.size(); ++i) {
                if (!to(list[i], element)) {
                    out.assignUndefined();
                    return false;
                }
                array->setElementAt(static_cast<uint32_t>(i), element);
            }
            out.assignObject(array);
            return true;
        }
        case T::MAP: return Conv<qz::ValueMap>::to(value.asValueMap(), out);
        case T::INT_KEY_MAP: {
            se::Object *object = se::Object::newPlainObject();
            if (!object) return false;
            se::Value keep(object, true); // rooted while it is filled: converting an entry may collect
            se::dropReference(object);
            se::Value element;
            for (const auto &[key, item] : value.asIntKeyMap()) {
                if (!to(item, element)) {
                    out.assignUndefined();
                    return false;
                }
                object->writeProperty(std::to_string(key).c_str(), element);
            }
            out.assignObject(object);
            return true;
        }
        case T::BYTE: break;
    }
    // A byte has no script form of its own: the value is left as it was.
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "Could not the way to convert qz::Value::Type (%d) type!",
                         static_cast<int>(value.getType()));
    return false;
}

bool Conv<qz::ValueMap>::from(const se::Value &v, qz::ValueMap &out) {
    ValuePath path;
    return mapFrom(v, out, path);
}

bool Conv<qz::ValueMap>::to(const qz::ValueMap &value, se::Value &out) {
    se::Object *object = se::Object::newPlainObject();
    if (!object) return false;
    se::Value keep(object, true); // rooted while it is filled: converting an entry may collect
    se::dropReference(object);
    se::Value item;
    bool ok = true;
    for (const auto &[key, entry] : value) {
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
    return ok;
}

bool Conv<qz::Data>::from(const se::Value &v, qz::Data &out) {
    uint8_t *bytes = nullptr;
    size_t length = 0;
    if (v.isObject() && (v.asObject()->typedArrayData(&bytes, &length) || v.asObject()->arrayBufferData(&bytes, &length))) {
        if (length > UINT32_MAX) length = UINT32_MAX;
        out.copy(bytes, static_cast<uint32_t>(length));
        return true;
    }
    reportConversion(__LINE__, "sevalue_to_native", "Convert parameter to Data failed!");
    return false;
}

bool Conv<qz::Data>::to(const qz::Data &value, se::Value &out) {
    se::Object *buffer = se::Object::newArrayBuffer(value.getBytes(), value.isNull() ? 0 : value.getSize());
    if (!buffer) return false;
    out.assignObject(buffer);
    se::dropReference(buffer);
    return true;
}

bool Conv<RawBytes>::from(const se::Value &v, RawBytes &out) {
    out = {};
    if (!v.isObject()) return false;
    se::Object *object = v.asObject();
    if (object->arrayBufferData(&out.data, &out.length)) return true;
    if (object->typedArrayData(&out.data, &out.length)) return true;
    if (auto *holder = se::nativeOf<qz::JSBNativeDataHolder>(object)) {
        out.data = holder->getData();
        out.length = holder->getData() ? holder->getLength() : 0;
        return true;
    }
    return false;
}

void ScriptForm::text(const char *words) { text(std::string(words)); }

bool readRecordFields(se::Object *object, void *record, const RecordField *fields, size_t count, Absent absent,
                      const char *name) {
    bool ok = true;
    bool missing = false;
    for (size_t i = 0; i < count; ++i) {
        const RecordField &f = fields[i];
        se::Value v;
        if (!readRecordProperty(object, f.name, v)) {
            if (absent != Absent::Keep) reportPropertyNotSet(f.name);
            missing = true;
            continue;
        }
        if (!f.read(v, record)) {
            if (absent == Absent::Report) {
                reportPropertyFailed(f.name);
            } else {
                ok = false;
            }
        }
    }
    if (missing && absent == Absent::Fail) {
        if (name) reportRejection(name);
        return false;
    }
    return ok;
}

bool writeRecordFields(se::Object *object, const void *record, const RecordField *fields, size_t count) {
    bool ok = true;
    se::Value item;
    for (size_t i = 0; i < count; ++i) {
        if (!fields[i].write(record, item)) {
            ok = false;
            continue;
        }
        object->writeProperty(fields[i].name, item);
    }
    return ok;
}

void recordFieldForms(ScriptForm &f, const RecordField *fields, size_t count) {
    for (size_t i = 0; i < count; ++i) f.field(fields[i].name, fields[i].form);
}

// ---- byte and word lists ----------------------------------------------------------------------------------------

bool Conv<std::vector<unsigned char>>::from(const se::Value &v, std::vector<unsigned char> &out) {
    out.clear();
    if (v.isNullOrUndefined()) return true;
    if (v.isObject()) {
        se::Object *object = v.asObject();
        uint8_t *bytes = nullptr;
        size_t length = 0;
        if (object->typedArrayData(&bytes, &length) || object->arrayBufferData(&bytes, &length)) {
            out.assign(bytes, bytes + length);
            return true;
        }
        uint32_t count = 0;
        if (readArrayLength(object, &count)) {
            out.resize(count);
            se::Value element;
            for (size_t i = 0; i < out.size(); ++i) {
                object->elementAt(static_cast<uint32_t>(i), &element);
                out[i] = static_cast<unsigned char>(wrapToUint32(valueToDouble(element)) & 0xFFU);
            }
            return true;
        }
    }
    qz::Log::writeTagged(qz::LogLevel::LEVEL_ERROR, QZ_TAG_E, "type error, ArrayBuffer/TypedArray/Array expected!");
    return false;
}

bool Conv<std::vector<unsigned char>>::to(const std::vector<unsigned char> &value, se::Value &out) {
    se::Object *array = se::Object::createTypedArray(se::Object::TypedArrayType::UINT8, value.data(), value.size());
    if (!array) return false;
    out.assignObject(array);
    se::dropReference(array);
    return true;
}

void Conv<Words>::script(ScriptForm &f) {
    scriptFormOf<std::vector<uint32_t>>(f);
    if (!f.isResult()) f.text(", or a typed array (its bytes as consecutive 32-bit values)");
}
bool Conv<Words>::from(const se::Value &v, std::vector<uint32_t> &out) { return listFromBytes(v, out); }
bool Conv<Words>::to(const std::vector<uint32_t> &value, se::Value &out) {
    return Conv<std::vector<uint32_t>>::to(value, out);
}

} // namespace jsb::kit
