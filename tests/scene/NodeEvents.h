/*
 * Records node events as text so that a test can compare a sequence of them with expected strings.
 * Listening hooks one callback per event type onto a node, and each callback appends a line to a
 * log shared by the nodes listened to, so the order between different nodes is kept too. Taking
 * the log returns what has gathered and starts a new stretch, while the callbacks stay registered.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "scene/Node.h"

namespace qz::testing {

inline std::string nameOf(const Node *node) { return node != nullptr ? node->_name : "null"; }

// Joins the values with single spaces, so {1, 0.5, -2} gives "1 0.5 -2" and an empty list gives
// "". %g keeps six significant digits, which lets 0.1f read as "0.1" but also makes values that
// differ only beyond that look equal.
inline std::string numbers(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        char buffer[32];
        snprintf(buffer, sizeof(buffer), "%s%g", out.empty() ? "" : " ", static_cast<double>(v));
        out += buffer;
    }
    return out;
}

// Writes every event of the nodes it listens to as "<node> <Event>(<arguments>)", in the order they came.
class NodeEvents {
public:
    void listen(Node *node) {
        // The callbacks hold this pointer, not the recorder itself, so the recorder must stay
        // alive and at the same address for as long as a node can still fire them.
        std::vector<std::string> *log = &lines;
        // The name is read when the event fires, so a node renamed after listening appears under
        // its new name.
        auto put = [log](Node *n, const std::string &what) { log->push_back(n->_name + " " + what); };
        // The mask is written as one decimal number: binary 101 reads as 5.
        node->addEventListener<Node::TransformChanged>(
            [put](Node *n, TransformBit bits) { put(n, "TransformChanged(" + std::to_string(toBits(bits)) + ")"); });
        node->addEventListener<Node::ChildAdded>([put](Node *n, Node *c) { put(n, "ChildAdded(" + nameOf(c) + ")"); });
        node->addEventListener<Node::ChildRemoved>(
            [put](Node *n, Node *c) { put(n, "ChildRemoved(" + nameOf(c) + ")"); });
        node->addEventListener<Node::ParentChanged>(
            [put](Node *n, Node *p) { put(n, "ParentChanged(" + nameOf(p) + ")"); });
        node->addEventListener<Node::MobilityChanged>([put](Node *n) { put(n, "MobilityChanged()"); });
        node->addEventListener<Node::LayerChanged>(
            [put](Node *n, uint32_t layer) { put(n, "LayerChanged(" + std::to_string(layer) + ")"); });
        node->addEventListener<Node::SiblingOrderChanged>([put](Node *n) { put(n, "SiblingOrderChanged()"); });
        node->addEventListener<Node::SiblingIndexChanged>(
            [put](Node *n, int32_t i) { put(n, "SiblingIndexChanged(" + std::to_string(i) + ")"); });
        node->addEventListener<Node::Reattach>([put](Node *n) { put(n, "Reattach()"); });
        node->addEventListener<Node::RemovePersistRootNode>([put](Node *n) { put(n, "RemovePersistRootNode()"); });
        node->addEventListener<Node::ActiveNode>(
            [put](Node *n, bool active) { put(n, std::string("ActiveNode(") + (active ? "true" : "false") + ")"); });
        node->addEventListener<Node::BatchCreated>(
            [put](Node *n, bool b) { put(n, std::string("BatchCreated(") + (b ? "true" : "false") + ")"); });
        // The scene argument is left out of the line.
        node->addEventListener<Node::SceneUpdated>([put](Node *n, Scene *) { put(n, "SceneUpdated()"); });
        node->addEventListener<Node::LocalPositionUpdated>([put](Node *n, const Vec3 &p) {
            put(n, "LocalPositionUpdated(" + numbers({p.x, p.y, p.z}) + ")");
        });
        node->addEventListener<Node::LocalRotationUpdated>([put](Node *n, const Quaternion &q) {
            put(n, "LocalRotationUpdated(" + numbers({q.x, q.y, q.z, q.w}) + ")");
        });
        node->addEventListener<Node::LocalScaleUpdated>([put](Node *n, const Vec3 &s) {
            put(n, "LocalScaleUpdated(" + numbers({s.x, s.y, s.z}) + ")");
        });
        // Ten numbers in one run: position x y z, rotation x y z w, then scale x y z.
        node->addEventListener<Node::LocalRTSUpdated>([put](Node *n, const Vec3 &p, const Quaternion &q, const Vec3 &s) {
            put(n, "LocalRTSUpdated(" + numbers({p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}) + ")");
        });
    }

    // The lines so far; empties the record.
    std::vector<std::string> take() { return std::exchange(lines, {}); }

    // Callbacks append here through its address; take() swaps the contents and leaves the vector
    // itself in place, so they keep working afterwards.
    std::vector<std::string> lines;
};

} // namespace qz::testing
