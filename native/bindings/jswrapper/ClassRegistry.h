#pragma once

#include <cstddef>
#include <typeindex>
#include <typeinfo>

namespace se {

class ScriptClass;

// From a native type to the script class that exposes it. Filled by the registration functions at every boot and
// emptied after the script engine's tear-down. Each registered type also keeps its class in a slot of its own,
// so that the class test of every bound call reads one pointer instead of searching the table.
class ClassRegistry {
public:
    template <typename T>
    static void set(ScriptClass *cls) {
        set(std::type_index(typeid(T)), &Slot<T>::cls, cls);
    }
    // A native type as data: its slot and its lookup, so that code made for no particular type (the binding kit's
    // bodies, shared by the members of many classes) asks for the class of the type a member belongs to.
    struct Type {
        ScriptClass *const *slot;
        const std::type_info *info;
    };
    template <typename T>
    static constexpr Type typeOf() {
        return Type{&Slot<T>::cls, &typeid(T)};
    }
    // The type's class: its own registration, else what the class lookup entered for it; null when none.
    [[gnu::always_inline]] static ScriptClass *get(const Type &type) {
        if (ScriptClass *cls = *type.slot) [[likely]] return cls;
        return findInfo(*type.info);
    }
    // T's class, as get(typeOf<T>()).
    template <typename T>
    [[gnu::always_inline]] static ScriptClass *get() {
        if (ScriptClass *cls = Slot<T>::cls) [[likely]] return cls;
        return findInfo(typeid(T));
    }
    // By run-time type identity: the class lookup enters derived native types under the class of their base.
    static ScriptClass *find(std::type_index type);
    static void enter(std::type_index type, ScriptClass *cls);
    static ScriptClass *findInfo(const std::type_info &info);
    static void clear();
    static size_t size();

private:
    // Compiled once, in ClassRegistry.cpp, not in every unit that registers a class. A type registered again keeps
    // its first class: a later registration cannot take over the objects of a type that scripts may already have
    // met as that class.
    static void set(std::type_index type, ScriptClass **slot, ScriptClass *cls);
    template <typename T>
    struct Slot {
        static inline ScriptClass *cls = nullptr;
    };
};

} // namespace se
