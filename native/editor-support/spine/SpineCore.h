#pragma once

// Foundation of the skeletal runtime: the allocation hooks every runtime object goes through, the runtime's own
// string, growable array, colour, maths helpers and a small type-identity record for the polymorphic families.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace spine {

// Allocation and file hooks. Every block the runtime takes (objects, array buffers, string texts) is obtained and
// released through the process-wide instance, so a host can observe each release (`free` sees every one).
class SpineExtension {
public:
    virtual ~SpineExtension();

    template <typename T>
    static T *alloc(size_t num, const char *file, int line) {
        return static_cast<T *>(getInstance()->_alloc(sizeof(T) * num, file, line));
    }
    template <typename T>
    static T *calloc(size_t num, const char *file, int line) {
        return static_cast<T *>(getInstance()->_calloc(sizeof(T) * num, file, line));
    }
    template <typename T>
    static T *realloc(T *ptr, size_t num, const char *file, int line) {
        return static_cast<T *>(getInstance()->_realloc(ptr, sizeof(T) * num, file, line));
    }
    template <typename T>
    static void free(T *ptr, const char *file, int line) {
        getInstance()->_free(reinterpret_cast<void *>(const_cast<std::remove_cv_t<T> *>(ptr)), file, line);
    }
    static char *readFile(const class String &path, int *length);

    // The instance in use; created through getDefaultExtension() on first need.
    static SpineExtension *getInstance();
    // Replaces the instance (not owned; null returns to the default on next use).
    static void setInstance(SpineExtension *inValue);

    virtual void *_alloc(size_t size, const char *file, int line) = 0;
    virtual void *_calloc(size_t size, const char *file, int line) = 0;
    virtual void *_realloc(void *ptr, size_t size, const char *file, int line) = 0;
    virtual void _free(void *mem, const char *file, int line) = 0;
    virtual char *_readFile(const class String &path, int *length) = 0;
    // An object the runtime made inside a larger block (a skeleton's bones and slots) ends at `object`; its block
    // goes through _free afterwards. A host that keys what it knows by the addresses it sees freed forgets here
    // what it knows of the object. Nothing by default.
    virtual void _ended(void *object, const char *file, int line);

protected:
    SpineExtension();

private:
    static SpineExtension *_instance;
};

// Plain C allocation and stdio file reading.
class DefaultSpineExtension : public SpineExtension {
public:
    DefaultSpineExtension();
    ~DefaultSpineExtension() override;

    void *_alloc(size_t size, const char *file, int line) override;
    void *_calloc(size_t size, const char *file, int line) override;
    void *_realloc(void *ptr, size_t size, const char *file, int line) override;
    void _free(void *mem, const char *file, int line) override;
    char *_readFile(const class String &path, int *length) override;
};

// The extension the runtime creates on first need. The library's own definition is weak and returns a
// DefaultSpineExtension; a host defines its own to install its hooks.
SpineExtension *getDefaultExtension();

// New and delete through the extension, for the runtime's classes that are no polymorphic objects (arrays).
class ExtensionAllocated {
public:
    void *operator new(size_t sz);
    void *operator new(size_t sz, const char *file, int line);
    void *operator new(size_t sz, void *ptr);
    void operator delete(void *p, const char *file, int line);
    void operator delete(void *p, void *mem);
    void operator delete(void *p);
};

// Base of every runtime object: new and delete go through the extension.
class SpineObject : public ExtensionAllocated {
public:
    virtual ~SpineObject();
};

// Identity of a class in one of the runtime's polymorphic families (attachments, timelines, constraints, ...).
class RTTI : public SpineObject {
public:
    explicit RTTI(const char *className);
    RTTI(const char *className, const RTTI &baseRTTI);
    const char *getClassName() const { return _className; }
    bool isExactly(const RTTI &rtti) const { return this == &rtti; }
    bool instanceOf(const RTTI &rtti) const;

private:
    RTTI(const RTTI &) = delete;
    RTTI &operator=(const RTTI &) = delete;
    const char *_className;
    const RTTI *_pBaseRTTI;
};

#define SPINE_RTTI_DECL                        \
public:                                        \
    static const spine::RTTI rtti;             \
    const spine::RTTI &getRTTI() const override;

#define SPINE_RTTI_DECL_NOPARENT               \
public:                                        \
    static const spine::RTTI rtti;             \
    virtual const spine::RTTI &getRTTI() const;

#define SPINE_RTTI_IMPL(name, parent)                      \
    const spine::RTTI name::rtti(#name, parent::rtti);     \
    const spine::RTTI &name::getRTTI() const { return rtti; }

#define SPINE_RTTI_IMPL_NOPARENT(name)                     \
    const spine::RTTI name::rtti(#name);                   \
    const spine::RTTI &name::getRTTI() const { return rtti; }

// Text owned by the runtime. A string that was never given text has no buffer (buffer() is null) and differs
// from an empty string, whose buffer holds just the terminating zero.
class String : public SpineObject {
public:
    String() : _length(0), _buffer(nullptr) {}
    String(const char *chars, bool own = false);
    String(const char *chars, size_t length);
    String(const String &other);
    String(String &&other) noexcept : _length(other._length), _buffer(other._buffer) {
        other._length = 0;
        other._buffer = nullptr;
    }
    ~String() override;

    size_t length() const { return _length; }
    bool isEmpty() const { return _length == 0; }
    const char *buffer() const { return _buffer; }

    void own(const String &other);
    void own(const char *chars);
    void unown();

    String &operator=(const String &other);
    String &operator=(String &&other) noexcept;
    String &operator=(const char *chars);
    String &append(const char *chars);
    String &append(const String &other);
    String &append(int other);
    String &append(float other);
    String &operator+=(const char *chars) { return append(chars); }
    String &operator+=(const String &other) { return append(other); }

    bool startsWith(const String &needle) const;
    int lastIndexOf(char c) const;
    String substring(int startIndex, int length) const;
    String substring(int startIndex) const;

    friend bool operator==(const String &a, const String &b);
    friend bool operator!=(const String &a, const String &b) { return !(a == b); }

private:
    size_t _length;
    char *_buffer;
};

// Growable array whose buffer comes from the extension, or storage its maker gives it (useStorage). Elements are
// copied with their copy constructor. It has no table of virtual functions and counts in 32 bits: bones, slots and
// their lists hold several, per skeleton.
template <typename T>
class Vector : public ExtensionAllocated {
public:
    Vector() : _size(0), _capacity(0), _borrowed(0), _buffer(nullptr) {}
    Vector(const Vector &inVector)
        : _size(inVector._size), _capacity(inVector._capacity), _borrowed(0), _buffer(nullptr) {
        if (_capacity > 0) {
            _buffer = allocate(_capacity);
            for (size_t i = 0; i < _size; ++i) new (_buffer + i) T(inVector._buffer[i]);
        }
    }
    Vector &operator=(const Vector &inVector) {
        if (this != &inVector) {
            clear();
            ensureCapacity(inVector._size);
            for (size_t i = 0; i < inVector._size; ++i) new (_buffer + i) T(inVector._buffer[i]);
            _size = inVector._size;
        }
        return *this;
    }
    ~Vector() {
        clear();
        releaseBuffer();
    }

    void clear() {
        for (size_t i = 0; i < _size; ++i) _buffer[_size - 1 - i].~T();
        _size = 0;
    }
    // Empties the array and gives its buffer back, for scratch lists a long-lived object needs only now and then.
    void clearAndRelease() {
        clear();
        releaseBuffer();
        _buffer = nullptr;
        _capacity = 0;
    }
    // Holds the elements of this empty array in `storage`, room for `capacity` of them, which outlives the array and
    // is never freed by it: the lists of one skeleton share one block. Growing past it moves the elements into a
    // buffer of the array's own.
    void useStorage(T *storage, size_t capacity) {
        clearAndRelease();
        if (!storage || capacity == 0 || capacity > kMaxCapacity) return;
        _buffer = storage;
        _capacity = static_cast<uint32_t>(capacity);
        _borrowed = 1;
    }
    size_t getCapacity() const { return _capacity; }
    size_t size() const { return _size; }

    // Grows or shrinks to newSize; new elements are copies of defaultValue.
    void setSize(size_t newSize, const T &defaultValue) {
        size_t oldSize = _size;
        if (newSize > _capacity) {
            T copy = defaultValue; // defaultValue may live in this vector
            reserveExact(newSize > 8 ? newSize + newSize / 4 : 8);
            for (size_t i = oldSize; i < newSize; ++i) new (_buffer + i) T(copy);
        } else if (newSize > oldSize) {
            for (size_t i = oldSize; i < newSize; ++i) new (_buffer + i) T(defaultValue);
        } else {
            for (size_t i = newSize; i < oldSize; ++i) _buffer[i].~T();
        }
        _size = static_cast<uint32_t>(newSize);
    }
    void ensureCapacity(size_t newCapacity = 0) {
        if (_capacity >= newCapacity) return;
        reserveExact(newCapacity);
    }
    void add(const T &inValue) {
        if (_size == _capacity) {
            T valueCopy = inValue; // inValue may live in this vector
            reserveExact(_capacity < 8 ? 8 : static_cast<size_t>(_capacity) * 2);
            new (_buffer + _size++) T(std::move(valueCopy));
        } else {
            new (_buffer + _size++) T(inValue);
        }
    }
    void addAll(const Vector<T> &inValue) {
        ensureCapacity(_size + inValue.size());
        for (size_t i = 0; i < inValue.size(); i++) add(inValue[i]);
    }
    void clearAndAddAll(const Vector<T> &inValue) {
        clear();
        addAll(inValue);
    }
    void removeAt(size_t inIndex) {
        --_size;
        if (inIndex != _size) {
            for (size_t i = inIndex; i < _size; ++i) std::swap(_buffer[i], _buffer[i + 1]);
        }
        _buffer[_size].~T();
    }
    bool contains(const T &inValue) const {
        for (size_t i = 0; i < _size; ++i)
            if (_buffer[i] == inValue) return true;
        return false;
    }
    int indexOf(const T &inValue) const {
        for (size_t i = 0; i < _size; ++i)
            if (_buffer[i] == inValue) return static_cast<int>(i);
        return -1;
    }
    T &operator[](size_t inIndex) { return _buffer[inIndex]; }
    const T &operator[](size_t inIndex) const { return _buffer[inIndex]; }
    T *buffer() { return _buffer; }
    const T *buffer() const { return _buffer; }

    friend bool operator==(const Vector<T> &lhs, const Vector<T> &rhs) {
        if (lhs.size() != rhs.size()) return false;
        for (size_t i = 0, n = lhs.size(); i < n; ++i)
            if (!(lhs[i] == rhs[i])) return false;
        return true;
    }
    friend bool operator!=(const Vector<T> &lhs, const Vector<T> &rhs) { return !(lhs == rhs); }

private:
    static constexpr size_t kMaxCapacity = (size_t{1} << 31) - 1;
    uint32_t _size;
    uint32_t _capacity : 31;
    uint32_t _borrowed : 1; // the buffer is storage given through useStorage
    T *_buffer;

    void releaseBuffer() {
        if (!_borrowed) deallocate(_buffer);
        _borrowed = 0;
    }

    static T *allocate(size_t n) {
        return static_cast<T *>(SpineExtension::getInstance()->_alloc(sizeof(T) * n, __FILE__, __LINE__));
    }
    static void deallocate(T *buffer) {
        if (buffer) SpineExtension::getInstance()->_free(buffer, __FILE__, __LINE__);
    }
    void reserveExact(size_t newCapacity) {
        // No count of the format comes near 2^31 elements; a request past what the counts hold is refused whole.
        if (newCapacity > kMaxCapacity) throw std::bad_alloc();
        T *nb = allocate(newCapacity);
        for (size_t i = 0; i < _size; ++i) {
            new (nb + i) T(std::move(_buffer[i]));
            _buffer[i].~T();
        }
        releaseBuffer();
        _buffer = nb;
        _capacity = static_cast<uint32_t>(newCapacity);
    }
};

// Deletes every element (pointers owned by the container) and empties it.
template <typename T>
void deleteAll(Vector<T *> &items) {
    for (size_t i = 0; i < items.size(); ++i) delete items[i];
    items.clear();
}

class MathUtil : public SpineObject {
public:
    static constexpr float Pi = 3.1415926535897932385f;
    static constexpr float Pi_2 = 3.1415926535897932385f * 2;
    static constexpr float Deg_Rad = 3.1415926535897932385f / 180.0f;
    static constexpr float Rad_Deg = 180.0f / 3.1415926535897932385f;
    static constexpr float degRad = 3.1415926535897932385f / 180.0f;
    static constexpr float radDeg = 180.0f / 3.1415926535897932385f;

    template <typename T>
    static inline T min(T a, T b) { return a < b ? a : b; }
    template <typename T>
    static inline T max(T a, T b) { return a > b ? a : b; }
    template <typename T>
    static inline int sign(T val) { return (T(0) < val) - (val < T(0)); }

    static float abs(float v) { return std::fabs(v); }
    static float signum(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }
    static float clamp(float x, float lower, float upper) { return x < lower ? lower : (upper < x ? upper : x); }
    static float sin(float radians) { return std::sin(radians); }
    static float cos(float radians) { return std::cos(radians); }
    static float sinDeg(float degrees) { return std::sin(degrees * Deg_Rad); }
    static float cosDeg(float degrees) { return std::cos(degrees * Deg_Rad); }
    static float atan2(float y, float x) { return std::atan2(y, x); }
    static float acos(float v) { return std::acos(v); }
    static float sqrt(float v) { return std::sqrt(v); }
    // The remainder of a / b, to the bit as std::fmod gives it. A positive a below 2^23 times a finite b (a track's
    // time over its animation's length, every frame) is worked in double: two floats' quotient that is no integer
    // lies at least 2^-24 from one, far past the division's rounding, so its integer part q is exact, and so are
    // q * b (at most 47 bits) and a - q * b (a float). Everything else goes to the library.
    static float fmod(float a, float b) {
        if (a > 0 && a < b * 8388608.0f && b < std::numeric_limits<float>::infinity()) {
            const double q = std::trunc(static_cast<double>(a) / b);
            return static_cast<float>(a - q * b);
        }
        return std::fmod(a, b);
    }
    static bool isNan(float v);
    static float random();
    static float randomTriangular(float min, float max);
    static float randomTriangular(float min, float max, float mode);
    static float pow(float a, float b);
    static uint64_t ipow(uint64_t base, uint32_t exp);
};

namespace detail {
// Wraps an angle in degrees into [-180, 180] the way the timelines round; angles too large for that rounding are
// first reduced modulo 360. An infinite angle or one that is not a number has no wrapped value: NaN.
inline float wrapDegrees(float r) {
    // Most angles the timelines wrap are already in one turn, where the rounding below gives them back unchanged
    // (180 itself becomes -180).
    if (r >= -180.0f && r < 180.0f) return r;
    if (!(r > -1e9f && r < 1e9f)) {
        if (!std::isfinite(r)) return std::numeric_limits<float>::quiet_NaN();
        r = std::fmod(r, 360.0f);
    }
    return r - static_cast<float>((16384 - static_cast<int>(16384.499999999996 - r / 360)) * 360);
}

// Four floats worked on lane by lane, as the compiler's vector extension does on the machine's vector registers;
// each lane takes the same steps, and so gives the same bits, as the float it stands for.
using Floats4 = float __attribute__((vector_size(16)));
// Four floats from memory of any alignment, and back.
inline Floats4 loadFloats4(const float *at) {
    Floats4 v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}
inline void storeFloats4(float *at, Floats4 v) { std::memcpy(at, &v, sizeof(v)); }

// The smallest box around the points added so far; before any, each minimum is the largest float and each maximum
// the lowest.
struct Box {
    float minX = std::numeric_limits<float>::max(), minY = std::numeric_limits<float>::max();
    float maxX = -std::numeric_limits<float>::max(), maxY = -std::numeric_limits<float>::max();
    // Adds the x, y pairs of count floats (an odd last float is left out).
    void addPoints(const float *xy, size_t count) {
        for (size_t i = 0; i + 1 < count; i += 2) {
            minX = MathUtil::min(minX, xy[i]);
            minY = MathUtil::min(minY, xy[i + 1]);
            maxX = MathUtil::max(maxX, xy[i]);
            maxY = MathUtil::max(maxY, xy[i + 1]);
        }
    }
};
} // namespace detail

// A pointer and up to three flags in one word: the flags sit in the low bits, which the pointee's alignment keeps
// zero. Bones and slots keep their few flags this way, in place of bytes that would each pad them by a word.
template <typename T>
class FlaggedPointer {
public:
    explicit FlaggedPointer(T *pointer) : _bits(reinterpret_cast<uintptr_t>(pointer)) {}
    T *get() const {
        static_assert(alignof(T) >= 8, "three low bits of the pointer must be free");
        return reinterpret_cast<T *>(_bits & ~kFlags);
    }
    bool flag(unsigned bit) const { return (_bits >> bit) & 1; }
    void setFlag(unsigned bit, bool on) {
        _bits = (_bits & ~(uintptr_t{1} << bit)) | (static_cast<uintptr_t>(on) << bit);
    }

private:
    static constexpr uintptr_t kFlags = 7;
    uintptr_t _bits;
};

// Four floats and no table of virtual functions: slots, their data, skeletons and attachments each hold colours by
// value, and script sees them through the objects that hold them or owns the ones it makes.
class Color : public ExtensionAllocated {
public:
    Color() : r(0), g(0), b(0), a(0) {}
    Color(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) { clamp(); }
    Color(const Color &) = default;
    Color &operator=(const Color &) = default;

    Color &set(float _r, float _g, float _b, float _a) {
        r = _r; g = _g; b = _b; a = _a;
        return clamp();
    }
    Color &set(const Color &other) { return set(other.r, other.g, other.b, other.a); }
    Color &setFromColor(const Color &other) { return set(other); }
    Color &add(float _r, float _g, float _b, float _a) {
        r += _r; g += _g; b += _b; a += _a;
        return clamp();
    }
    Color &add(const Color &other) { return add(other.r, other.g, other.b, other.a); }
    Color &clamp() {
        r = MathUtil::clamp(r, 0, 1);
        g = MathUtil::clamp(g, 0, 1);
        b = MathUtil::clamp(b, 0, 1);
        a = MathUtil::clamp(a, 0, 1);
        return *this;
    }

    float r, g, b, a;
};

// A property's getter and setter, named after it: get<Name> reads the member, set<Name> writes it.
#define SPINE_ACCESSORS(Type, Name, member)                                                                            \
    Type get##Name() const { return member; }                                                                          \
    void set##Name(Type inValue) { member = inValue; }
// The same for a property held by value and passed by reference (text).
#define SPINE_REF_ACCESSORS(Type, Name, member)                                                                        \
    const Type &get##Name() const { return member; }                                                                   \
    void set##Name(const Type &inValue) { member = inValue; }

// The property sets that bones, their setup data, skeletons and attachments share: where a thing stands and how
// it turns (_x, _y, _rotation), its scale, its shear and its size.
#define SPINE_PLACEMENT_ACCESSORS                                                                                      \
    SPINE_ACCESSORS(float, X, _x) SPINE_ACCESSORS(float, Y, _y) SPINE_ACCESSORS(float, Rotation, _rotation)
#define SPINE_POSITION_ACCESSORS SPINE_ACCESSORS(float, X, _x) SPINE_ACCESSORS(float, Y, _y)
#define SPINE_SCALE_ACCESSORS SPINE_ACCESSORS(float, ScaleX, _scaleX) SPINE_ACCESSORS(float, ScaleY, _scaleY)
#define SPINE_SHEAR_ACCESSORS SPINE_ACCESSORS(float, ShearX, _shearX) SPINE_ACCESSORS(float, ShearY, _shearY)
#define SPINE_SIZE_ACCESSORS SPINE_ACCESSORS(float, Width, _width) SPINE_ACCESSORS(float, Height, _height)
// A bone's local transform, posed or in its setup.
#define SPINE_LOCAL_TRANSFORM_ACCESSORS SPINE_PLACEMENT_ACCESSORS SPINE_SCALE_ACCESSORS SPINE_SHEAR_ACCESSORS

// Something the skeleton updates in its update order: bones and the three constraint kinds.
class Updatable : public SpineObject {
    SPINE_RTTI_DECL_NOPARENT
public:
    Updatable();
    ~Updatable() override;
    virtual void update() = 0;
    virtual bool isActive() = 0;
    virtual void setActive(bool inValue) = 0;
};

// Anything that owns an object for a host renderer (atlas pages, region attachments, animation state, entries):
// a pointer plus an optional function that releases it when it is replaced or its holder dies. A part of runtime
// objects, which die through their own virtual destructor: it keeps no table of virtual functions of its own (an
// entry and a state of a crowd would each hold one more word), and is never deleted as itself.
class HasRendererObject {
public:
    typedef void (*DisposeRendererObject)(void *rendererObject);
    explicit HasRendererObject() : _rendererObject(nullptr), _dispose(nullptr) {}
    void *getRendererObject() { return _rendererObject; }
    void setRendererObject(void *rendererObject, DisposeRendererObject dispose = nullptr) {
        if (_dispose && _rendererObject && _rendererObject != rendererObject) _dispose(_rendererObject);
        _rendererObject = rendererObject;
        _dispose = dispose;
    }
    DisposeRendererObject getDisposeRendererObject() { return _dispose; }

protected:
    ~HasRendererObject() {
        if (_dispose && _rendererObject) _dispose(_rendererObject);
    }

private:
    void *_rendererObject;
    DisposeRendererObject _dispose;
};

enum BlendMode { BlendMode_Normal = 0, BlendMode_Additive, BlendMode_Multiply, BlendMode_Screen };

enum TransformMode {
    TransformMode_Normal = 0,
    TransformMode_OnlyTranslation,
    TransformMode_NoRotationOrReflection,
    TransformMode_NoScale,
    TransformMode_NoScaleOrReflection
};

enum PositionMode { PositionMode_Fixed = 0, PositionMode_Percent };
enum SpacingMode { SpacingMode_Length = 0, SpacingMode_Fixed, SpacingMode_Percent };
enum RotateMode { RotateMode_Tangent = 0, RotateMode_Chain, RotateMode_ChainScale };

enum MixBlend { MixBlend_Setup = 0, MixBlend_First, MixBlend_Replace, MixBlend_Add };
enum MixDirection { MixDirection_In = 0, MixDirection_Out };

} // namespace spine
