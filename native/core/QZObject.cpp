#include "core/QZObject.h"

#include <utility>

#include "core/platform/Debug.h"

namespace qz {

namespace {
// Each entry holds one counted reference, dropped by the deferred pass.
std::vector<QZObject *> &destroyList() {
    static std::vector<QZObject *> list;
    return list;
}

constexpr int32_t kAlreadyDestroyed = 5000;

uint64_t passesRun = 0;

void reportAlreadyDestroyed(int32_t kind) {
    debug::printById(kind, debug::makeDetailsHint(kind, kAlreadyDestroyed), nullptr, 0);
}
} // namespace

QZObject::QZObject(std::string name) : _name(std::move(name)) {}

QZObject::~QZObject() = default;

void QZObject::destruct() { _name.clear(); }

bool QZObject::_destroy() {
    if (_objFlags & ToDestroy) return true;
    if (_objFlags & Destroyed) {
        reportAlreadyDestroyed(debug::KIND_WARN);
        return false;
    }
    _objFlags |= ToDestroy;
    addRef();
    destroyList().push_back(this);
    return true;
}

void QZObject::_destroyImmediate() {
    if (_objFlags & Destroyed) {
        reportAlreadyDestroyed(debug::KIND_ERROR);
        return;
    }
    _onPreDestroy();
    _objFlags |= Destroyed;
}

void QZObject::deferredDestroy() {
    ++passesRun;
    auto &list = destroyList();
    if (list.empty()) return;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        // Hooks may queue more objects and move the list's storage: read each entry afresh.
        QZObject *object = list[i];
        if ((object->_objFlags & Destroyed) == 0) {
            object->_onPreDestroy();
            object->_objFlags |= Destroyed;
        }
        // The list's reference goes also for an object that was destroyed at once while queued: nothing else
        // would ever drop it.
        object->release();
    }
    if (list.size() == n) {
        list.clear();
    } else {
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
    }
}

size_t QZObject::pendingDestroyCount() { return destroyList().size(); }

uint64_t QZObject::deferredPassCount() { return passesRun; }

} // namespace qz
