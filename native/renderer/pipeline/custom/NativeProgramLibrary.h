#pragma once

// The custom pipeline's shader-program library, as far as effects reach it. Its presence switches effects from
// the classic library to it, so callers ask for it at every call.

namespace qz {
class EffectAsset;
} // namespace qz

namespace qz::render {

class NativeProgramLibrary {
public:
    virtual ~NativeProgramLibrary() = default;
    // Registers the programs of every pass of every technique of the effect with the layout graph.
    virtual void addEffect(const EffectAsset *effect) = 0;
};

namespace detail {
inline NativeProgramLibrary *programLibrary = nullptr;
} // namespace detail

// The library of the global rendering module; none until the custom pipeline's factory has installed it.
inline NativeProgramLibrary *getProgramLibrary() { return detail::programLibrary; }
inline void setProgramLibrary(NativeProgramLibrary *library) { detail::programLibrary = library; }

} // namespace qz::render
