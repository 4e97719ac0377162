#include "core/event/EventBus.h"

namespace qz::event {

BusEventListenerContainer::~BusEventListenerContainer() {
    for (BusEventListenerEntry *entry : _pendingRemovals) {
        ringUnlink(isInList(_pendingHead, entry) ? _pendingHead : _head, entry);
        delete entry;
    }
    for (BusEventListenerEntry **list : {&_head, &_pendingHead}) {
        while (*list != nullptr) {
            BusEventListenerEntry *entry = *list;
            if (entry->listener != nullptr) entry->listener->_entry = nullptr;
            ringUnlink(*list, entry);
            delete entry;
        }
    }
}

bool BusEventListenerContainer::isInList(const BusEventListenerEntry *first, const BusEventListenerEntry *entry) const {
    const BusEventListenerEntry *cursor = first;
    while (cursor != nullptr) {
        if (cursor == entry) return true;
        cursor = cursor->next;
        if (cursor == first) break;
    }
    return false;
}

void BusEventListenerContainer::addListener(BusEventListenerBase *listener) {
    if (listener == nullptr || listener->_entry != nullptr) return;
    auto *entry = new BusEventListenerEntry();
    entry->listener = listener;
    listener->_entry = entry;
    ringAppend(_dispatchDepth != 0 ? _pendingHead : _head, entry);
}

void BusEventListenerContainer::removeListener(BusEventListenerBase *listener) {
    if (listener == nullptr || listener->_entry == nullptr) return;
    BusEventListenerEntry *entry = listener->_entry;
    // The listener forgets its entry in both cases, so a later add makes a fresh one and a second removal (for
    // example the destructor after an explicit removal) cannot queue the same entry twice.
    listener->_entry = nullptr;
    if (_dispatchDepth != 0) {
        entry->listener = nullptr;
        _pendingRemovals.push_back(entry);
        return;
    }
    ringUnlink(_head, entry);
    delete entry;
}

void BusEventListenerContainer::applyPendingChanges() {
    for (BusEventListenerEntry *entry : _pendingRemovals) {
        ringUnlink(isInList(_pendingHead, entry) ? _pendingHead : _head, entry);
        delete entry;
    }
    _pendingRemovals.clear();

    // Walked from the last addition backwards, so additions of one broadcast join the main list reversed.
    while (_pendingHead != nullptr) {
        BusEventListenerEntry *entry = _pendingHead->prev;
        ringUnlink(_pendingHead, entry);
        ringAppend(_head, entry);
    }
}

} // namespace qz::event
