/*
 * Routes the runtime's memory and file access through one replaceable extension object, and builds
 * the string, type identity and maths helpers on top of it. Operator new, operator delete and the
 * string code all ask for the current instance at each call, so a block is released by whichever
 * instance is installed at that time, not by the one that allocated it. Strings hold a private
 * zero-terminated copy of their text unless they are told to take over a buffer.
 */
#include "SpineCore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace spine {

SpineExtension *SpineExtension::_instance = nullptr;

SpineExtension::SpineExtension() = default;
SpineExtension::~SpineExtension() = default;
void SpineExtension::_ended(void *, const char *, int) {}

SpineExtension *SpineExtension::getInstance() {
    if (!_instance) _instance = getDefaultExtension();
    return _instance;
}

// A new instance must be able to release blocks that an earlier one handed out, because later
// frees go to it.
void SpineExtension::setInstance(SpineExtension *inValue) { _instance = inValue; }

char *SpineExtension::readFile(const String &path, int *length) { return getInstance()->_readFile(path, length); }

DefaultSpineExtension::DefaultSpineExtension() = default;
DefaultSpineExtension::~DefaultSpineExtension() = default;

void *DefaultSpineExtension::_alloc(size_t size, const char *, int) {
    // The result of malloc(0) varies between C libraries; returning null gives a size of zero one
    // meaning.
    if (size == 0) return nullptr;
    return ::malloc(size);
}

void *DefaultSpineExtension::_calloc(size_t size, const char *, int) {
    if (size == 0) return nullptr;
    return ::calloc(1, size);
}

void *DefaultSpineExtension::_realloc(void *ptr, size_t size, const char *, int) {
    // Size zero acts as a free, matching _alloc, where zero bytes is null.
    if (size == 0) {
        ::free(ptr);
        return nullptr;
    }
    return ::realloc(ptr, size);
}

void DefaultSpineExtension::_free(void *mem, const char *, int) { ::free(mem); }

// Returns a block of exactly the file's size, with no terminating zero added. The length stays 0
// unless the whole file was read, and an empty file gives null just like a missing one.
char *DefaultSpineExtension::_readFile(const String &path, int *length) {
    *length = 0;
    if (!path.buffer()) return nullptr;
    FILE *file = std::fopen(path.buffer(), "rb");
    if (!file) return nullptr;
    char *data = nullptr;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        // The upper bound keeps the size within the int that reports it.
        if (size > 0 && size < 0x7fffffffL && std::fseek(file, 0, SEEK_SET) == 0) {
            data = SpineExtension::alloc<char>(static_cast<size_t>(size), __FILE__, __LINE__);
            if (data && std::fread(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
                *length = static_cast<int>(size);
            } else {
                SpineExtension::free(data, __FILE__, __LINE__);
                data = nullptr;
            }
        }
    }
    std::fclose(file);
    return data;
}

__attribute__((weak)) SpineExtension *getDefaultExtension() {
    static DefaultSpineExtension extension;
    return &extension;
}

// Memory comes zeroed from _calloc, so the bytes of a new object are 0 before its constructor
// runs.
void *ExtensionAllocated::operator new(size_t sz) {
    return SpineExtension::getInstance()->_calloc(sz, __FILE__, __LINE__);
}
void *ExtensionAllocated::operator new(size_t sz, const char *file, int line) {
    return SpineExtension::getInstance()->_calloc(sz, file, line);
}
void *ExtensionAllocated::operator new(size_t, void *ptr) { return ptr; }
void ExtensionAllocated::operator delete(void *p, const char *file, int line) { SpineExtension::free(p, file, line); }
// Pairs with placement new: the storage belongs to whoever supplied it, so nothing is released.
void ExtensionAllocated::operator delete(void *, void *) {}
void ExtensionAllocated::operator delete(void *p) { SpineExtension::free(p, __FILE__, __LINE__); }
SpineObject::~SpineObject() = default;

RTTI::RTTI(const char *className) : _className(className), _pBaseRTTI(nullptr) {}
RTTI::RTTI(const char *className, const RTTI &baseRTTI) : _className(className), _pBaseRTTI(&baseRTTI) {}

// Walks from this record up through its bases and compares addresses, not names. A class counts as
// an instance of itself.
bool RTTI::instanceOf(const RTTI &rtti) const {
    for (const RTTI *p = this; p; p = p->_pBaseRTTI)
        if (p == &rtti) return true;
    return false;
}

// ---- String

static char *copyText(const char *chars, size_t length) {
    char *b = SpineExtension::alloc<char>(length + 1, __FILE__, __LINE__);
    if (length) std::memcpy(b, chars, length);
    b[length] = 0;
    return b;
}

// With own set, the buffer is adopted rather than copied and is later freed through the extension,
// so it must have been allocated there.
String::String(const char *chars, bool own) {
    if (!chars) {
        _length = 0;
        _buffer = nullptr;
    } else {
        _length = std::strlen(chars);
        _buffer = own ? const_cast<char *>(chars) : copyText(chars, _length);
    }
}

String::String(const char *chars, size_t length) : _length(length), _buffer(copyText(chars, length)) {}

// A copy of the string's text; none when it has none.
static char *copyOf(const String &other) { return other.buffer() ? copyText(other.buffer(), other.length()) : nullptr; }

String::String(const String &other)
    : SpineObject(), _length(other.buffer() ? other.length() : 0), _buffer(copyOf(other)) {}

String::~String() {
    if (_buffer) SpineExtension::free(_buffer, __FILE__, __LINE__);
}

// Both strings point at the same buffer afterwards. The other one must let go with unown() before
// it is destroyed or assigned, or the text would be freed twice.
void String::own(const String &other) {
    if (this == &other) return;
    if (_buffer) SpineExtension::free(_buffer, __FILE__, __LINE__);
    _length = other._length;
    _buffer = other._buffer;
}

void String::own(const char *chars) {
    // Freeing first would destroy the very text being handed over.
    if (_buffer == chars) return;
    if (_buffer) SpineExtension::free(_buffer, __FILE__, __LINE__);
    _length = chars ? std::strlen(chars) : 0;
    _buffer = const_cast<char *>(chars);
}

// Drops the buffer without freeing it; whoever took it over now has to.
void String::unown() {
    _length = 0;
    _buffer = nullptr;
}

String &String::operator=(const String &other) {
    if (this == &other) return *this;
    char *old = _buffer;
    _length = other._buffer ? other._length : 0;
    _buffer = copyOf(other);
    if (old) SpineExtension::free(old, __FILE__, __LINE__);
    return *this;
}

String &String::operator=(String &&other) noexcept {
    if (this == &other) return *this;
    if (_buffer) SpineExtension::free(_buffer, __FILE__, __LINE__);
    _length = other._length;
    _buffer = other._buffer;
    // Leaves the source without a buffer, so its destructor does not free the text just taken.
    other._length = 0;
    other._buffer = nullptr;
    return *this;
}

String &String::operator=(const char *chars) {
    if (_buffer == chars) return *this;
    // The old buffer is kept until the copy is made, since chars may point into it.
    char *old = _buffer;
    if (!chars) {
        _length = 0;
        _buffer = nullptr;
    } else {
        _length = std::strlen(chars);
        _buffer = copyText(chars, _length);
    }
    if (old) SpineExtension::free(old, __FILE__, __LINE__);
    return *this;
}

String &String::append(const char *chars) {
    if (!chars) return *this;
    size_t len = std::strlen(chars);
    char *b = SpineExtension::alloc<char>(_length + len + 1, __FILE__, __LINE__);
    if (_length) std::memcpy(b, _buffer, _length);
    // Copies the terminating zero too: "abc" plus "de" allocates 6 bytes and copies 3, then 3. The
    // old buffer is freed only after this, so a string can append its own text.
    std::memcpy(b + _length, chars, len + 1);
    if (_buffer) SpineExtension::free(_buffer, __FILE__, __LINE__);
    _buffer = b;
    _length += len;
    return *this;
}

String &String::append(const String &other) {
    if (!other._buffer) return *this;
    String copy(other);
    return append(copy.buffer());
}

String &String::append(int other) {
    char str[32];
    std::snprintf(str, sizeof(str), "%d", other);
    return append(str);
}

String &String::append(float other) {
    char str[64];
    std::snprintf(str, sizeof(str), "%f", other);
    return append(str);
}

bool String::startsWith(const String &needle) const {
    if (needle._length > _length) return false;
    // Also keeps null buffers away from memcmp.
    if (needle._length == 0) return true;
    return std::memcmp(_buffer, needle._buffer, needle._length) == 0;
}

int String::lastIndexOf(char c) const {
    // The counter runs one above the index because size_t cannot go below zero.
    for (size_t i = _length; i > 0; --i)
        if (_buffer[i - 1] == c) return static_cast<int>(i - 1);
    return -1;
}

String String::substring(int startIndex, int length) const {
    // A range that does not fit gives a string without a buffer, not a shortened one: on "spine",
    // (1, 3) yields "pin" but (3, 3) yields none.
    if (startIndex < 0 || length < 0 || static_cast<size_t>(startIndex) + static_cast<size_t>(length) > _length)
        return String();
    return String(_buffer + startIndex, static_cast<size_t>(length));
}

String String::substring(int startIndex) const {
    if (startIndex < 0 || static_cast<size_t>(startIndex) > _length) return String();
    return String(_buffer + startIndex, _length - static_cast<size_t>(startIndex));
}

bool operator==(const String &a, const String &b) {
    // Covers two strings that both lack a buffer. One without a buffer and an empty one have equal
    // lengths but still compare unequal further down.
    if (a._buffer == b._buffer) return true;
    if (a._length != b._length) return false;
    if (a._buffer && b._buffer) return std::strcmp(a._buffer, b._buffer) == 0;
    return false;
}

// ---- MathUtil

bool MathUtil::isNan(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits == 0xFFC00000u;
}

// Both ends are reachable: 0 / 32767 is 0 and 32767 / 32767 is 1.
float MathUtil::random() { return static_cast<float>(std::rand() % 32768) / 32767.0f; }

float MathUtil::randomTriangular(float min, float max) { return randomTriangular(min, max, (min + max) * 0.5f); }

float MathUtil::randomTriangular(float min, float max, float mode) {
    float u = random();
    float d = max - min;
    // Inverts the triangle's cumulative distribution, with one formula for each side of the mode.
    // For min 0, max 10 and mode 5, u = 0.125 gives sqrt(0.125 * 10 * 5) = 2.5.
    if (u <= (mode - min) / d) return min + std::sqrt(u * d * (mode - min));
    return max - std::sqrt((1 - u) * d * (max - mode));
}

float MathUtil::pow(float a, float b) { return std::pow(a, b); }

// Squares the base once per exponent bit and multiplies it in where the bit is set: 3 to the 5th
// (binary 101) is 3 * 81 = 243. Exponent 0 gives 1, and overflow wraps modulo 2^64.
uint64_t MathUtil::ipow(uint64_t base, uint32_t exp) {
    uint64_t result = 1;
    while (exp) {
        if (exp & 1) result *= base;
        exp >>= 1;
        base *= base;
    }
    return result;
}

SPINE_RTTI_IMPL_NOPARENT(Updatable)
Updatable::Updatable() = default;
Updatable::~Updatable() = default;

} // namespace spine
