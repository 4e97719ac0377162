#pragma once

// Writes ".dbbin" files from the format's layout, for the reader's tests and the fuzz seeds: the tag, the version,
// the JSON header's length, the header (with the arrays' byte offsets put in for "@OFFSETS@"), zero padding to 4
// bytes, then the arrays one after the other.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dbtest {

struct BinaryWriter {
    std::string header;  // JSON text with "@OFFSETS@" where the offset list goes
    std::vector<int16_t> ints;
    std::vector<float> floats;
    std::vector<int16_t> frameInts;
    std::vector<float> frameFloats;
    std::vector<int16_t> frames;
    std::vector<uint16_t> timelines;
    char tag[4] = {'D', 'B', 'D', 'T'};
    uint32_t version = 5;
    long jsonLengthDelta = 0;  // added to the written JSON length, to damage it

    template <class T>
    static void append(std::string& out, const std::vector<T>& values) {
        const auto at = out.size();
        out.resize(at + values.size() * sizeof(T));
        if (!values.empty()) {
            std::memcpy(&out[at], values.data(), values.size() * sizeof(T));
        }
    }

    static void appendUint32(std::string& out, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
        }
    }

    std::string bytes() const {
        std::string block;
        std::vector<std::size_t> offsets;
        auto add = [&](const auto& values) {
            offsets.push_back(block.size());
            append(block, values);
            offsets.push_back(block.size() - offsets.back());
        };
        add(ints);
        add(floats);
        add(frameInts);
        add(frameFloats);
        add(frames);
        add(timelines);
        std::string list = "[";
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            list += (i == 0 ? "" : ",") + std::to_string(offsets[i]);
        }
        list += "]";
        std::string json = header;
        const auto at = json.find("@OFFSETS@");
        if (at != std::string::npos) {
            json.replace(at, 9, list);
        }
        std::string out(tag, 4);
        appendUint32(out, version);
        appendUint32(out, static_cast<uint32_t>(static_cast<long>(json.size()) + jsonLengthDelta));
        out += json;
        while (out.size() % 4 != 0) {
            out.push_back('\0');
        }
        return out + block;
    }
};

// Two bones and two mesh slots; "turn" rotates "arm" from 0 to a quarter turn over 10 frames at 10 frames a second
// and deforms the quad's first vertex by (1, 1).
inline BinaryWriter sampleBinary() {
    BinaryWriter w;
    w.header = R"({"name": "bin", "version": "5.5", "frameRate": 10, "offset": @OFFSETS@,
      "armature": [{"name": "arm", "frameRate": 10,
        "bone": [{"name": "root"}, {"name": "arm", "parent": "root", "transform": {"x": 20}}],
        "slot": [{"name": "s", "parent": "arm"}, {"name": "w", "parent": "root"}],
        "skin": [{"slot": [
          {"name": "s", "display": [{"type": "mesh", "name": "quad", "offset": 0}]},
          {"name": "w", "display": [{"type": "mesh", "name": "weighted", "offset": 10}]}]}],
        "animation": [{"name": "turn", "duration": 10,
          "bone": [{"name": "arm", "timeline": [12, 0]}],
          "slot": [{"name": "s", "timeline": [22, 8]}]}]}]})";
    // The quad: 4 vertices, 2 triangles, floats from 0, no weights; then its indices.
    w.ints = {4, 2, 0, -1, 0, 1, 2, 1, 3, 2};
    // The weighted triangle at 10: 3 vertices, 1 triangle, floats from 16, weights at 17.
    w.ints.insert(w.ints.end(), {3, 1, 16, 17, 0, 1, 2});
    // Its weights: 2 bones (armature bones 0 and 1), points from float 28; per vertex the count and the bones.
    w.ints.insert(w.ints.end(), {2, 28, 0, 1, 1, 0, 2, 0, 1, 1, 1});
    w.floats = {0, 0, 10, 0, 0, 10, 10, 10, 0, 0, 1, 0, 0, 1, 1, 1};        // quad positions, uvs
    w.floats.insert(w.floats.end(), {0, 0, 5, 0, 5, 5, 0, 0, 1, 0, 1, 1});  // triangle positions, uvs
    w.floats.insert(w.floats.end(), {1, 2, 1, 3, 4, 0.5f, 5, 6, 0.5f, 7, 8, 1});  // x, y, weight per pair
    // Rotate timeline at 0: 2 key frames of 2 values from frame float 0; frames at 0 (linear) and 2.
    // Deform timeline at 8: 2 key frames of 8 values from frame float 4, for the mesh at int 0; frames at 4 and 6.
    w.timelines = {100, 0, 2, 2, 0, 0, 0, 2, 100, 0, 2, 8, 4, 0, 4, 6};
    w.frames = {0, 1, 10, 0, 0, 1, 10, 0};
    w.frameFloats = {0, 0, 1.57079637f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
    return w;
}

}  // namespace dbtest
