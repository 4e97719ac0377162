#pragma once

// Pieces the skeleton readers share: the fault they raise and catch at their top, owners that free what a failed
// read made, look-ups by name, colour text, names of enumerations and draw orders from offsets.

#include "spine.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_map>

namespace spine {
namespace reader {

struct Fault {
    char message[256];
};

[[noreturn]] inline void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] inline void fail(const char *format, ...) {
    Fault fault;
    va_list args;
    va_start(args, format);
    std::vsnprintf(fault.message, sizeof(fault.message), format, args);
    va_end(args);
    throw fault;
}

// Deletes the object unless released.
template <typename T>
class Owned {
public:
    explicit Owned(T *object) : _object(object) {}
    ~Owned() { delete _object; }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    T *get() const { return _object; }
    T *operator->() const { return _object; }
    T &operator*() const { return *_object; }
    T *release() {
        T *object = _object;
        _object = nullptr;
        return object;
    }

private:
    T *_object;
};

// Deletes the timelines of an animation that failed to read.
class TimelineGuard {
public:
    explicit TimelineGuard(Vector<Timeline *> &timelines) : _timelines(&timelines) {}
    ~TimelineGuard() {
        if (_timelines) deleteAll(*_timelines);
    }
    void release() { _timelines = nullptr; }

private:
    Vector<Timeline *> *_timelines;
};

// Finds named items of a list the way a scan from its start does (the first of equal names wins; equal as String's
// == has it), through a hash of the names: a reader looks up every bone's parent by name, and a scan per look-up
// makes a long chain of bones quadratic. The list may grow between look-ups, but nothing in it may move.
template <typename T>
class NameIndex {
public:
    explicit NameIndex(Vector<T *> &items) : _items(items) {}

    // The position of the first item of that name, or -1.
    int indexOf(const String &name) {
        if (!name.buffer()) return scan(name);
        for (; _indexed < _items.size(); ++_indexed) {
            const String &itemName = _items[_indexed]->getName();
            if (itemName.buffer()) _positions.emplace(key(itemName), static_cast<int>(_indexed));
        }
        auto found = _positions.find(key(name));
        return found == _positions.end() ? -1 : found->second;
    }
    T *find(const String &name) {
        int i = indexOf(name);
        return i < 0 ? nullptr : _items[static_cast<size_t>(i)];
    }

private:
    // Equal keys for equal names: the text up to its first NUL and the length.
    static std::string key(const String &name) {
        std::string k(name.buffer());
        k.push_back('\0');
        k += std::to_string(name.length());
        return k;
    }
    int scan(const String &name) {
        for (size_t i = 0; i < _items.size(); ++i)
            if (_items[i]->getName() == name) return static_cast<int>(i);
        return -1;
    }

    Vector<T *> &_items;
    size_t _indexed = 0;
    std::unordered_map<std::string, int> _positions;
};

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "RRGGBBAA" or "RRGGBB" (alpha 1 when hasAlpha); without hasAlpha only red, green and blue are set.
inline bool parseColor(const char *text, Color &out, bool hasAlpha) {
    if (*text == '#') ++text;
    size_t length = std::strlen(text);
    if (length != 6 && length != 8) return false;
    float channels[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < length / 2; ++i) {
        int hi = hexDigit(text[i * 2]), lo = hexDigit(text[i * 2 + 1]);
        if (hi < 0 || lo < 0) return false;
        channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out.r = channels[0];
    out.g = channels[1];
    out.b = channels[2];
    if (hasAlpha) out.a = channels[3];
    return true;
}

inline int indexOfName(const String &name, std::initializer_list<const char *> names) {
    int i = 0;
    for (const char *candidate : names) {
        if (name.buffer() && std::strcmp(name.buffer(), candidate) == 0) return i;
        ++i;
    }
    return -1;
}

inline int nonNegative(int value, const char *what) {
    if (value < 0) fail("negative %s", what);
    return value;
}

// The draw order of a frame from the slots that moved: getOffset(i, slot, offset) gives the i-th moved slot (in
// setup order) and how far it moved.
template <typename GetOffset>
void drawOrderFromOffsets(int slotCount, int offsetCount, Vector<int> &order, GetOffset getOffset) {
    if (offsetCount > slotCount) fail("draw order moves %d of %d slots", offsetCount, slotCount);
    order.setSize(static_cast<size_t>(slotCount), -1);
    Vector<int> unchanged;
    unchanged.setSize(static_cast<size_t>(slotCount - offsetCount), 0);
    int originalIndex = 0, unchangedIndex = 0;
    for (int i = 0; i < offsetCount; ++i) {
        int slot = 0, offset = 0;
        getOffset(i, slot, offset);
        if (slot < originalIndex || slot >= slotCount) fail("draw order slot %d out of order", slot);
        while (originalIndex != slot) {
            if (unchangedIndex >= slotCount - offsetCount) fail("bad draw order");
            unchanged[unchangedIndex++] = originalIndex++;
        }
        long long position = static_cast<long long>(originalIndex) + offset;
        if (position < 0 || position >= slotCount || order[static_cast<size_t>(position)] != -1)
            fail("draw order offset %d of slot %d leaves the slots", offset, slot);
        order[static_cast<size_t>(position)] = originalIndex++;
    }
    while (originalIndex < slotCount) {
        if (unchangedIndex >= slotCount - offsetCount) fail("bad draw order");
        unchanged[unchangedIndex++] = originalIndex++;
    }
    for (int i = slotCount - 1; i >= 0; --i) {
        if (order[i] == -1) {
            if (unchangedIndex <= 0) fail("bad draw order");
            order[i] = unchanged[--unchangedIndex];
        }
    }
}

} // namespace reader
} // namespace spine
