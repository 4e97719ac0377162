#pragma once

#include <type_traits>

namespace qz::event {

// Circular doubly linked lists threaded through the `next` and `prev` members of their nodes. A list is named by a
// pointer to its first node (null when empty); the first node's `prev` is the last one. The list's type is the
// first pointer's, so that a node of a derived type can be linked into a list of its base.

// Links `node` in after the last node of the list.
template <typename Node>
void ringAppend(Node *&first, std::type_identity_t<Node> *node) {
    if (first == nullptr) {
        node->next = node;
        node->prev = node;
        first = node;
        return;
    }
    Node *last = first->prev;
    node->prev = last;
    node->next = first;
    last->next = node;
    first->prev = node;
}

// Takes `node` out of the list and clears its links; the next node becomes the first when `node` was.
template <typename Node>
void ringUnlink(Node *&first, std::type_identity_t<Node> *node) {
    if (node->next == node) {
        first = nullptr;
    } else {
        node->prev->next = node->next;
        node->next->prev = node->prev;
        if (first == node) first = node->next;
    }
    node->next = nullptr;
    node->prev = nullptr;
}

} // namespace qz::event
