/*
 * Maps native types to script classes in one table and mirrors registered ones into per-type
 * slots, which are read first with the table as fallback.
 */
#include "bindings/jswrapper/ClassRegistry.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace se {

namespace {
std::unordered_map<std::type_index, ScriptClass *> &table() {
    static std::unordered_map<std::type_index, ScriptClass *> instance;
    return instance;
}
// The slots filled so far, emptied with the table.
std::vector<ScriptClass **> &slots() {
    static std::vector<ScriptClass **> instance;
    return instance;
}
} // namespace

ScriptClass *ClassRegistry::find(std::type_index type) {
    auto &t = table();
    auto it = t.find(type);
    return it == t.end() ? nullptr : it->second;
}

// Overwrites an existing entry, unlike set, and leaves the type's slot alone.
void ClassRegistry::enter(std::type_index type, ScriptClass *cls) { table()[type] = cls; }

ScriptClass *ClassRegistry::findInfo(const std::type_info &info) { return find(std::type_index(info)); }

void ClassRegistry::clear() {
    table().clear();
    // Lookups read the slot before the table, so one left filled would still answer with the old
    // class.
    for (ScriptClass **slot : slots()) *slot = nullptr;
}

size_t ClassRegistry::size() { return table().size(); }

void ClassRegistry::set(std::type_index type, ScriptClass **slot, ScriptClass *cls) {
    const ScriptClass *kept = table().emplace(type, cls).first->second;
    if (!*slot) {
        auto &list = slots();
        // After clear a slot is null but still listed, so registering its type again must not add
        // it twice.
        if (std::find(list.begin(), list.end(), slot) == list.end()) list.push_back(slot);
    }
    *slot = const_cast<ScriptClass *>(kept);
}

} // namespace se
