#include "core/event/EventBus.h"

namespace qz::event {

BusEventListenerContainer::~BusEventListenerContainer() {
    for (BusEventListenerEntry *entry : _pendingRemovals) {
        unlink(isInList(_pendingHead, entry) ? _pendingHead : _head, entry);
        delete entry;
    }
    for (BusEventListenerEntry **list : {&_head, &_pendingHead}) {
        while (*list != nullptr) {
            BusEventListenerEntry *entry = *list;
            if (entry->listener != nullptr) entry->listener->_entry = nullptr;
            unlink(*list, entry);
            delete entry;
        }
    }
}

void BusEventListenerContainer::append(BusEventListenerEntry *&first, BusEventListenerEntry *entry) {
    if (first == nullptr) {
        entry->next = entry;
        entry->prev = entry;
        first = entry;
        return;
    }
    BusEventListenerEntry *last = first->prev;
    entry->prev = last;
    entry->next = first;
    last->next = entry;
    first->prev = entry;
}

void BusEventListenerContainer::unlink(BusEventListenerEntry *&first, BusEventListenerEntry *entry) {
    if (entry->next == entry) {
        first = nullptr;
    } else {
        entry->prev->next = entry->next;
        entry->next->prev = entry->prev;
        if (first == entry) first = entry->next;
    }
    entry->next = nullptr;
    entry->prev = nullptr;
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
    append(_dispatchDepth != 0 ? _pendingHead : _head, entry);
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
    unlink(_head, entry);
    delete entry;
}

void BusEventListenerContainer::applyPendingChanges() {
    for (BusEventListenerEntry *entry : _pendingRemovals) {
        unlink(isInList(_pendingHead, entry) ? _pendingHead : _head, entry);
        delete entry;
    }
    _pendingRemovals.clear();

    // Walked from the last addition backwards, so additions of one broadcast join the main list reversed.
    while (_pendingHead != nullptr) {
        BusEventListenerEntry *entry = _pendingHead->prev;
        unlink(_pendingHead, entry);
        append(_head, entry);
    }
}

} // namespace qz::event
