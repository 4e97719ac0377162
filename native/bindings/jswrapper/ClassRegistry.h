#pragma once

#include <cstddef>
#include <typeindex>
#include <unordered_map>

namespace se {

class ScriptClass;

// From a native type to the script class that exposes it. Filled by the registration functions at every boot and
// emptied after the script engine's tear-down.
class ClassRegistry {
public:
    template <typename T>
    static void set(ScriptClass *cls) { table()[std::type_index(typeid(T))] = cls; }
    template <typename T>
    static ScriptClass *get() {
        auto &t = table();
        auto it = t.find(std::type_index(typeid(T)));
        return it == t.end() ? nullptr : it->second;
    }
    // By run-time type identity: the class lookup enters derived native types under the class of their base.
    static ScriptClass *find(std::type_index type) {
        auto &t = table();
        auto it = t.find(type);
        return it == t.end() ? nullptr : it->second;
    }
    static void enter(std::type_index type, ScriptClass *cls) { table()[type] = cls; }
    static void clear() { table().clear(); }
    static size_t size() { return table().size(); }

private:
    static std::unordered_map<std::type_index, ScriptClass *> &table() {
        static std::unordered_map<std::type_index, ScriptClass *> instance;
        return instance;
    }
};

} // namespace se
