/*
 * Keeps a shader's full description in one record and serves its parts through getters. A backend
 * subclass supplies doInit() and doDestroy(), called from initialize() and destroy(); doInit()
 * receives the stored record, not the caller's.
 */
#pragma once

#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

class Shader : public RefCounted, public GFXObject {
public:
    Shader();
    ~Shader() override;

    void initialize(const ShaderInfo &info);
    void destroy();

    // The description the shader was initialised with.
    const ShaderInfo &getInfo() const { return _info; }
    const std::string &getName() const { return _info.name; }
    // The list getters return references into the stored record. After destroy() these lists are
    // empty, so elements or iterators taken earlier must no longer be used.
    const std::vector<ShaderStage> &getStages() const { return _info.stages; }
    const std::vector<Attribute> &getAttributes() const { return _info.attributes; }
    const std::vector<UniformBlock> &getBlocks() const { return _info.blocks; }
    const std::vector<UniformStorageBuffer> &getBuffers() const { return _info.buffers; }
    const std::vector<UniformSamplerTexture> &getSamplerTextures() const { return _info.samplerTextures; }
    const std::vector<UniformSampler> &getSamplers() const { return _info.samplers; }
    const std::vector<UniformTexture> &getTextures() const { return _info.textures; }
    const std::vector<UniformStorageImage> &getImages() const { return _info.images; }
    const std::vector<UniformInputAttachment> &getSubpassInputs() const { return _info.subpassInputs; }
    uint32_t getHash() const { return _info.hash; }

protected:
    virtual void doInit(const ShaderInfo &info) = 0;
    virtual void doDestroy() = 0;

    // Subclasses can read this during doDestroy(), because the lists are dropped after that hook
    // returns.
    ShaderInfo _info;
};

} // namespace qz::gfx
