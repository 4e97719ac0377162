#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bindings/jswrapper/v8/Value.h"

namespace se {

// Argument vectors prepared once per nesting depth and argument count, so that ordinary calls from script into
// native code allocate nothing for their arguments. Main thread only.
class ArgumentVectorPool {
public:
    static constexpr uint32_t kDepthLevels = 5;
    static constexpr uint32_t kMaxPooledArguments = 20;

    // The vector for a call with n arguments at the current depth, every value undefined; owned is set when it was
    // made for this call (deep nesting or more than 20 arguments) and must be freed by the caller.
    static ValueArray *take(uint32_t n, bool *owned) {
        ValueArray *vector = vectorFor(s_depth, n, owned);
        if (!*owned) {
            for (Value &v : *vector) v.assignUndefined();
        }
        return vector;
    }
    // The same, named after the flag it sets: `fresh` when the caller got a vector of its own.
    static ValueArray *acquire(uint32_t n, bool *fresh) { return take(n, fresh); }
    static uint32_t depth() { return s_depth; }
    // Sizes every vector; run once during static initialisation.
    static void fill();

    // One wrapper call's use of the pool: takes the vector and raises the depth; at its end gives the depth back and
    // lets go of the strings and objects the values hold, or frees an owned vector. Also runs when the call is left
    // by an exception. The call fills every value of its vector before its native runs, so a pooled value that held
    // nothing (a number, a flag, null) is left as it is for the next call to overwrite: no store per argument at the
    // end of every call, which measured about a third of the wrappers' own cost of a one-number call.
    class Lease {
    public:
        explicit Lease(uint32_t n) : _depth(s_depth) {
            if (_depth < kDepthLevels && n <= kMaxPooledArguments) {
                _vector = &s_blocks[_depth][n];
            } else {
                _vector = new ValueArray(n);
                _owned = true;
            }
            s_depth = _depth + 1;
        }
        ~Lease() {
            s_depth = _depth;
            if (_owned) {
                delete _vector;
                return;
            }
            for (Value &v : *_vector) {
                if (v.isString() || v.isObject()) v.assignUndefined();
            }
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ValueArray &vector() { return *_vector; }
        bool owned() const { return _owned; }

    private:
        ValueArray *_vector{nullptr};
        uint32_t _depth;
        bool _owned{false};
    };

    // The same for a call that may never read its arguments as values: the depth is raised at once (a call nested
    // in it takes the next level), the vector of its level and count only when first asked for, and the caller
    // then fills every value of it.
    class Level {
    public:
        // Only the vector's address is worked out here; its values are not touched until it is asked for.
        explicit Level(uint32_t n) : _depth(s_depth) {
            s_depth = _depth + 1;
            if (_depth < kDepthLevels && n <= kMaxPooledArguments) [[likely]] {
                _pooled = &s_blocks[_depth][n];
            } else {
                _n = n;
            }
        }
        ~Level() {
            s_depth = _depth;
            if (_vector) giveBack(_vector, _vector != _pooled);
        }
        Level(const Level &) = delete;
        Level &operator=(const Level &) = delete;
        ValueArray &vector() {
            if (!_vector) _vector = _pooled ? _pooled : new ValueArray(_n);
            return *_vector;
        }

    private:
        ValueArray *_vector{nullptr};
        // The pool's vector of this level and count, or null past the pool's levels or sizes.
        ValueArray *_pooled{nullptr};
        uint32_t _depth;
        // Set only without a pooled vector (kept apart from the depth, which is read back at the end).
        uint32_t _n;
    };

private:
    // The vector of `depth` for n values (one made for the caller, `owned`, past the pool's levels or sizes).
    static ValueArray *vectorFor(uint32_t depth, uint32_t n, bool *owned) {
        *owned = depth >= kDepthLevels || n > kMaxPooledArguments;
        return *owned ? new ValueArray(n) : &s_blocks[depth][n];
    }
    static void giveBack(ValueArray *vector, bool owned) {
        if (owned) {
            delete vector;
            return;
        }
        for (Value &v : *vector) {
            if (v.isString() || v.isObject()) v.assignUndefined();
        }
    }

    static uint32_t s_depth;
    static ValueArray s_blocks[kDepthLevels][kMaxPooledArguments + 1];
};

} // namespace se
