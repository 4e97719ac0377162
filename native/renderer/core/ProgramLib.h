#pragma once

// The classic pipeline's shader-program library: every program the effects registered, the device-side description
// of each (its template info), and one compiled device shader per variant. One instance is current at a time; the
// engine makes one at start. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/MacroRecord.h"
#include "base/RefCounted.h"
#include "renderer/core/ProgramUtils.h"
#include "renderer/gfx-device/Records.h"

namespace qz {

class EffectAsset;

namespace gfx {
class DescriptorSetLayout;
class Device;
class PipelineLayout;
class Shader;
} // namespace gfx

namespace render {
class PipelineRuntime;
} // namespace render

// The device-side description of one program, shared by all its variants.
struct ITemplateInfo {
    // One per effect attribute, in order (stream always 0).
    std::vector<gfx::Attribute> gfxAttributes;
    // What every variant starts from: the material-set resources, then the built-ins inserted at the front.
    gfx::ShaderInfo shaderInfo;
    // Byte size of each of the program's own blocks.
    std::vector<uint32_t> blockSizes;
    // By set number (0 global, 1 material, 2 local); empty until first needed.
    std::vector<IntrusivePtr<gfx::DescriptorSetLayout>> setLayouts;
    // Made by the first compile.
    IntrusivePtr<gfx::PipelineLayout> pipelineLayout;
    HandleMap handleMap;
    // The material set's layout.
    std::vector<gfx::DescriptorSetLayoutBinding> bindings;
    int32_t samplerStartBinding{-1};
};

class ProgramLib {
public:
    ProgramLib();
    virtual ~ProgramLib();
    ProgramLib(const ProgramLib &) = delete;
    ProgramLib &operator=(const ProgramLib &) = delete;

    static ProgramLib *getInstance() { return instance; }

    // Stores the shader as a program (unchanged when one of that name and hash exists) and builds its template info
    // once per hash.
    IProgramInfo *define(const IShaderInfo &shader);
    // Defines every shader of the effect under the effect's name, then resolves its shared pass properties. The
    // scripts call it "register".
    virtual void registerEffect(EffectAsset *effect);

    bool hasProgram(const std::string &name) const;
    // Null for an unknown program.
    IProgramInfo *getTemplate(const std::string &name);
    // Null for an unknown program or one without a template info.
    ITemplateInfo *getTemplateInfo(const std::string &name);
    // The material set's layout, or the local set's when isLocal; both made on first request. Null for an unknown
    // program.
    gfx::DescriptorSetLayout *getDescriptorSetLayout(gfx::Device *device, const std::string &name, bool isLocal = false);
    // The variant key of the define set; empty for an unknown program.
    std::string getKey(const std::string &name, const MacroRecord &defines);

    // The compiled shader of a variant. The pipeline's macros are merged into `defines` first (the caller sees the
    // merged set); the variant is cached under `key` when given, else under its variant key. Null for an unknown
    // program, and when there is no pipeline to take the global layout and constant header from.
    virtual gfx::Shader *getGFXShader(gfx::Device *device, const std::string &name, MacroRecord &defines,
                                      render::PipelineRuntime *pipeline, const std::string *key = nullptr);

    // Destroys and drops every cached variant compiled with all the given define values (compared as define text).
    void destroyShaderByDefines(const MacroRecord &defines);

private:
    struct CachedShader {
        IntrusivePtr<gfx::Shader> shader;
        MacroRecord defines; // the merged set the variant was compiled with
    };

    void insertBuiltins(const IProgramInfo &program, ITemplateInfo &tmpl, bool globals);

    static inline ProgramLib *instance = nullptr;

    std::unordered_map<std::string, IProgramInfo> _templates;
    std::unordered_map<std::string, CachedShader> _cache;
    std::unordered_map<uint32_t, ITemplateInfo> _templateInfos;
};

// "glsl1" for graphics-API values 1 and 6, "glsl3" for 2 and 7, else "glsl4".
const char *shaderLanguageOf(const gfx::Device *device);

} // namespace qz
