/*
 * Computes a barrier's hash with hashRecord and instantiates BarrierBase for the three barrier
 * kinds that the header declares extern.
 */
#include "renderer/gfx-device/Barriers.h"

#include "renderer/gfx-device/Hash.h"

namespace qz::gfx {

template <typename Info, ObjectType Kind>
uint32_t BarrierBase<Info, Kind>::hashOf(const Info &info) {
    return hashRecord(info);
}

template class BarrierBase<GeneralBarrierInfo, ObjectType::GENERAL_BARRIER>;
template class BarrierBase<TextureBarrierInfo, ObjectType::TEXTURE_BARRIER>;
template class BarrierBase<BufferBarrierInfo, ObjectType::BUFFER_BARRIER>;

} // namespace qz::gfx
