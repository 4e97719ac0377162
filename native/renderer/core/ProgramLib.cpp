/*
 * Takes effects from registration to compiled device shaders. Registration stores each accepted
 * shader under its name and builds one template info per program hash from the material resources
 * and the local built-ins; it needs no device. The first getGFXShader of a program adds what
 * depends on a device and a pipeline: the set layouts not yet made, the global built-ins and the
 * pipeline layout. Each new variant then rewrites sources, attributes and name in the shared
 * shader info, and the shader made from it is cached by key. A stateless sink passes loaded
 * effects to whichever library is present when it is called.
 */
#include "renderer/core/ProgramLib.h"

#include <algorithm>
#include <iterator>

#include "assets/EffectAsset.h"
#include "base/Log.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/core/GlobalDescriptorSetManager.h"
#include "renderer/core/ProgramLibrary.h"
#include "renderer/core/PipelineRuntime.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Formats.h"

namespace qz {

namespace {

constexpr uint32_t kMaterialSet = pipeline::materialSet;

gfx::DescriptorSetLayoutBinding materialBinding(uint32_t binding, gfx::DescriptorType type, uint32_t count,
                                                gfx::ShaderStageFlagBit stages) {
    gfx::DescriptorSetLayoutBinding entry;
    entry.binding = binding;
    entry.descriptorType = type;
    entry.count = count;
    entry.stageFlags = stages;
    return entry;
}

uint32_t blockSize(const std::vector<gfx::Uniform> &members) {
    // Members are summed without padding: one of 16 bytes with count 4, then one of 8 bytes, give
    // 72. The member offsets in buildHandleMap assume the same packing in 4-byte units, so the two
    // have to change together.
    uint32_t size = 0;
    for (const gfx::Uniform &member : members) size += gfx::getTypeSize(member.type) * member.count;
    return size;
}

// The default mask has all 32 bits set, which insertBuiltins uses for blocks. For sampler textures
// it passes the texture-like kinds instead, so a buffer at the same binding number does not count
// as a match.
bool hasBinding(const std::vector<gfx::DescriptorSetLayoutBinding> &bindings, uint32_t binding,
                gfx::DescriptorType anyOf = static_cast<gfx::DescriptorType>(0xFFFFFFFFU)) {
    return std::any_of(bindings.begin(), bindings.end(), [&](const gfx::DescriptorSetLayoutBinding &entry) {
        return entry.binding == binding && gfx::hasFlag(entry.descriptorType, anyOf);
    });
}

// The material set's bindings and shader-info entries of the program's own resources, in the effect's order: all
// blocks, then sampler-textures, samplers, textures, buffers, images and subpass inputs.
void addMaterialResources(const IProgramInfo &program, ITemplateInfo &tmpl) {
    gfx::ShaderInfo &info = tmpl.shaderInfo;
    // Counts the program's own blocks only: three blocks give 3, and the built-in blocks inserted
    // into the shader info later do not change it.
    tmpl.samplerStartBinding = static_cast<int32_t>(program.blocks.size());
    for (const IBlockInfo &block : program.blocks) {
        tmpl.blockSizes.push_back(blockSize(block.members));
        // Each resource is entered twice under one binding number: in `bindings`, which the
        // material set layout is made from, and in the shader info, which the shader is made from.
        // A resource added to just one of them would make layout and shader disagree.
        tmpl.bindings.push_back(
            materialBinding(block.binding, gfx::DescriptorType::UNIFORM_BUFFER, 1, block.stageFlags));
        info.blocks.push_back({kMaterialSet, block.binding, block.name, block.members, 1, 0});
    }
    for (const ISamplerTextureInfo &sampler : program.samplerTextures) {
        tmpl.bindings.push_back(materialBinding(sampler.binding, gfx::DescriptorType::SAMPLER_TEXTURE, sampler.count,
                                                sampler.stageFlags));
        info.samplerTextures.push_back({kMaterialSet, sampler.binding, sampler.name, sampler.type, sampler.count, 0});
    }
    for (const ISamplerInfo &sampler : program.samplers) {
        tmpl.bindings.push_back(
            materialBinding(sampler.binding, gfx::DescriptorType::SAMPLER, sampler.count, sampler.stageFlags));
        info.samplers.push_back({kMaterialSet, sampler.binding, sampler.name, sampler.count, 0});
    }
    for (const ITextureInfo &texture : program.textures) {
        tmpl.bindings.push_back(
            materialBinding(texture.binding, gfx::DescriptorType::TEXTURE, texture.count, texture.stageFlags));
        info.textures.push_back({kMaterialSet, texture.binding, texture.name, texture.type, texture.count, 0});
    }
    for (const IBufferInfo &buffer : program.buffers) {
        tmpl.bindings.push_back(
            materialBinding(buffer.binding, gfx::DescriptorType::STORAGE_BUFFER, 1, buffer.stageFlags));
        info.buffers.push_back({kMaterialSet, buffer.binding, buffer.name, 1, buffer.memoryAccess, 0});
    }
    for (const IImageInfo &image : program.images) {
        tmpl.bindings.push_back(
            materialBinding(image.binding, gfx::DescriptorType::STORAGE_IMAGE, image.count, image.stageFlags));
        info.images.push_back({kMaterialSet, image.binding, image.name, image.type, image.count, image.memoryAccess, 0});
    }
    for (const IInputAttachmentInfo &input : program.subpassInputs) {
        tmpl.bindings.push_back(
            materialBinding(input.binding, gfx::DescriptorType::INPUT_ATTACHMENT, input.count, input.stageFlags));
        info.subpassInputs.push_back({kMaterialSet, input.binding, input.name, input.count, 0});
    }
}

// Loaded effects go to the custom pipeline's library while one is installed, else to the classic library; with
// neither they only resolve their shared pass properties. Precompiling serves the classic library only.
class EffectPrograms final : public EffectProgramSink {
public:
    void addEffect(EffectAsset *effect) override {
        if (render::ProgramLibrary *custom = render::getProgramLibrary()) {
            // The call is made here because the custom library's interface promises only
            // registration. The classic branch below has no such call, since
            // ProgramLib::registerEffect does it itself after defining the shaders.
            effect->resolvePassProperties();
            custom->registerEffect(effect);
        } else if (ProgramLib *classic = ProgramLib::getInstance()) {
            classic->registerEffect(effect);
        } else {
            effect->resolvePassProperties();
        }
    }

    void precompile(EffectAsset *effect) override {
        ProgramLib *library = ProgramLib::getInstance();
        if (library == nullptr) return;
        // Until the root exists, the current device and no pipeline.
        gfx::Device *device = gfx::Device::getInstance();
        const EffectAsset::ShaderList &shaders = effect->getShaders();
        const EffectAsset::CombinationList &combinations = effect->getCombinations();
        for (size_t i = 0; i < shaders.size(); ++i) {
            if (i >= combinations.size() || combinations[i].empty() || render::getProgramLibrary()) continue;
            for (MacroRecord &defines : expandCombination(combinations[i])) {
                library->getGFXShader(device, shaders[i].name, defines, nullptr, nullptr);
            }
        }
    }
};

// Static storage lets EffectAsset keep the pointer however many ProgramLib instances come and go.
EffectPrograms effectPrograms;

} // namespace

namespace render {

void setProgramLibrary(ProgramLibrary *library) {
    detail::programLibrary = library;
    // Set here as well as in the ProgramLib constructor, so that effects reach a custom library
    // even when no classic one was ever made. After a null library is set, the sink falls back to
    // the classic one with the next effect.
    EffectAsset::setProgramSink(&effectPrograms);
}

} // namespace render

ProgramLib::ProgramLib() {
    instance = this;
    EffectAsset::setProgramSink(&effectPrograms);
}

ProgramLib::~ProgramLib() {
    // An older library can be destroyed after a newer one has become current; the test keeps the
    // newer one in place.
    if (instance == this) instance = nullptr;
    _templateInfos.clear();
    _cache.clear();
    _templates.clear();
}

IProgramInfo *ProgramLib::define(const IShaderInfo &shader) {
    // Its tables and blocks are sized from these numbers.
    if (!shaderWithinBounds(shader)) {
        QZ_LOGE("ProgramLib: program '%s' not defined: its interface is out of bounds", shader.name.c_str());
        return nullptr;
    }
    auto existing = _templates.find(shader.name);
    // The same name with a new hash goes on and overwrites the stored record in place.
    // IProgramInfo pointers handed out earlier therefore stay valid but describe the new shader
    // from then on.
    if (existing != _templates.end() && existing->second.hash == shader.hash) return &existing->second;

    IProgramInfo &program = _templates[shader.name];
    program.copyFrom(shader);
    // Has to follow copyFrom, which replaces the define records, and to come before the first
    // variant key, which reads the offsets and maps set here.
    layoutProgramDefines(program);

    // Template infos are found by hash, not by name, so programs with equal hashes share one,
    // including its layouts. A redefinition under a new hash gets its own, and the old one stays
    // in the map.
    if (_templateInfos.count(program.hash) != 0) return &program;

    ITemplateInfo tmpl;
    addMaterialResources(program, tmpl);
    for (const IAttributeInfo &attribute : program.attributes) {
        tmpl.gfxAttributes.push_back(
            {attribute.name, attribute.format, attribute.isNormalized, 0, attribute.isInstanced, attribute.location});
    }
    // Only the local built-ins go in now. The first getGFXShader puts the global ones in front of
    // them, so the final order is global, local, then the program's own.
    insertBuiltins(program, tmpl, false);
    // getGFXShader fills in the sources by index, 0 for vertex and 1 for fragment, so these two
    // have to stay in this order.
    tmpl.shaderInfo.stages.push_back({gfx::ShaderStageFlagBit::VERTEX, ""});
    tmpl.shaderInfo.stages.push_back({gfx::ShaderStageFlagBit::FRAGMENT, ""});
    tmpl.handleMap = buildHandleMap(program);
    _templateInfos.emplace(program.hash, std::move(tmpl));
    return &program;
}

void ProgramLib::insertBuiltins(const IProgramInfo &program, ITemplateInfo &tmpl, bool globals) {
    const pipeline::DescriptorSetLayoutInfos &layout =
        globals ? pipeline::globalSetLayoutInfos : pipeline::localSetLayoutInfos;
    const IBuiltinInfo &builtins = globals ? program.builtins.globals : program.builtins.locals;

    // Collected first and inserted in one go to keep the declared order; inserting one at a time
    // at the front would reverse it.
    std::vector<gfx::UniformBlock> blocks;
    for (const IBuiltin &builtin : builtins.blocks) {
        const auto found = layout.blocks.find(builtin.name);
        // A built-in needs both a known name and a binding in the set's layout. One that lacks
        // either is logged and left out, and the program is still defined.
        if (found != layout.blocks.end() && hasBinding(layout.bindings, found->second.binding)) {
            blocks.push_back(found->second);
        } else {
            QZ_LOGW("builtin UBO '%s' not available !", builtin.name.c_str());
        }
    }
    gfx::ShaderInfo &info = tmpl.shaderInfo;
    info.blocks.insert(info.blocks.begin(), blocks.begin(), blocks.end());

    constexpr gfx::DescriptorType textureKinds =
        gfx::DescriptorType::SAMPLER_TEXTURE | gfx::DescriptorType::SAMPLER | gfx::DescriptorType::TEXTURE |
        gfx::DescriptorType::STORAGE_IMAGE | gfx::DescriptorType::INPUT_ATTACHMENT;
    std::vector<gfx::UniformSamplerTexture> samplers;
    for (const IBuiltin &builtin : builtins.samplerTextures) {
        const auto found = layout.samplers.find(builtin.name);
        if (found != layout.samplers.end() && hasBinding(layout.bindings, found->second.binding, textureKinds)) {
            samplers.push_back(found->second);
        } else {
            QZ_LOGW("builtin samplerTexture '%s' not available !", builtin.name.c_str());
        }
    }
    info.samplerTextures.insert(info.samplerTextures.begin(), samplers.begin(), samplers.end());
}

void ProgramLib::registerEffect(EffectAsset *effect) {
    if (effect == nullptr) return;
    for (const IShaderInfo &shader : effect->getShaders()) {
        // A shader that define refuses is passed over and the rest still register. When two
        // effects bring the same name and hash, the program carries the name of the effect
        // registered last.
        if (IProgramInfo *program = define(shader)) program->effectName = effect->getName();
    }
    effect->resolvePassProperties();
}

bool ProgramLib::hasProgram(const std::string &name) const { return _templates.count(name) != 0; }

IProgramInfo *ProgramLib::getTemplate(const std::string &name) {
    const auto found = _templates.find(name);
    return found != _templates.end() ? &found->second : nullptr;
}

ITemplateInfo *ProgramLib::getTemplateInfo(const std::string &name) {
    const IProgramInfo *program = getTemplate(name);
    if (program == nullptr) return nullptr;
    // The look-up uses the program's present hash, so after a redefinition the same name leads to
    // the new template info.
    const auto found = _templateInfos.find(program->hash);
    return found != _templateInfos.end() ? &found->second : nullptr;
}

gfx::DescriptorSetLayout *ProgramLib::getDescriptorSetLayout(gfx::Device *device, const std::string &name,
                                                            bool isLocal) {
    ITemplateInfo *tmpl = getTemplateInfo(name);
    if (tmpl == nullptr) return nullptr;
    if (tmpl->setLayouts.empty()) {
        // A request for either layout makes both. The global slot stays null until getGFXShader
        // fills it from the pipeline, so a non-empty vector does not mean that all three slots are
        // set.
        tmpl->setLayouts.resize(3);
        tmpl->setLayouts[kMaterialSet] = device->createDescriptorSetLayout(gfx::DescriptorSetLayoutInfo{tmpl->bindings});
        tmpl->setLayouts[pipeline::localSet] =
            device->createDescriptorSetLayout(gfx::DescriptorSetLayoutInfo{pipeline::localSetLayoutInfos.bindings});
    }
    return tmpl->setLayouts[isLocal ? pipeline::localSet : kMaterialSet].get();
}

std::string ProgramLib::getKey(const std::string &name, const MacroRecord &defines) {
    const IProgramInfo *program = getTemplate(name);
    return program != nullptr ? makeVariantKey(*program, defines) : std::string();
}

gfx::Shader *ProgramLib::getGFXShader(gfx::Device *device, const std::string &name, MacroRecord &defines,
                                      render::PipelineRuntime *pipeline, const std::string *key) {
    // Without a pipeline there is no global layout to build the program's pipeline layout from, and a layout made
    // without one would stay with the program for good.
    if (pipeline == nullptr) return nullptr;
    IProgramInfo *program = getTemplate(name);
    ITemplateInfo *tmpl = getTemplateInfo(name);
    if (program == nullptr || tmpl == nullptr) {
        QZ_LOGW("shader program '%s' is not registered", name.c_str());
        return nullptr;
    }

    // The pipeline's value replaces the caller's for the same macro. This has to happen before the
    // key is made, or variants that differ only in a pipeline macro would share one cache entry.
    for (const auto &[macro, value] : pipeline->getMacros()) defines[macro] = value;

    // A caller's key is used as it is. One cache serves all programs, so such a key must tell
    // programs apart as well as define values.
    const std::string variantKey = key != nullptr ? *key : makeVariantKey(*program, defines);
    const auto cached = _cache.find(variantKey);
    if (cached != _cache.end()) return cached->second.shader.get();

    // The test keeps this block to one run per template info, as a second insertBuiltins would
    // enter the global built-ins again. getDescriptorSetLayout comes first because it sizes
    // `setLayouts`, which is indexed right after.
    if (!tmpl->pipelineLayout) {
        getDescriptorSetLayout(device, name, false);
        insertBuiltins(*program, *tmpl, true);
        tmpl->setLayouts[pipeline::globalSet] = pipeline->getDescriptorSetLayout();
        gfx::PipelineLayoutInfo layoutInfo;
        for (const IntrusivePtr<gfx::DescriptorSetLayout> &setLayout : tmpl->setLayouts) {
            layoutInfo.setLayouts.push_back(setLayout.get());
        }
        tmpl->pipelineLayout = device->createPipelineLayout(layoutInfo);
    }

    const std::vector<IMacroInfo> macros = resolveDefineValues(defines, program->defines);
    // The header goes in front of both stages' text, so every macro is defined before the first
    // source line that may test it.
    std::string header = pipeline->getConstantMacros();
    header += program->constantMacros;
    header += "\n";
    header += makeDefineLines(macros);

    // A reference to the info shared by all variants, which keeps the values of the last compile.
    // Whatever differs between variants has to be set again before createShader.
    gfx::ShaderInfo &info = tmpl->shaderInfo;
    const IShaderSource *source = program->getSource(shaderLanguageOf(device));
    info.stages[0].source = header + source->vert;
    info.stages[1].source = header + source->frag;
    // Selects from the full list in `gfxAttributes`; `info.attributes` holds only what the
    // previously compiled variant used.
    info.attributes = selectActiveAttributes(*program, tmpl->gfxAttributes, defines);
    info.name = makeInstanceName(name, macros);
    info.hash = program->hash;

    IntrusivePtr<gfx::Shader> shader = device->createShader(info);
    // The merged defines are kept so that destroyShaderByDefines can match on pipeline macros too.
    // The cache holds a reference to the shader, while callers get a plain pointer.
    _cache[variantKey] = CachedShader{shader, defines};
    return shader.get();
}

void ProgramLib::destroyShaderByDefines(const MacroRecord &defines) {
    // all_of is true for an empty set, so without this return an empty record would destroy the
    // whole cache.
    if (defines.empty()) return;
    std::vector<std::string> keys;
    for (const auto &[key, entry] : _cache) {
        const bool matches = std::all_of(defines.begin(), defines.end(), [&entry = entry](const auto &define) {
            // A define the variant was compiled without never matches, even if its default equals
            // the requested value. Comparing as text lets `true` match the integer 1, since both
            // read "1".
            const auto found = entry.defines.find(define.first);
            return found != entry.defines.end() && macroValueAsText(found->second) == macroValueAsText(define.second);
        });
        if (matches) keys.push_back(key);
    }
    // Keys are gathered first because erasing an entry inside the loop over the cache would
    // invalidate the iterator that loop stands on.
    for (const std::string &key : keys) {
        QZ_LOGD("destroyed shader %s", key.c_str());
        auto found = _cache.find(key);
        // Plain pointers to this variant that getGFXShader returned earlier must not be used after
        // this.
        if (found->second.shader) found->second.shader->destroy();
        _cache.erase(found);
    }
}

const char *shaderLanguageOf(const gfx::Device *device) {
    // getGFXShader hands the result to the program's getSource, so a new name here needs a
    // matching source in the programs.
    switch (static_cast<uint32_t>(device->getGfxAPI())) {
        case 1:
        case 6: return "glsl1";
        case 2:
        case 7: return "glsl3";
        default: return "glsl4";
    }
}

} // namespace qz
