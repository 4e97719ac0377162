#pragma once

#include <algorithm>
#include <cstddef>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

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
    static ScriptClass *find(std::type_index type) {
        auto &t = table();
        auto it = t.find(type);
        return it == t.end() ? nullptr : it->second;
    }
    static void enter(std::type_index type, ScriptClass *cls) { table()[type] = cls; }
    [[gnu::noinline]] static ScriptClass *findInfo(const std::type_info &info) { return find(std::type_index(info)); }
    static void clear() {
        table().clear();
        for (ScriptClass **slot : slots()) *slot = nullptr;
    }
    static size_t size() { return table().size(); }

private:
    // Made once, not once per type: registration code stays small however many classes a unit registers.
    // A type registered again keeps its first class: a later registration cannot take over the objects of a type
    // that scripts may already have met as that class.
    [[gnu::noinline]] static void set(std::type_index type, ScriptClass **slot, ScriptClass *cls) {
        const ScriptClass *kept = table().emplace(type, cls).first->second;
        if (!*slot) remember(slot);
        *slot = const_cast<ScriptClass *>(kept);
    }
    template <typename T>
    struct Slot {
        static inline ScriptClass *cls = nullptr;
    };
    static void remember(ScriptClass **slot) {
        auto &list = slots();
        if (std::find(list.begin(), list.end(), slot) == list.end()) list.push_back(slot);
    }
    static std::unordered_map<std::type_index, ScriptClass *> &table() {
        static std::unordered_map<std::type_index, ScriptClass *> instance;
        return instance;
    }
    static std::vector<ScriptClass **> &slots() {
        static std::vector<ScriptClass **> instance;
        return instance;
    }
};

} // namespace se
