/*
 * Supplies the few bodies of the empty backend that are not written inline. The swapchain owns two
 * real bookkeeping textures, so size queries on it and on its textures still answer correctly
 * without a window surface.
 */
#include "renderer/gfx-empty/EmptyObjects.h"

#include "base/Log.h"

namespace qz::gfx {

void EmptyShader::doInit(const ShaderInfo & /*info*/) { QZ_LOGI("Shader '%s' compilation succeeded.", getName().c_str()); }

void EmptySwapchain::doInit(const SwapchainInfo &info) {
    _colorTexture = new EmptyTexture();
    _depthStencilTexture = new EmptyTexture();
    _colorTexture->initForSwapchain({this, Format::RGBA8, info.width, info.height});
    _depthStencilTexture->initForSwapchain({this, Format::DEPTH_STENCIL, info.width, info.height});
}

void EmptySwapchain::doResize(uint32_t width, uint32_t height, SurfaceTransform /*transform*/) {
    if (_colorTexture) _colorTexture->resize(width, height);
    if (_depthStencilTexture) _depthStencilTexture->resize(width, height);
}

// destroy runs while the reference is still held, since clearing the pointer may delete the
// texture. The null checks let it run before doInit or twice.
void EmptySwapchain::doDestroy() {
    if (_depthStencilTexture) {
        _depthStencilTexture->destroy();
        _depthStencilTexture = nullptr;
    }
    if (_colorTexture) {
        _colorTexture->destroy();
        _colorTexture = nullptr;
    }
}

// The list's base argument decides, through QZ_GFX_IS_PURE_, which calls get an empty body here.
#define QZ_GFX_EMPTY_CALL_(operation, params, base, carry, actorArgs, message)                                        \
    QZ_PP_IF(QZ_PP_CAT(QZ_GFX_IS_PURE_, base), void EmptyCommandBuffer::operation params {})
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter" // every call does nothing
QZ_GFX_COMMAND_BUFFER_CALLS(QZ_GFX_EMPTY_CALL_)
#pragma GCC diagnostic pop
#undef QZ_GFX_EMPTY_CALL_

} // namespace qz::gfx
