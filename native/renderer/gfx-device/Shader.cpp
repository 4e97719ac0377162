#include "renderer/gfx-device/Shader.h"

#include <utility>

namespace qz::gfx {

// A shader not yet initialised reads hash 0 (the record's own default, 0xFFFFFFFF, stands for a hash not set).
Shader::Shader() : GFXObject(ObjectType::SHADER) { _info.hash = 0; }

Shader::~Shader() = default;

void Shader::initialize(const ShaderInfo &info) {
    // Initialising again from the shader's own description would copy it onto itself.
    if (&info != &_info) _info = info;
    doInit(_info);
}

// The name and the hash stay readable after destruction.
void Shader::destroy() {
    doDestroy();
    ShaderInfo kept;
    kept.name = std::move(_info.name);
    kept.hash = _info.hash;
    _info = std::move(kept);
}

} // namespace qz::gfx
