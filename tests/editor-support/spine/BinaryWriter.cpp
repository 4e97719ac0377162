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

struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Writer {
public:
    std::vector<unsigned char> out;
    std::vector<std::string> strings;
    std::map<std::string, int> stringIndex;

    void byte(int v) { out.push_back(static_cast<unsigned char>(v & 0xff)); }
    void boolean(bool v) { byte(v ? 1 : 0); }
    void int32(uint32_t v) {
        byte(static_cast<int>(v >> 24));
        byte(static_cast<int>(v >> 16));
        byte(static_cast<int>(v >> 8));
        byte(static_cast<int>(v));
    }
    void floatValue(double v) {
        float f = static_cast<float>(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        int32(bits);
    }
    void varint(uint32_t v) {
        do {
            unsigned char b = v & 0x7f;
            v >>= 7;
            if (v) b |= 0x80;
            out.push_back(b);
        } while (v);
    }
    void varintSigned(int v) { varint((static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31)); }
    void string(const char *s) {
        if (!s) {
            varint(0);
            return;
        }
        size_t n = std::strlen(s);
        varint(static_cast<uint32_t>(n + 1));
        out.insert(out.end(), s, s + n);
    }
    void stringRef(const char *s) {
        if (!s) {
            varint(0);
            return;
        }
        auto it = stringIndex.find(s);
        if (it == stringIndex.end()) throw WriteError(std::string("string not collected: ") + s);
        varint(static_cast<uint32_t>(it->second + 1));
    }
    void collect(const char *s) {
        if (!s || stringIndex.count(s)) return;
        stringIndex[s] = static_cast<int>(strings.size());
        strings.push_back(s);
    }
};

const Value *member(const Value &v, const char *name) {
    if (!v.IsObject()) return nullptr;
    auto it = v.FindMember(name);
    return it == v.MemberEnd() ? nullptr : &it->value;
}
double num(const Value &v, const char *name, double def) {
    const Value *m = member(v, name);
    return m && m->IsNumber() ? m->GetDouble() : def;
}
bool flag(const Value &v, const char *name, bool def) {
    const Value *m = member(v, name);
    return m && m->IsBool() ? m->GetBool() : def;
}
const char *text(const Value &v, const char *name) {
    const Value *m = member(v, name);
    return m && m->IsString() ? m->GetString() : nullptr;
}

uint32_t rgba(const char *hex, uint32_t def) {
    if (!hex) return def;
    uint32_t v = static_cast<uint32_t>(std::strtoul(hex, nullptr, 16));
    return std::strlen(hex) == 6 ? (v << 8) | 0xff : v;
}

int indexIn(const std::vector<std::string> &names, const char *name, const char *what) {
    if (name)
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
    throw WriteError(std::string(what) + " not found: " + (name ? name : "(none)"));
}

int modeIndex(const char *value, std::initializer_list<const char *> names, int def) {
    if (!value) return def;
    int i = 0;
    for (const char *n : names) {
        if (std::strcmp(n, value) == 0) return i;
        ++i;
    }
    throw WriteError(std::string("unknown mode: ") + value);
}

class Converter {
public:
    explicit Converter(const Value &root) : _root(root) {}

    std::vector<unsigned char> run() {
        collectNames();
        const Value *skeleton = member(_root, "skeleton");
        static const Value empty(rapidjson::kObjectType);
        const Value &sk = skeleton ? *skeleton : empty;
        w.string(text(sk, "hash"));
        w.string(text(sk, "spine"));
        w.floatValue(num(sk, "x", 0));
        w.floatValue(num(sk, "y", 0));
        w.floatValue(num(sk, "width", 0));
        w.floatValue(num(sk, "height", 0));
        w.boolean(true);
        w.floatValue(num(sk, "fps", 30));
        w.string(text(sk, "images"));
        w.string(text(sk, "audio"));

        w.varint(static_cast<uint32_t>(w.strings.size()));
        for (const std::string &s : w.strings) w.string(s.c_str());

        writeBones();
        writeSlots();
        writeConstraints();
        writeSkins();
        writeEvents();
        writeAnimations();
        return std::move(w.out);
    }

private:
    const Value &_root;
    Writer w;
    std::vector<std::string> bones, slots, ik, transform, path, skins, events;

    const Value &arrayOf(const char *name) {
        static const Value empty(rapidjson::kArrayType);
        const Value *v = member(_root, name);
        return v && v->IsArray() ? *v : empty;
    }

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
        for (auto &s : arrayOf("skins").GetArray()) {
            const char *name = text(s, "name");
            if (std::strcmp(name, "default") != 0) skins.push_back(name);
            w.collect(name);
            const Value *attachments = member(s, "attachments");
            if (!attachments) continue;
            for (auto &slot : attachments->GetObject()) {
                for (auto &entry : slot.value.GetObject()) {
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
                events.push_back(e.name.GetString());
                w.collect(e.name.GetString());
            }
        }
        if (const Value *animations = member(_root, "animations")) {
            for (auto &a : animations->GetObject()) {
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
            if (i > 0) w.varint(static_cast<uint32_t>(indexIn(bones, text(b, "parent"), "bone")));
            w.floatValue(num(b, "rotation", 0));
            w.floatValue(num(b, "x", 0));
            w.floatValue(num(b, "y", 0));
            w.floatValue(num(b, "scaleX", 1));
            w.floatValue(num(b, "scaleY", 1));
            w.floatValue(num(b, "shearX", 0));
            w.floatValue(num(b, "shearY", 0));
            w.floatValue(num(b, "length", 0));
            w.varint(static_cast<uint32_t>(modeIndex(text(b, "transform"), {"normal", "onlyTranslation",
                                                     "noRotationOrReflection", "noScale", "noScaleOrReflection"}, 0)));
            w.boolean(flag(b, "skin", false));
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
            w.int32(dark ? static_cast<uint32_t>(std::strtoul(dark, nullptr, 16)) : 0xffffffffu);
            w.stringRef(text(s, "attachment"));
            w.varint(static_cast<uint32_t>(modeIndex(text(s, "blend"), {"normal", "additive", "multiply", "screen"}, 0)));
        }
    }

    void boneIndices(const Value &c) {
        const Value *list = member(c, "bones");
        w.varint(list ? list->Size() : 0);
        if (list)
            for (auto &b : list->GetArray()) w.varint(static_cast<uint32_t>(indexIn(bones, b.GetString(), "bone")));
    }

    void writeConstraints() {
        const Value &ikList = arrayOf("ik");
        w.varint(ikList.Size());
        for (auto &c : ikList.GetArray()) {
            w.string(text(c, "name"));
            w.varint(static_cast<uint32_t>(num(c, "order", 0)));
            w.boolean(flag(c, "skin", false));
            boneIndices(c);
            w.varint(static_cast<uint32_t>(indexIn(bones, text(c, "target"), "bone")));
            w.floatValue(num(c, "mix", 1));
            w.floatValue(num(c, "softness", 0));
            w.byte(flag(c, "bendPositive", true) ? 1 : -1);
            w.boolean(flag(c, "compress", false));
            w.boolean(flag(c, "stretch", false));
            w.boolean(flag(c, "uniform", false));
        }
        const Value &tList = arrayOf("transform");
        w.varint(tList.Size());
        for (auto &c : tList.GetArray()) {
            w.string(text(c, "name"));
            w.varint(static_cast<uint32_t>(num(c, "order", 0)));
            w.boolean(flag(c, "skin", false));
            boneIndices(c);
            w.varint(static_cast<uint32_t>(indexIn(bones, text(c, "target"), "bone")));
            w.boolean(flag(c, "local", false));
            w.boolean(flag(c, "relative", false));
            for (const char *k : {"rotation", "x", "y", "scaleX", "scaleY", "shearY"}) w.floatValue(num(c, k, 0));
            for (const char *k : {"rotateMix", "translateMix", "scaleMix", "shearMix"}) w.floatValue(num(c, k, 1));
        }
        const Value &pList = arrayOf("path");
        w.varint(pList.Size());
        for (auto &c : pList.GetArray()) {
            w.string(text(c, "name"));
            w.varint(static_cast<uint32_t>(num(c, "order", 0)));
            w.boolean(flag(c, "skin", false));
            boneIndices(c);
            w.varint(static_cast<uint32_t>(indexIn(slots, text(c, "target"), "slot")));
            w.varint(static_cast<uint32_t>(modeIndex(text(c, "positionMode"), {"fixed", "percent"}, 1)));
            w.varint(static_cast<uint32_t>(modeIndex(text(c, "spacingMode"), {"length", "fixed", "percent"}, 0)));
            w.varint(static_cast<uint32_t>(modeIndex(text(c, "rotateMode"), {"tangent", "chain", "chainScale"}, 0)));
            w.floatValue(num(c, "rotation", 0));
            w.floatValue(num(c, "position", 0));
            w.floatValue(num(c, "spacing", 0));
            w.floatValue(num(c, "rotateMix", 1));
            w.floatValue(num(c, "translateMix", 1));
        }
    }

    void vertices(const Value &map, size_t vertexCount) {
        const Value &v = *member(map, "vertices");
        if (v.Size() == vertexCount * 2) {
            w.boolean(false);
            for (auto &x : v.GetArray()) w.floatValue(x.GetDouble());
            return;
        }
        w.boolean(true);
        for (rapidjson::SizeType i = 0; i < v.Size();) {
            int boneCount = v[i++].GetInt();
            w.varint(static_cast<uint32_t>(boneCount));
            for (int b = 0; b < boneCount; ++b, i += 4) {
                w.varint(static_cast<uint32_t>(v[i].GetDouble()));
                w.floatValue(v[i + 1].GetDouble());
                w.floatValue(v[i + 2].GetDouble());
                w.floatValue(v[i + 3].GetDouble());
            }
        }
    }

    void shortArray(const Value *list) {
        w.varint(list ? list->Size() : 0);
        if (list)
            for (auto &x : list->GetArray()) {
                int v = static_cast<int>(x.GetDouble());
                w.byte(v >> 8);
                w.byte(v);
            }
    }

    void attachment(const char *key, const Value &a) {
        w.stringRef(text(a, "name"));
        const char *type = text(a, "type");
        int kind = modeIndex(type, {"region", "boundingbox", "mesh", "linkedmesh", "path", "point", "clipping"}, 0);
        if (kind == 2 && member(a, "parent")) kind = 3;
        w.byte(kind);
        uint32_t color = rgba(text(a, "color"), 0xffffffff);
        switch (kind) {
        case 0:
            w.stringRef(text(a, "path"));
            w.floatValue(num(a, "rotation", 0));
            w.floatValue(num(a, "x", 0));
            w.floatValue(num(a, "y", 0));
            w.floatValue(num(a, "scaleX", 1));
            w.floatValue(num(a, "scaleY", 1));
            w.floatValue(num(a, "width", 32));
            w.floatValue(num(a, "height", 32));
            w.int32(color);
            break;
        case 1: {
            size_t n = static_cast<size_t>(num(a, "vertexCount", 0));
            w.varint(static_cast<uint32_t>(n));
            vertices(a, n);
            w.int32(rgba(text(a, "color"), 0));
            break;
        }
        case 2: {
            w.stringRef(text(a, "path"));
            w.int32(color);
            const Value &uvs = *member(a, "uvs");
            size_t n = uvs.Size() / 2;
            w.varint(static_cast<uint32_t>(n));
            for (auto &x : uvs.GetArray()) w.floatValue(x.GetDouble());
            shortArray(member(a, "triangles"));
            vertices(a, n);
            w.varint(static_cast<uint32_t>(num(a, "hull", 0)));
            shortArray(member(a, "edges"));
            w.floatValue(num(a, "width", 32));
            w.floatValue(num(a, "height", 32));
            break;
        }
        case 3:
            w.stringRef(text(a, "path"));
            w.int32(color);
            w.stringRef(text(a, "skin"));
            w.stringRef(text(a, "parent"));
            w.boolean(flag(a, "deform", true));
            w.floatValue(num(a, "width", 32));
            w.floatValue(num(a, "height", 32));
            break;
        case 4: {
            w.boolean(flag(a, "closed", false));
            w.boolean(flag(a, "constantSpeed", true));
            size_t n = static_cast<size_t>(num(a, "vertexCount", 0));
            w.varint(static_cast<uint32_t>(n));
            vertices(a, n);
            for (auto &x : member(a, "lengths")->GetArray()) w.floatValue(x.GetDouble());
            w.int32(color);
            break;
        }
        case 5:
            w.floatValue(num(a, "rotation", 0));
            w.floatValue(num(a, "x", 0));
            w.floatValue(num(a, "y", 0));
            w.int32(color);
            break;
        case 6: {
            const char *end = text(a, "end");
            w.varint(end ? static_cast<uint32_t>(indexIn(slots, end, "slot")) : 0);
            size_t n = static_cast<size_t>(num(a, "vertexCount", 0));
            w.varint(static_cast<uint32_t>(n));
            vertices(a, n);
            w.int32(color);
            break;
        }
        }
        (void)key;
    }

    void skinAttachments(const Value &skin) {
        const Value *attachments = member(skin, "attachments");
        w.varint(attachments ? attachments->MemberCount() : 0);
        if (!attachments) return;
        for (auto &slot : attachments->GetObject()) {
            w.varint(static_cast<uint32_t>(indexIn(slots, slot.name.GetString(), "slot")));
            w.varint(slot.value.MemberCount());
            for (auto &entry : slot.value.GetObject()) {
                w.stringRef(entry.name.GetString());
                attachment(entry.name.GetString(), entry.value);
            }
        }
    }

    void nameIndices(const Value &skin, const char *key, const std::vector<std::string> &names, const char *what) {
        const Value *list = member(skin, key);
        w.varint(list ? list->Size() : 0);
        if (list)
            for (auto &n : list->GetArray()) w.varint(static_cast<uint32_t>(indexIn(names, n.GetString(), what)));
    }

    void writeSkins() {
        const Value &list = arrayOf("skins");
        const Value *defaultSkin = nullptr;
        for (auto &s : list.GetArray())
            if (std::strcmp(text(s, "name"), "default") == 0) defaultSkin = &s;
        if (defaultSkin)
            skinAttachments(*defaultSkin);
        else
            w.varint(0);
        w.varint(static_cast<uint32_t>(list.Size() - (defaultSkin ? 1 : 0)));
        for (auto &s : list.GetArray()) {
            if (&s == defaultSkin) continue;
            w.stringRef(text(s, "name"));
            nameIndices(s, "bones", bones, "bone");
            nameIndices(s, "ik", ik, "IK constraint");
            nameIndices(s, "transform", transform, "transform constraint");
            nameIndices(s, "path", path, "path constraint");
            skinAttachments(s);
        }
    }

    void writeEvents() {
        const Value *ev = member(_root, "events");
        w.varint(ev ? ev->MemberCount() : 0);
        if (!ev) return;
        for (auto &e : ev->GetObject()) {
            w.stringRef(e.name.GetString());
            w.varintSigned(static_cast<int>(num(e.value, "int", 0)));
            w.floatValue(num(e.value, "float", 0));
            const char *s = text(e.value, "string");
            w.string(s ? s : "");
            const char *audio = text(e.value, "audio");
            w.string(audio);
            if (audio) {
                w.floatValue(num(e.value, "volume", 1));
                w.floatValue(num(e.value, "balance", 0));
            }
        }
    }

    void curve(const Value &frame) {
        const Value *c = member(frame, "curve");
        if (!c) {
            w.byte(0);
        } else if (c->IsString()) {
            w.byte(std::strcmp(c->GetString(), "stepped") == 0 ? 1 : 0);
        } else {
            w.byte(2);
            w.floatValue(c->GetDouble());
            w.floatValue(num(frame, "c2", 0));
            w.floatValue(num(frame, "c3", 1));
            w.floatValue(num(frame, "c4", 1));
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
            if (curves && i + 1 < list.Size()) curve(list[i]);
        }
    }

    // Frames whose keys are only the floats `keys` names, each with its default.
    void floatFrames(const Value &list, std::initializer_list<std::pair<const char *, double>> keys) {
        frames(list, [&](const Value &f) {
            for (const auto &[key, fallback] : keys) w.floatValue(num(f, key, fallback));
        });
    }

    // The count of the members `key` names in `a`, then for each its index among `names` (each one a `what`) and
    // what `body` writes of its value.
    template <typename Body>
    void perNamed(const Value &a, const char *key, const std::vector<std::string> &names, const char *what,
                  Body &&body) {
        const Value *map = member(a, key);
        w.varint(map ? map->MemberCount() : 0);
        if (map)
            for (auto &entry : map->GetObject()) {
                w.varint(static_cast<uint32_t>(indexIn(names, entry.name.GetString(), what)));
                body(entry.value);
            }
    }

    // The count of the timelines of `owner`, then what `body` writes of each, given its name and its keys.
    template <typename Body>
    void perTimeline(const Value &owner, Body &&body) {
        w.varint(owner.MemberCount());
        for (auto &tl : owner.GetObject()) body(tl.name.GetString(), tl.value);
    }

    // Per slot: attachment, colour and two-colour timelines.
    void writeSlotTimelines(const Value &a) {
        perNamed(a, "slots", slots, "slot", [&](const Value &slot) {
            perTimeline(slot, [&](const char *name, const Value &keys) {
                if (std::strcmp(name, "attachment") == 0) {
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
            frames(c, [&](const Value &f) {
                w.floatValue(num(f, "mix", 1));
                w.floatValue(num(f, "softness", 0));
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
                    floatFrames(keys, {{name, 0}});
                }
            });
        });
    }

    // Per skin, slot and attachment: the deform keys.
    void writeDeformTimelines(const Value &a) {
        perNamed(a, "deform", skins, "skin", [&](const Value &skin) {
            w.varint(skin.MemberCount());
            for (auto &slot : skin.GetObject()) {
                w.varint(static_cast<uint32_t>(indexIn(slots, slot.name.GetString(), "slot")));
                w.varint(slot.value.MemberCount());
                for (auto &att : slot.value.GetObject()) {
                    w.stringRef(att.name.GetString());
                    frames(att.value, [&](const Value &f) {
                        const Value *v = member(f, "vertices");
                        if (!v) {
                            w.varint(0);
                            return;
                        }
                        w.varint(v->Size());
                        w.varint(static_cast<uint32_t>(num(f, "offset", 0)));
                        for (auto &x : v->GetArray()) w.floatValue(x.GetDouble());
                    });
                }
            }
        });
    }

    // The draw-order keys with their slot offsets.
    void writeDrawOrder(const Value &a) {
        const Value *drawOrder = member(a, "drawOrder");
        w.varint(drawOrder ? drawOrder->Size() : 0);
        if (drawOrder)
            for (auto &f : drawOrder->GetArray()) {
                w.floatValue(num(f, "time", 0));
                const Value *offsets = member(f, "offsets");
                w.varint(offsets ? offsets->Size() : 0);
                if (offsets)
                    for (auto &o : offsets->GetArray()) {
                        w.varint(static_cast<uint32_t>(indexIn(slots, text(o, "slot"), "slot")));
                        w.varint(static_cast<uint32_t>(static_cast<int>(num(o, "offset", 0))));
                    }
            }
    }

    // The event keys, with what each changes of its event's defaults.
    void writeEventKeys(const Value &a) {
        const Value *ev = member(a, "events");
        w.varint(ev ? ev->Size() : 0);
        if (ev)
            for (auto &f : ev->GetArray()) {
                w.floatValue(num(f, "time", 0));
                const char *name = text(f, "name");
                w.varint(static_cast<uint32_t>(indexIn(events, name, "event")));
                const Value &eventData = member(_root, "events")->FindMember(name)->value;
                w.varintSigned(static_cast<int>(num(f, "int", num(eventData, "int", 0))));
                w.floatValue(num(f, "float", num(eventData, "float", 0)));
                const char *s = text(f, "string");
                w.boolean(s != nullptr);
                if (s) w.string(s);
                if (text(eventData, "audio")) {
                    w.floatValue(num(f, "volume", 1));
                    w.floatValue(num(f, "balance", 0));
                }
            }
    }

    void writeAnimations() {
        const Value *animations = member(_root, "animations");
        w.varint(animations ? animations->MemberCount() : 0);
        if (!animations) return;
        for (auto &anim : animations->GetObject()) {
            w.string(anim.name.GetString());
            const Value &a = anim.value;
            writeSlotTimelines(a);
            writeBoneTimelines(a);
            writeIkTimelines(a);
            writeTransformTimelines(a);
            writePathTimelines(a);
            writeDeformTimelines(a);
            writeDrawOrder(a);
            writeEventKeys(a);
        }
    }
};

} // namespace

std::vector<unsigned char> jsonToBinary(const std::string &json, std::string &error) {
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    if (doc.HasParseError() || !doc.IsObject()) {
        error = "not a JSON object";
        return {};
    }
    try {
        return Converter(doc).run();
    } catch (const std::exception &e) {
        error = e.what();
        return {};
    }
}

} // namespace spinetest
