/*
 * Takes listeners out of a set's two circular lists: at once when no dispatch is running,
 * otherwise by marking them for deleteRemoved, which the outermost dispatch calls as it ends. The
 * lists own their listeners, so each unlink is followed by a delete. A removal must also bring
 * _kinds up to date, because dispatch returns early when its kind's bit is clear.
 */
#include "core/event/TargetEvent.h"

#include <vector>

namespace qz::event {

TargetEventListenerBase *TargetEventListenerSet::find(TargetEventListenerBase *first, uint32_t id) {
    TargetEventListenerBase *listener = first;
    while (listener != nullptr) {
        // A marked listener counts as gone, so a second removal of its id during the same dispatch
        // finds nothing.
        if (listener->id == id && !listener->_removed) return listener;
        listener = listener->next;
        if (listener == first) break;
    }
    return nullptr;
}

void TargetEventListenerSet::removeEventListener(uint32_t id) {
    for (TargetEventListenerBase **list : {&_listeners, &_secondaryListeners}) {
        TargetEventListenerBase *listener = find(*list, id);
        if (listener == nullptr) continue;
        if (_dispatchDepth != 0) {
            // The running walk holds links into the list; unlinking now could leave it on a freed listener.
            listener->_removed = true;
            _hasRemoved = true;
        } else {
            ringUnlink(*list, listener);
            delete listener;
            // Listeners of one kind share a bit, so it cannot simply be cleared: with two of kind
            // 0, removing one must leave bit 0 set.
            recomputeKinds();
        }
        return;
    }
}

void TargetEventListenerSet::recomputeKinds() {
    _kinds = 0;
    TargetEventListenerBase *listener = _listeners;
    while (listener != nullptr) {
        if (!listener->_removed) _kinds |= kindBit(listener->kind);
        listener = listener->next;
        if (listener == _listeners) break;
    }
}

void TargetEventListenerSet::deleteRemoved() {
    _hasRemoved = false;
    for (TargetEventListenerBase **list : {&_listeners, &_secondaryListeners}) {
        // Collected first and unlinked afterwards, since ringUnlink nulls the node's links and may
        // move the head, and the walk needs both to advance and to stop.
        std::vector<TargetEventListenerBase *> removed;
        TargetEventListenerBase *listener = *list;
        while (listener != nullptr) {
            if (listener->_removed) removed.push_back(listener);
            listener = listener->next;
            if (listener == *list) break;
        }
        for (TargetEventListenerBase *doomed : removed) {
            ringUnlink(*list, doomed);
            delete doomed;
        }
    }
    recomputeKinds();
}

void TargetEventListenerSet::clear() {
    if (_dispatchDepth != 0) {
        for (TargetEventListenerBase *list : {_listeners, _secondaryListeners}) {
            TargetEventListenerBase *listener = list;
            while (listener != nullptr) {
                listener->_removed = true;
                listener = listener->next;
                if (listener == list) break;
            }
        }
        _hasRemoved = _listeners != nullptr || _secondaryListeners != nullptr;
        return;
    }
    for (TargetEventListenerBase **list : {&_listeners, &_secondaryListeners}) {
        while (*list != nullptr) {
            TargetEventListenerBase *listener = *list;
            ringUnlink(*list, listener);
            delete listener;
        }
    }
    _hasRemoved = false;
    _kinds = 0;
}

} // namespace qz::event
