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

    const std::string &getName() const { return _name; }
    const std::vector<ShaderStage> &getStages() const { return _stages; }
    const std::vector<Attribute> &getAttributes() const { return _attributes; }
    const std::vector<UniformBlock> &getBlocks() const { return _blocks; }
    const std::vector<UniformStorageBuffer> &getBuffers() const { return _buffers; }
    const std::vector<UniformSamplerTexture> &getSamplerTextures() const { return _samplerTextures; }
    const std::vector<UniformSampler> &getSamplers() const { return _samplers; }
    const std::vector<UniformTexture> &getTextures() const { return _textures; }
    const std::vector<UniformStorageImage> &getImages() const { return _images; }
    const std::vector<UniformInputAttachment> &getSubpassInputs() const { return _subpassInputs; }
    uint32_t getHash() const { return _hash; }

protected:
    virtual void doInit(const ShaderInfo &info) = 0;
    virtual void doDestroy() = 0;

    std::string _name;
    std::vector<ShaderStage> _stages;
    std::vector<Attribute> _attributes;
    std::vector<UniformBlock> _blocks;
    std::vector<UniformStorageBuffer> _buffers;
    std::vector<UniformSamplerTexture> _samplerTextures;
    std::vector<UniformSampler> _samplers;
    std::vector<UniformTexture> _textures;
    std::vector<UniformStorageImage> _images;
    std::vector<UniformInputAttachment> _subpassInputs;
    uint32_t _hash{0};
};

} // namespace qz::gfx
