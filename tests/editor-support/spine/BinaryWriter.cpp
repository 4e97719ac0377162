/*
 * Turns skeleton JSON into the Spine binary layout, so that tests can feed both readers from one
 * source. jsonToBinary parses the text and gives the document to a Converter, which first walks it
 * to gather names and shared strings, then writes the sections in the fixed order of the format
 * through a Writer that appends bytes. The binary refers to things by index, so the gathering has
 * to be finished before the first reference is written. A name or mode that cannot be resolved
 * throws, and the caller gets an empty result with a message. Indexes inside vertices and
 * triangles are copied unchecked, which lets the bad-input tests build damaged binaries.
 */
#include "BinaryWriter.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <utility>

namespace spinetest {

using rapidjson::Value;

namespace {

// Thrown by the lookups when a string, name or mode is unknown; jsonToBinary catches it and passes
// its text on as the error.
struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Appends the primitive encodings of the format to `out` and keeps the table of shared strings. It
// knows nothing of skeletons: the Converter decides what is written and in which order.
class Writer {
public:
    std::vector<unsigned char> out;
    // Shared strings in the order they were first collected; stringIndex maps each back to its
    // position. Only collect changes the two, so they stay in step.
    std::vector<std::string> strings;
    std::map<std::string, int> stringIndex;

    // Keeps the low eight bits, so -1 becomes ff and callers can pass a shifted value without
    // masking it.
    void byte(int v) { out.push_back(static_cast<unsigned char>(v & 0xff)); }
    void boolean(bool v) { byte(v ? 1 : 0); }
    // Highest byte first: 9b9b9bff goes out as 9b 9b 9b ff, whatever the byte order of the
    // machine.
    void int32(uint32_t v) {
        byte(static_cast<int>(v >> 24));
        byte(static_cast<int>(v >> 16));
        byte(static_cast<int>(v >> 8));
        byte(static_cast<int>(v));
    }
    // Narrows to 32 bits and sends the bit pattern, so 1.0 becomes 3f 80 00 00. The memcpy reads
    // the bits without breaking the aliasing rules, as a pointer cast would.
    void floatValue(double v) {
        float f = static_cast<float>(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        int32(bits);
    }
    // Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes ac
    // 02. The test comes after the write, so that 0 still gives one byte; the largest values take
    // five.
    void varint(uint32_t v) {
        do {
            unsigned char b = v & 0x7f;
            v >>= 7;
            if (v) b |= 0x80;
            out.push_back(b);
        } while (v);
    }
    // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3. Without it, -1 would take five bytes.
    void varintSigned(int v) { varint((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31)); }
    // Written inline as length plus one and then the bytes, which keeps null (00) apart from an
    // empty string (01).
    void string(const char *s) {
        if (!s) {
            varint(0);
            return;
        }
        size_t n = std::strlen(s);
        varint(static_cast<uint32_t>(n + 1));
        out.insert(out.end(), s, s + n);
    }
    // Writes the position in the shared table plus one, with 0 for null. The table goes out before
    // any reference, so a string missing from it cannot be added now; the throw means that
    // collectNames has to gather it.
    void stringRef(const char *s) {
        if (!s) {
            varint(0);
            return;
        }
        auto it = stringIndex.find(s);
        if (it == stringIndex.end()) throw WriteError(std::string("string not collected: ") + s);
        varint(static_cast<uint32_t>(it->second + 1));
    }
    // Null and repeated strings are skipped, so a string keeps the index it got first.
    void collect(const char *s) {
        if (!s || stringIndex.count(s)) return;
        stringIndex[s] = static_cast<int>(strings.size());
        strings.push_back(s);
    }
};

// Gives null both for a missing key and for a value that is not an object, so the helpers below
// can fall back to their defaults without checks of their own.
const Value *member(const Value &v, const char *name) {
    if (!v.IsObject()) return nullptr;
    auto it = v.FindMember(name);
    return it == v.MemberEnd() ? nullptr : &it->value;
}
// A value of the wrong type counts as missing and gives the default, as in flag and text.
double num(const Value &v, const char *name, double def) {
    const Value *m = member(v, name);
    return m && m->IsNumber() ? m->GetDouble() : def;
}
bool flag(const Value &v, const char *name, bool def) {
    const Value *m = member(v, name);
    return m && m->IsBool() ? m->GetBool() : def;
}
// The pointer leads into the parsed document and is valid only as long as that is.
const char *text(const Value &v, const char *name) {
    const Value *m = member(v, name);
    return m && m->IsString() ? m->GetString() : nullptr;
}

// Six digits are taken as opaque: "ff0000" becomes ff0000ff. Eight digits already hold the alpha
// and are kept as they are.
uint32_t rgba(const char *hex, uint32_t def) {
    if (!hex) return def;
    uint32_t v = static_cast<uint32_t>(std::strtoul(hex, nullptr, 16));
    return std::strlen(hex) == 6 ? (v << 8) | 0xff : v;
}

// The position found is the index that goes into the binary, so `names` must be in the order in
// which its section is written. A null name fails like an unknown one and is shown as "(none)".
int indexIn(const std::vector<std::string> &names, const char *name, const char *what) {
    if (name)
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
    throw WriteError(std::string(what) + " not found: " + (name ? name : "(none)"));
}

// The position in `names` is the number stored in the file, so the order of the lists at the
// callers is part of the format and must not be rearranged. Null gives `def`; any other unlisted
// value throws.
int modeIndex(const char *value, std::initializer_list<const char *> names, int def) {
    if (!value) return def;
    int i = 0;
    for (const char *n : names) {
        if (std::strcmp(n, value) == 0) return i;
        ++i;
    }
    throw WriteError(std::string("unknown mode: ") + value);
}

// Writes one document once. It refers to the document without copying it, so the document must
// live until run returns.
class Converter {
public:
    explicit Converter(const Value &root) : _root(root) {}

    std::vector<unsigned char> run() {
        // Has to come first: it fills the string table written in the header and the name lists
        // that every later index is looked up in.
        collectNames();
        const Value *skeleton = member(_root, "skeleton");
        // Static, so that the reference below stays valid when the JSON has no "skeleton" object;
        // each header field then takes its default.
        static const Value empty(rapidjson::kObjectType);
        const Value &sk = skeleton ? *skeleton : empty;
        w.string(text(sk, "hash"));
        w.string(text(sk, "spine"));
        floats(sk, {{"x", 0}, {"y", 0}, {"width", 0}, {"height", 0}});
        // The nonessential flag. As it is on, the frame rate and the two paths have to follow, and
        // the editor-only values further on, such as bone colours and mesh edges, have to be
        // written too.
        w.boolean(true);
        w.floatValue(num(sk, "fps", 30));
        w.string(text(sk, "images"));
        w.string(text(sk, "audio"));

        // The table precedes the sections because the reader needs it to resolve their string
        // references.
        w.varint(static_cast<uint32_t>(w.strings.size()));
        for (const std::string &s : w.strings) w.string(s.c_str());

        // The order is fixed by the format, and each section refers back to earlier ones: slots to
        // bones, constraints to both, skins to constraints, animations to all of them.
        writeBones();
        writeSlots();
        writeConstraints();
        writeSkins();
        writeEvents();
        writeAnimations();
        // A member is not moved on return by itself, so the move saves a copy. It leaves the
        // writer without its bytes, so run is good for one call.
        return std::move(w.out);
    }

private:
    const Value &_root;
    Writer w;
    // Names by position, as indexIn needs them. All follow the order of the JSON except `skins`,
    // where the default skin is put first.
    std::vector<std::string> bones, slots, ik, transform, path, skins, events;

    // The floats `keys` names in `v`, each with its default.
    void floats(const Value &v, std::initializer_list<std::pair<const char *, double>> keys) {
        // The order of `keys` is the order of the bytes, so rearranging a list at a caller changes
        // the format.
        for (const auto &[key, fallback] : keys) w.floatValue(num(v, key, fallback));
    }

    // The count of the entries of the array `list` (none when there is no list), then what `each` writes of each.
    template <typename Each>
    void eachOf(const Value *list, Each &&each) {
        // A missing list still writes its 0, because the reader expects a count in any case. A
        // list that is given must be an array.
        w.varint(list ? list->Size() : 0);
        if (list)
            for (auto &entry : list->GetArray()) each(entry);
    }

    // The count of the members of the object `map` (none when there is no object), then what `body` writes of each,
    // given its name and its value.
    template <typename Body>
    void eachMember(const Value *map, Body &&body) {
        // Members go out in the order of the document, which keeps the output the same from run to
        // run and lets it be compared with the committed twins.
        w.varint(map ? map->MemberCount() : 0);
        if (map)
            for (auto &entry : map->GetObject()) body(entry.name.GetString(), entry.value);
    }

    // A missing key or a value that is not an array gives an empty array, so callers can loop
    // without checking.
    const Value &arrayOf(const char *name) {
        static const Value empty(rapidjson::kArrayType);
        const Value *v = member(_root, name);
        return v && v->IsArray() ? *v : empty;
    }

    // Must collect each string that a later step passes to stringRef, or that step throws. Bones,
    // slots, constraints and skins are expected to have a name.
    void collectNames() {
        for (auto &b : arrayOf("bones").GetArray()) bones.push_back(text(b, "name"));
        for (auto &s : arrayOf("slots").GetArray()) {
            slots.push_back(text(s, "name"));
            w.collect(text(s, "attachment"));
        }
        for (auto &c : arrayOf("ik").GetArray()) ik.push_back(text(c, "name"));
        for (auto &c : arrayOf("transform").GetArray()) transform.push_back(text(c, "name"));
        for (auto &c : arrayOf("path").GetArray()) path.push_back(text(c, "name"));
        // The default skin comes first in the binary layout.
        for (auto &s : arrayOf("skins").GetArray())
            if (std::strcmp(text(s, "name"), "default") == 0) skins.push_back("default");
        // The default skin was placed in the list above and is not added again, but its name and
        // its attachments' strings are still collected here.
        for (auto &s : arrayOf("skins").GetArray()) {
            const char *name = text(s, "name");
            if (std::strcmp(name, "default") != 0) skins.push_back(name);
            w.collect(name);
            const Value *attachments = member(s, "attachments");
            if (!attachments) continue;
            for (auto &slot : attachments->GetObject()) {
                for (auto &entry : slot.value.GetObject()) {
                    // The key and these four fields are what skinAttachments and attachment write
                    // as references; fields an entry lacks are null and are skipped.
                    w.collect(entry.name.GetString());
                    w.collect(text(entry.value, "name"));
                    w.collect(text(entry.value, "path"));
                    w.collect(text(entry.value, "skin"));
                    w.collect(text(entry.value, "parent"));
                }
            }
        }
        if (const Value *ev = member(_root, "events")) {
            for (auto &e : ev->GetObject()) {
                // Needed twice: writeEvents refers to the name through the string table, while
                // event keys store the position in this list.
                events.push_back(e.name.GetString());
                w.collect(e.name.GetString());
            }
        }
        if (const Value *animations = member(_root, "animations")) {
            for (auto &a : animations->GetObject()) {
                // Attachment names in slot keys and the attachment keys of deforms are references.
                // The animation's own name is written inline and needs no entry.
                if (const Value *s = member(a.value, "slots"))
                    for (auto &slot : s->GetObject())
                        if (const Value *att = member(slot.value, "attachment"))
                            for (auto &f : att->GetArray()) w.collect(text(f, "name"));
                if (const Value *d = member(a.value, "deform"))
                    for (auto &skin : d->GetObject())
                        for (auto &slot : skin.value.GetObject())
                            for (auto &att : slot.value.GetObject()) w.collect(att.name.GetString());
            }
        }
    }

    void writeBones() {
        const Value &list = arrayOf("bones");
        w.varint(list.Size());
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
            const Value &b = list[i];
            w.string(text(b, "name"));
            // The root is first and has no parent field at all, not even an empty one, so the
            // reader expects none there either.
            if (i > 0) w.varint(static_cast<uint32_t>(indexIn(bones, text(b, "parent"), "bone")));
            floats(b, {{"rotation", 0}, {"x", 0}, {"y", 0}, {"scaleX", 1}, {"scaleY", 1}, {"shearX", 0}, {"shearY", 0},
                       {"length", 0}});
            w.varint(static_cast<uint32_t>(modeIndex(text(b, "transform"), {"normal", "onlyTranslation",
                                                     "noRotationOrReflection", "noScale", "noScaleOrReflection"}, 0)));
            w.boolean(flag(b, "skin", false));
            // Written because the nonessential flag is on; with the flag off the reader would take
            // these four bytes for the start of the next bone.
            w.int32(rgba(text(b, "color"), 0x9b9b9bff));
        }
    }

    void writeSlots() {
        const Value &list = arrayOf("slots");
        w.varint(list.Size());
        for (auto &s : list.GetArray()) {
            w.string(text(s, "name"));
            w.varint(static_cast<uint32_t>(indexIn(bones, text(s, "bone"), "bone")));
            w.int32(rgba(text(s, "color"), 0xffffffff));
            const char *dark = text(s, "dark");
            // A six-digit dark colour has a zero top byte ("ff8000" gives 00ff8000), so ffffffff
            // can stand for no dark colour without clashing with a real one.
            w.int32(dark ? static_cast<uint32_t>(std::strtoul(dark, nullptr, 16)) : 0xffffffffu);
            w.stringRef(text(s, "attachment"));
            w.varint(static_cast<uint32_t>(modeIndex(text(s, "blend"), {"normal", "additive", "multiply", "screen"}, 0)));
        }
    }

    // What every constraint starts with: its name, order, skin flag, bones and target (one of `targets`, a `what`).
    void constraintHead(const Value &c, const std::vector<std::string> &targets, const char *what) {
        // IK and transform constraints aim at a bone and path constraints at a slot, so the caller
        // passes the list to search and the word for the error.
        w.string(text(c, "name"));
        w.varint(static_cast<uint32_t>(num(c, "order", 0)));
        w.boolean(flag(c, "skin", false));
        nameIndices(c, "bones", bones, "bone");
        w.varint(static_cast<uint32_t>(indexIn(targets, text(c, "target"), what)));
    }

    void writeConstraints() {
        eachOf(&arrayOf("ik"), [&](const Value &c) {
            constraintHead(c, bones, "bone");
            floats(c, {{"mix", 1}, {"softness", 0}});
            // The bend direction is a signed byte: 01 for positive, ff for negative.
            w.byte(flag(c, "bendPositive", true) ? 1 : -1);
            w.boolean(flag(c, "compress", false));
            w.boolean(flag(c, "stretch", false));
            w.boolean(flag(c, "uniform", false));
        });
        eachOf(&arrayOf("transform"), [&](const Value &c) {
            constraintHead(c, bones, "bone");
            w.boolean(flag(c, "local", false));
            w.boolean(flag(c, "relative", false));
            // The scale values default to 0 and not to 1 as for bones, because here they are
            // offsets added to the target's; only the mixes default to 1.
            floats(c, {{"rotation", 0}, {"x", 0}, {"y", 0}, {"scaleX", 0}, {"scaleY", 0}, {"shearY", 0},
                       {"rotateMix", 1}, {"translateMix", 1}, {"scaleMix", 1}, {"shearMix", 1}});
        });
        eachOf(&arrayOf("path"), [&](const Value &c) {
            constraintHead(c, slots, "slot");
            // The default is the second entry, percent; the two modes after it default to their
            // first.
            w.varint(static_cast<uint32_t>(modeIndex(text(c, "positionMode"), {"fixed", "percent"}, 1)));
            w.varint(static_cast<uint32_t>(modeIndex(text(c, "spacingMode"), {"length", "fixed", "percent"}, 0)));
            w.varint(static_cast<uint32_t>(modeIndex(text(c, "rotateMode"), {"tangent", "chain", "chainScale"}, 0)));
            floats(c, {{"rotation", 0}, {"position", 0}, {"spacing", 0}, {"rotateMix", 1}, {"translateMix", 1}});
        });
    }

    // The JSON has no flag for weights, so the length tells: exactly two numbers per vertex means
    // plain coordinates. With at least one bone each, weighted vertices take five numbers or more,
    // so 4 vertices give 8 numbers plain and at least 20 weighted.
    void vertices(const Value &map, size_t vertexCount) {
        const Value &v = *member(map, "vertices");
        if (v.Size() == vertexCount * 2) {
            w.boolean(false);
            for (auto &x : v.GetArray()) w.floatValue(x.GetDouble());
            return;
        }
        w.boolean(true);
        // The body moves `i` itself: one step for the bone count, then four per bone for index, x,
        // y and weight. So 1, 3, -5, -8, 1 is a vertex on bone 3 alone at (-5, -8) with weight 1.
        for (rapidjson::SizeType i = 0; i < v.Size();) {
            int boneCount = v[i++].GetInt();
            w.varint(static_cast<uint32_t>(boneCount));
            for (int b = 0; b < boneCount; ++b, i += 4) {
                // Not checked against the bones, so an index such as 42 reaches the file as it is;
                // BadInputTest depends on that.
                w.varint(static_cast<uint32_t>(v[i].GetDouble()));
                w.floatValue(v[i + 1].GetDouble());
                w.floatValue(v[i + 2].GetDouble());
                w.floatValue(v[i + 3].GetDouble());
            }
        }
    }

    // Two bytes per entry, high byte first, so 300 becomes 01 2c. A missing list writes a count of
    // 0, as for a mesh without edges.
    void shortArray(const Value *list) {
        eachOf(list, [&](const Value &x) {
            int v = static_cast<int>(x.GetDouble());
            w.byte(v >> 8);
            w.byte(v);
        });
    }

    // A vertex count from "vertexCount", then the vertices.
    void countedVertices(const Value &a) {
        size_t n = static_cast<size_t>(num(a, "vertexCount", 0));
        w.varint(static_cast<uint32_t>(n));
        vertices(a, n);
    }

    void attachment(const char *key, const Value &a) {
        // An attachment without a name of its own writes 0 here; its key in the skin has already
        // been written by skinAttachments.
        w.stringRef(text(a, "name"));
        const char *type = text(a, "type");
        int kind = modeIndex(type, {"region", "boundingbox", "mesh", "linkedmesh", "path", "point", "clipping"}, 0);
        // A mesh that names a parent borrows its geometry, so it is written as a linked mesh even
        // if its type says "mesh".
        if (kind == 2 && member(a, "parent")) kind = 3;
        w.byte(kind);
        uint32_t color = rgba(text(a, "color"), 0xffffffff);
        switch (kind) {
        case 0:
            w.stringRef(text(a, "path"));
            floats(a, {{"rotation", 0}, {"x", 0}, {"y", 0}, {"scaleX", 1}, {"scaleY", 1}, {"width", 32},
                       {"height", 32}});
            w.int32(color);
            break;
        case 1:
            countedVertices(a);
            // A bounding box without a colour gets 0, not the opaque white used for the other
            // kinds.
            w.int32(rgba(text(a, "color"), 0));
            break;
        case 2: {
            w.stringRef(text(a, "path"));
            w.int32(color);
            const Value &uvs = *member(a, "uvs");
            // A mesh states no vertex count; it follows from the uv pairs. vertices needs it to
            // tell plain from weighted data: 8 uv numbers mean 4 vertices.
            size_t n = uvs.Size() / 2;
            w.varint(static_cast<uint32_t>(n));
            for (auto &x : uvs.GetArray()) w.floatValue(x.GetDouble());
            shortArray(member(a, "triangles"));
            vertices(a, n);
            w.varint(static_cast<uint32_t>(num(a, "hull", 0)));
            shortArray(member(a, "edges"));
            floats(a, {{"width", 32}, {"height", 32}});
            break;
        }
        case 3:
            w.stringRef(text(a, "path"));
            w.int32(color);
            // No geometry follows for a linked mesh; the reader finds it through the skin and
            // parent named here. A missing skin writes 0.
            w.stringRef(text(a, "skin"));
            w.stringRef(text(a, "parent"));
            w.boolean(flag(a, "deform", true));
            floats(a, {{"width", 32}, {"height", 32}});
            break;
        case 4:
            w.boolean(flag(a, "closed", false));
            w.boolean(flag(a, "constantSpeed", true));
            countedVertices(a);
            // The lengths have no count of their own: the format takes a third of the vertex count
            // as their number, so the JSON has to hold exactly that many.
            for (auto &x : member(a, "lengths")->GetArray()) w.floatValue(x.GetDouble());
            w.int32(color);
            break;
        case 5:
            floats(a, {{"rotation", 0}, {"x", 0}, {"y", 0}});
            w.int32(color);
            break;
        case 6: {
            const char *end = text(a, "end");
            w.varint(end ? static_cast<uint32_t>(indexIn(slots, end, "slot")) : 0);
            countedVertices(a);
            w.int32(color);
            break;
        }
        }
        (void)key;
    }

    // Writes the number of slots, then per slot its index, its number of attachments, and for each
    // the key followed by the body.
    void skinAttachments(const Value &skin) {
        perNamed(skin, "attachments", slots, "slot", [&](const Value &slot) {
            eachMember(&slot, [&](const char *name, const Value &entry) {
                w.stringRef(name);
                attachment(name, entry);
            });
        });
    }

    void nameIndices(const Value &owner, const char *key, const std::vector<std::string> &names, const char *what) {
        eachOf(member(owner, key),
               [&](const Value &n) { w.varint(static_cast<uint32_t>(indexIn(names, n.GetString(), what))); });
    }

    void writeSkins() {
        const Value &list = arrayOf("skins");
        const Value *defaultSkin = nullptr;
        for (auto &s : list.GetArray())
            if (std::strcmp(text(s, "name"), "default") == 0) defaultSkin = &s;
        // The default skin comes first and has no name, bones or constraints in the layout. If
        // there is none, a slot count of 0 holds its place.
        if (defaultSkin)
            skinAttachments(*defaultSkin);
        else
            w.varint(0);
        w.varint(static_cast<uint32_t>(list.Size() - (defaultSkin ? 1 : 0)));
        for (auto &s : list.GetArray()) {
            // Compared by address, which works because both refer to elements of the same list.
            // The count above already leaves this skin out.
            if (&s == defaultSkin) continue;
            w.stringRef(text(s, "name"));
            // Bones, then IK, transform and path constraints, each with its own count; the
            // named-skin test checks that this order survives reading.
            nameIndices(s, "bones", bones, "bone");
            nameIndices(s, "ik", ik, "IK constraint");
            nameIndices(s, "transform", transform, "transform constraint");
            nameIndices(s, "path", path, "path constraint");
            skinAttachments(s);
        }
    }

    void writeEvents() {
        eachMember(member(_root, "events"), [&](const char *name, const Value &e) {
            w.stringRef(name);
            w.varintSigned(static_cast<int>(num(e, "int", 0)));
            w.floatValue(num(e, "float", 0));
            const char *s = text(e, "string");
            // A missing string is written as an empty one (01) and not as null (00).
            w.string(s ? s : "");
            const char *audio = text(e, "audio");
            w.string(audio);
            // Volume and balance are present only for an event with audio. writeEventKeys has to
            // apply the same condition, or the reader loses its place.
            if (audio) floats(e, {{"volume", 1}, {"balance", 0}});
        });
    }

    // One byte for the kind: 0 linear, 1 stepped, 2 Bezier with four floats. The number under
    // "curve" is the first of them, so "curve": 0.25 with "c3": 0.75 gives 0.25, 0, 0.75, 1.
    void curve(const Value &frame) {
        const Value *c = member(frame, "curve");
        if (!c) {
            w.byte(0);
        } else if (c->IsString()) {
            w.byte(std::strcmp(c->GetString(), "stepped") == 0 ? 1 : 0);
        } else {
            w.byte(2);
            w.floatValue(c->GetDouble());
            floats(frame, {{"c2", 0}, {"c3", 1}, {"c4", 1}});
        }
    }

    // The count of the frames in `list`, then per frame its time, what `each` writes and, but for the last frame,
    // its curve.
    template <typename F>
    void frames(const Value &list, F each, bool curves = true) {
        w.varint(list.Size());
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
            w.floatValue(num(list[i], "time", 0));
            each(list[i]);
            // A curve describes the way to the next frame, so the last one has none: three frames
            // carry two curves.
            if (curves && i + 1 < list.Size()) curve(list[i]);
        }
    }

    // Frames whose keys are only the floats `keys` names, each with its default.
    void floatFrames(const Value &list, std::initializer_list<std::pair<const char *, double>> keys) {
        frames(list, [&](const Value &f) { floats(f, keys); });
    }

    // The count of the members `key` names in `a`, then for each its index among `names` (each one a `what`) and
    // what `body` writes of its value.
    template <typename Body>
    void perNamed(const Value &a, const char *key, const std::vector<std::string> &names, const char *what,
                  Body &&body) {
        // An unknown name throws, and then nothing of the output is kept.
        eachMember(member(a, key), [&](const char *name, const Value &value) {
            w.varint(static_cast<uint32_t>(indexIn(names, name, what)));
            body(value);
        });
    }

    // The count of the timelines of `owner`, then what `body` writes of each, given its name and its keys.
    template <typename Body>
    void perTimeline(const Value &owner, Body &&body) {
        // Writes only the count; the body has to write the type byte, since its meaning depends on
        // the kind of owner.
        eachMember(&owner, body);
    }

    // Per slot: attachment, colour and two-colour timelines.
    void writeSlotTimelines(const Value &a) {
        perNamed(a, "slots", slots, "slot", [&](const Value &slot) {
            perTimeline(slot, [&](const char *name, const Value &keys) {
                if (std::strcmp(name, "attachment") == 0) {
                    // Attachments switch at once and have nothing to blend between keys, so these
                    // frames are written without curves.
                    w.byte(0);
                    frames(keys, [&](const Value &f) {
                        w.stringRef(text(f, "name"));
                    }, false);
                } else if (std::strcmp(name, "color") == 0) {
                    w.byte(1);
                    frames(keys, [&](const Value &f) {
                        w.int32(rgba(text(f, "color"), 0xffffffff));
                    });
                } else {
                    w.byte(2);
                    frames(keys, [&](const Value &f) {
                        w.int32(rgba(text(f, "light"), 0xffffffff));
                        const char *dark = text(f, "dark");
                        w.int32(dark ? static_cast<uint32_t>(std::strtoul(dark, nullptr, 16)) : 0xffffff);
                    });
                }
            });
        });
    }

    // Per bone: rotate, then translate, scale and shear timelines.
    void writeBoneTimelines(const Value &a) {
        perNamed(a, "bones", bones, "bone", [&](const Value &bone) {
            perTimeline(bone, [&](const char *name, const Value &keys) {
                if (std::strcmp(name, "rotate") == 0) {
                    w.byte(0);
                    floatFrames(keys, {{"angle", 0}});
                } else {
                    int type = std::strcmp(name, "translate") == 0 ? 1 : std::strcmp(name, "scale") == 0 ? 2 : 3;
                    // A scale key without "x" or "y" means unscaled, which is 1; for translate and
                    // shear a missing value is 0.
                    double def = type == 2 ? 1 : 0;
                    w.byte(type);
                    floatFrames(keys, {{"x", def}, {"y", def}});
                }
            });
        });
    }

    // Per IK constraint: its mix, softness, bend direction, compress and stretch keys.
    void writeIkTimelines(const Value &a) {
        perNamed(a, "ik", ik, "IK constraint", [&](const Value &c) {
            // The JSON holds the keys directly under the constraint, with no timeline names
            // between, so no type byte is written. Transform constraints work the same way.
            frames(c, [&](const Value &f) {
                floats(f, {{"mix", 1}, {"softness", 0}});
                w.byte(flag(f, "bendPositive", true) ? 1 : -1);
                w.boolean(flag(f, "compress", false));
                w.boolean(flag(f, "stretch", false));
            });
        });
    }

    // Per transform constraint: its four mixes.
    void writeTransformTimelines(const Value &a) {
        perNamed(a, "transform", transform, "transform constraint", [&](const Value &c) {
            floatFrames(c, {{"rotateMix", 1}, {"translateMix", 1}, {"scaleMix", 1}, {"shearMix", 1}});
        });
    }

    // Per path constraint: position, spacing and mix timelines.
    void writePathTimelines(const Value &a) {
        perNamed(a, "path", path, "path constraint", [&](const Value &c) {
            perTimeline(c, [&](const char *name, const Value &keys) {
                if (std::strcmp(name, "mix") == 0) {
                    w.byte(2);
                    floatFrames(keys, {{"rotateMix", 1}, {"translateMix", 1}});
                } else {
                    w.byte(std::strcmp(name, "spacing") == 0 ? 1 : 0);
                    // The value sits under the timeline's own name, as in "position": 10 inside a
                    // "position" timeline, so the name also serves as the key.
                    floatFrames(keys, {{name, 0}});
                }
            });
        });
    }

    // Per skin, slot and attachment: the deform keys.
    void writeDeformTimelines(const Value &a) {
        // The skin index counts the default skin as 0 and the others after it, the order in which
        // writeSkins writes them.
        perNamed(a, "deform", skins, "skin", [&](const Value &skin) {
            eachMember(&skin, [&](const char *slotName, const Value &slot) {
                w.varint(static_cast<uint32_t>(indexIn(slots, slotName, "slot")));
                eachMember(&slot, [&](const char *name, const Value &keys) {
                    w.stringRef(name);
                    frames(keys, [&](const Value &f) {
                        const Value *v = member(f, "vertices");
                        // A key without vertices returns to the undeformed shape and is a single
                        // 0, with no offset after it.
                        if (!v) {
                            w.varint(0);
                            return;
                        }
                        // The count comes before the offset: six values from offset 2 give 06, 02
                        // and then six floats.
                        w.varint(v->Size());
                        w.varint(static_cast<uint32_t>(num(f, "offset", 0)));
                        for (auto &x : v->GetArray()) w.floatValue(x.GetDouble());
                    });
                });
            });
        });
    }

    // The draw-order keys with their slot offsets.
    void writeDrawOrder(const Value &a) {
        eachOf(member(a, "drawOrder"), [&](const Value &f) {
            w.floatValue(num(f, "time", 0));
            eachOf(member(f, "offsets"), [&](const Value &o) {
                w.varint(static_cast<uint32_t>(indexIn(slots, text(o, "slot"), "slot")));
                // Goes through int first, because converting a negative double straight to
                // unsigned is undefined. A negative offset then wraps: -1 is written as ff ff ff
                // ff 0f.
                w.varint(static_cast<uint32_t>(static_cast<int>(num(o, "offset", 0))));
            });
        });
    }

    // The event keys, with what each changes of its event's defaults.
    void writeEventKeys(const Value &a) {
        eachOf(member(a, "events"), [&](const Value &f) {
            w.floatValue(num(f, "time", 0));
            const char *name = text(f, "name");
            w.varint(static_cast<uint32_t>(indexIn(events, name, "event")));
            // Both lookups are sure to succeed, because indexIn has just thrown if the name was
            // not among the events.
            const Value &eventData = member(_root, "events")->FindMember(name)->value;
            // The key's own value wins, then the event's, then 0. The file stores the result, so
            // the reader need not fall back for these two.
            w.varintSigned(static_cast<int>(num(f, "int", num(eventData, "int", 0))));
            w.floatValue(num(f, "float", num(eventData, "float", 0)));
            const char *s = text(f, "string");
            // The flag tells a key with its own string, even an empty one, from a key that leaves
            // the event's string in force.
            w.boolean(s != nullptr);
            if (s) w.string(s);
            if (text(eventData, "audio")) floats(f, {{"volume", 1}, {"balance", 0}});
        });
    }

    void writeAnimations() {
        eachMember(member(_root, "animations"), [&](const char *name, const Value &a) {
            // All eight parts follow for each animation, in this order. One that the JSON lacks
            // still writes its 0, which keeps the reader in step.
            w.string(name);
            writeSlotTimelines(a);
            writeBoneTimelines(a);
            writeIkTimelines(a);
            writeTransformTimelines(a);
            writePathTimelines(a);
            writeDeformTimelines(a);
            writeDrawOrder(a);
            writeEventKeys(a);
        });
    }
};

} // namespace

// An empty result means failure, and only then is `error` set; a successful one is never empty, as
// the header alone takes some bytes.
std::vector<unsigned char> jsonToBinary(const std::string &json, std::string &error) {
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    if (doc.HasParseError() || !doc.IsObject()) {
        error = "not a JSON object";
        return {};
    }
    try {
        // The document outlives the Converter that refers to it, and the returned bytes hold no
        // pointers into it.
        return Converter(doc).run();
    } catch (const std::exception &e) {
        error = e.what();
        return {};
    }
}

} // namespace spinetest
