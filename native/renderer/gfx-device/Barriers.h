/*
 * Pairs a barrier's info with its hash: the constructor copies the info and hashes it once, and
 * the public interface offers no way to change either afterwards. computeHash gives the same value
 * from an info alone, so a lookup can be made before a barrier exists.
 */
#pragma once

#include <cstdint>

#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

// Barriers are complete in themselves and owned by the device's barrier caches; each keeps its info and the info's
// record hash.
template <typename Info, ObjectType Kind>
class BarrierBase : public GFXObject {
public:
    explicit BarrierBase(const Info &info) : GFXObject(Kind), _info(info), _hash(hashOf(info)) {}

    static uint32_t computeHash(const Info &info) { return hashOf(info); }

    const Info &getInfo() const { return _info; }
    uint32_t getHash() const { return _hash; }

protected:
    static uint32_t hashOf(const Info &info);

    Info _info;
    uint32_t _hash{0};
};

// Keeps including files from instantiating these themselves; a further barrier kind needs a line
// here and its counterpart in Barriers.cpp, where hashOf is defined.
extern template class BarrierBase<GeneralBarrierInfo, ObjectType::GENERAL_BARRIER>;
extern template class BarrierBase<TextureBarrierInfo, ObjectType::TEXTURE_BARRIER>;
extern template class BarrierBase<BufferBarrierInfo, ObjectType::BUFFER_BARRIER>;

class GeneralBarrier : public BarrierBase<GeneralBarrierInfo, ObjectType::GENERAL_BARRIER> {
public:
    using BarrierBase::BarrierBase;
};

class TextureBarrier : public BarrierBase<TextureBarrierInfo, ObjectType::TEXTURE_BARRIER> {
public:
    using BarrierBase::BarrierBase;
};

class BufferBarrier : public BarrierBase<BufferBarrierInfo, ObjectType::BUFFER_BARRIER> {
public:
    using BarrierBase::BarrierBase;
};

} // namespace qz::gfx
