#pragma once

// The converters of the copy, move, resolve and upload pairs, for the parts of the render unit that bind the
// passes taking them.

#include "bindings/auto/jsb_render_unit.h"

#include "renderer/pipeline/custom/RenderCommonTypes.h"

namespace jsb::kit {

QZ_RENDER_RECORD_CONV(CopyPair, copyPairForm)
QZ_RENDER_RECORD_CONV(MovePair, movePairForm)
QZ_RENDER_RECORD_CONV(ResolvePair, resolvePairForm)
QZ_RENDER_RECORD_CONV(UploadPair, uploadPairForm)

} // namespace jsb::kit
