#include "renderer/gfx-device/Shader.h"

namespace qz::gfx {

Shader::Shader() : GFXObject(ObjectType::SHADER) {}

Shader::~Shader() = default;

void Shader::initialize(const ShaderInfo &info) {
    // The agents pass the shader's own storage back in; copying it onto itself would be wasted work.
    if (&info.name != &_name) {
        _name = info.name;
        _stages = info.stages;
        _attributes = info.attributes;
        _blocks = info.blocks;
        _buffers = info.buffers;
        _samplerTextures = info.samplerTextures;
        _samplers = info.samplers;
        _textures = info.textures;
        _images = info.images;
        _subpassInputs = info.subpassInputs;
    }
    _hash = info.hash;
    doInit(info);
}

void Shader::destroy() {
    doDestroy();
    _stages.clear();
    _attributes.clear();
    _blocks.clear();
    _buffers.clear();
    _samplerTextures.clear();
    _samplers.clear();
    _textures.clear();
    _images.clear();
    _subpassInputs.clear();
}

} // namespace qz::gfx
