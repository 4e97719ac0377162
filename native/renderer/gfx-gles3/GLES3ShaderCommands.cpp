#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "renderer/gfx-gles3/GLES3Commands.h"
#include "renderer/gfx-gles3/GLES3Device.h"
#include "renderer/gfx-gles3/GLES3GPUStateCache.h"
#include "renderer/gfx-gles3/GLES3Loader.h"
#include "renderer/gfx-gles3/GLES3Mappings.h"
#include "renderer/gfx-gles3/GLES3UniformVectors.h"

namespace qz::gfx {

namespace {

std::string cutAtBracket(const char *name) {
    std::string s(name);
    auto bracket = s.find('[');
    if (bracket != std::string::npos) s.resize(bracket);
    return s;
}

struct StageKind {
    GLenum glType;
    const char *name;
};

bool stageKind(ShaderStageFlagBit stage, StageKind &kind) {
    switch (stage) {
        case ShaderStageFlagBit::VERTEX: kind = {GL_VERTEX_SHADER, "Vertex Shader"}; return true;
        case ShaderStageFlagBit::FRAGMENT: kind = {GL_FRAGMENT_SHADER, "Fragment Shader"}; return true;
        case ShaderStageFlagBit::COMPUTE: kind = {GL_COMPUTE_SHADER, "Compute Shader"}; return true;
        default: return false;
    }
}

// Gives every element of every active sampler uniform a texture unit. A name keeps the unit it got first, across
// programs; elements move up to the next free unit. When the program needs more units than the device has, the
// remaining elements get none and the shortage is logged.
void assignTextureUnits(GLES3Device *device, GLES3GPUShader *s) {
    auto *cache = device->stateCache();
    const uint32_t unitCount = device->maxTextureUnits();
    const uint32_t flexibleSet = device->flexibleSet();
    const auto &samplerOffsets = device->samplerOffsets();

    uint32_t flexibleBlocks = 0;
    for (const auto &block : s->info.blocks) {
        if (block.set == flexibleSet) ++flexibleBlocks;
    }

    std::vector<GLES3GPUUniformSamplerTexture> active;
    uint32_t arrayOffset = 0;
    for (size_t i = 0; i < s->info.samplerTextures.size(); ++i) {
        const auto &info = s->info.samplerTextures[i];
        GLint location = glGetUniformLocation(s->glProgram, info.name.c_str());
        if (location < 0) continue;
        active.push_back(s->glSamplerTextures[i]);
        active.back().glLoc = location;
        if (!cache->texUnitCacheMap.count(info.name) && unitCount > 0) {
            uint32_t setOffset = info.set < samplerOffsets.size() ? samplerOffsets[info.set] : 0;
            uint32_t unit = setOffset + info.binding + arrayOffset + (info.set == flexibleSet ? 0U - flexibleBlocks : 0U);
            cache->texUnitCacheMap[info.name] = unit % unitCount;
            arrayOffset += info.count - 1;
        }
    }

    std::vector<bool> taken(unitCount, false);
    uint32_t free = unitCount;
    bool exhausted = false;
    for (auto &entry : active) {
        entry.units.clear();
        uint32_t unit = unitCount ? cache->texUnitCacheMap[entry.name] : 0;
        for (uint32_t element = 0; element < entry.count; ++element) {
            if (free == 0) {
                exhausted = true;
                break;
            }
            while (taken[unit]) unit = (unit + 1) % unitCount;
            entry.units.push_back(unit);
            taken[unit] = true;
            --free;
        }
    }
    if (exhausted) {
        QZ_LOGE_AT_SOURCE("Shader [%s] needs more texture units than the device has (%u).", s->info.name.c_str(), unitCount);
    }

    if (s->glProgram != cache->glProgram) glUseProgram(s->glProgram);
    for (const auto &entry : active) {
        if (entry.units.empty()) continue;
        std::vector<GLint> units(entry.units.begin(), entry.units.end());
        glUniform1iv(entry.glLoc, static_cast<GLsizei>(units.size()), units.data());
    }
    if (s->glProgram != cache->glProgram) glUseProgram(cache->glProgram);

    s->glSamplerTextures = std::move(active);
}

struct VectorBlock {
    std::string name;
    uint32_t vectors;
};

// Rewrites the blocks the device reads as vectors in every stage that declares them, all stages alike (one array
// size, that of the largest declaration, as GL links a uniform of one name and type across stages), or in none.
std::vector<VectorBlock> rewriteVectorBlocks(GLES3GPUShader *s) {
    std::vector<VectorBlock> rewritten;
    for (const char *name : kGLES3VectorBlockNames) {
        const bool declared = std::any_of(s->info.blocks.begin(), s->info.blocks.end(),
                                          [&](const UniformBlock &b) { return b.name == name; });
        if (!declared) continue;
        std::vector<std::vector<GLES3VectorBlockDeclaration>> found(s->gpuStages.size());
        bool rewritable = true;
        uint32_t vectors = 0;
        for (size_t i = 0; i < s->gpuStages.size() && rewritable; ++i) {
            rewritable = gles3FindVectorBlock(s->gpuStages[i].source, name, found[i]);
            for (const auto &d : found[i]) vectors = std::max(vectors, d.vectors);
        }
        if (!rewritable || vectors == 0) continue;
        for (size_t i = 0; i < s->gpuStages.size(); ++i) {
            gles3RewriteVectorBlock(s->gpuStages[i].source, name, found[i], vectors);
        }
        rewritten.push_back({name, vectors});
    }
    return rewritten;
}

// The active size of the uniform array `name`, 0 when the program does not use it.
uint32_t activeArraySize(uint32_t program, const std::string &name) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char text[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), 255, nullptr, &size, &type, text);
        if (type == GL_FLOAT_VEC4 && cutAtBracket(text) == name) return static_cast<uint32_t>(std::max(size, 0));
    }
    return 0;
}

} // namespace

namespace {

using StageTexts = std::vector<std::pair<uint32_t, std::string>>;

// Compiles every stage's text and links them into a new program; false, with what failed logged, otherwise.
bool compileAndLink(GLES3GPUShader *s, const StageTexts &texts) {
    for (size_t i = 0; i < s->gpuStages.size(); ++i) {
        auto &stage = s->gpuStages[i];
        StageKind kind{};
        stageKind(stage.type, kind);
        stage.glShader = glCreateShader(kind.glType);
        const GLchar *text = texts[i].second.c_str();
        glShaderSource(stage.glShader, 1, &text, nullptr);
        glCompileShader(stage.glShader);

        GLint status = GL_FALSE;
        glGetShaderiv(stage.glShader, GL_COMPILE_STATUS, &status);
        if (status != GL_TRUE) {
            GLint length = 0;
            glGetShaderiv(stage.glShader, GL_INFO_LOG_LENGTH, &length);
            std::vector<GLchar> log(static_cast<size_t>(std::max(length, 0)) + 1, 0);
            glGetShaderInfoLog(stage.glShader, length, nullptr, log.data());
            QZ_LOGE_AT_SOURCE("%s in %s compilation failed.", kind.name, s->info.name.c_str());
            QZ_LOGE_AT_SOURCE("%s", log.data());
            // Without a program every draw with this shader is skipped, so say it once here.
            QZ_LOGE("Shader '%s' did not compile: whatever is drawn with it draws nothing", s->info.name.c_str());
            glDeleteShader(stage.glShader);
            stage.glShader = 0;
            return false;
        }
    }

    s->glProgram = glCreateProgram();
    for (const auto &stage : s->gpuStages) glAttachShader(s->glProgram, stage.glShader);
    glLinkProgram(s->glProgram);
    for (auto &stage : s->gpuStages) {
        if (stage.glShader) {
            glDetachShader(s->glProgram, stage.glShader);
            glDeleteShader(stage.glShader);
            stage.glShader = 0;
        }
    }

    GLint status = GL_FALSE;
    glGetProgramiv(s->glProgram, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        QZ_LOGE_AT_SOURCE("Failed to link Shader [%s].", s->info.name.c_str());
        GLint length = 0;
        glGetProgramiv(s->glProgram, GL_INFO_LOG_LENGTH, &length);
        if (length > 0) {
            std::vector<GLchar> log(static_cast<size_t>(length) + 1, 0);
            glGetProgramInfoLog(s->glProgram, length, nullptr, log.data());
            QZ_LOGE_AT_SOURCE("%s", log.data());
        }
        return false;
    }
    return true;
}

// The texts GL is given for the stages: each stage's source after the version line of the context; false when a
// stage is one GL cannot take.
bool stageTexts(GLES3Device *device, const std::vector<GLES3GPUShaderStage> &stages, StageTexts &texts) {
    const bool es31 = device->constants()->glMinorVersion != 0;
    char prefix[32];
    std::snprintf(prefix, sizeof(prefix), "#version %u es\n", es31 ? 310U : 300U);
    for (const auto &stage : stages) {
        StageKind kind{};
        if (!stageKind(stage.type, kind)) return false;
        texts.emplace_back(kind.glType, prefix + stage.source);
    }
    return true;
}

// Compiles and links the texts into a new program without a word: 0 when a stage does not compile or the
// program does not link.
uint32_t compileAndLinkQuietly(const StageTexts &texts) {
    std::vector<GLuint> shaders;
    bool compiled = true;
    for (const auto &[type, text] : texts) {
        const GLuint shader = glCreateShader(type);
        shaders.push_back(shader);
        const GLchar *source = text.c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint status = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        if (status != GL_TRUE) {
            compiled = false;
            break;
        }
    }
    GLuint program = 0;
    if (compiled) {
        program = glCreateProgram();
        for (GLuint shader : shaders) glAttachShader(program, shader);
        glLinkProgram(program);
        for (GLuint shader : shaders) glDetachShader(program, shader);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    for (GLuint shader : shaders) glDeleteShader(shader);
    return program;
}

} // namespace

void gles3BuildProgramEarly(GLES3Device *device, GLES3GPUShader *s) {
    // The first pipeline state rewrites the vector blocks before it builds: the same rewrite of a copy gives the
    // texts it will build.
    GLES3GPUShader rewritten;
    rewritten.info.blocks = s->info.blocks;
    rewritten.gpuStages = s->gpuStages;
    rewriteVectorBlocks(&rewritten);
    StageTexts texts;
    if (!stageTexts(device, rewritten.gpuStages, texts)) return;

    const GLES3ProgramCache *cache = device->programCache();
    uint32_t program = 0;
    if (cache != nullptr) {
        program = glCreateProgram();
        if (!cache->load(program, texts)) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (program == 0) {
        program = compileAndLinkQuietly(texts);
        if (program != 0 && cache != nullptr) cache->store(program, texts);
    }
    if (program == 0) return;
    s->glEarlyProgram = program;
    s->earlyTexts = std::move(texts);
}

bool gles3CompileProgram(GLES3Device *device, GLES3GPUShader *s) {
    StageTexts texts;
    if (!stageTexts(device, s->gpuStages, texts)) return false;

    // The program built when the shader was made serves when its texts are the ones wanted here.
    if (s->glEarlyProgram != 0) {
        const uint32_t early = std::exchange(s->glEarlyProgram, 0U);
        const StageTexts earlyTexts = std::move(s->earlyTexts);
        s->earlyTexts.clear();
        if (earlyTexts == texts) {
            s->glProgram = early;
            return true;
        }
        glDeleteProgram(early);
    }

    // A program linked in an earlier run, for these very texts on this driver, loads instead of compiling.
    const GLES3ProgramCache *cache = device->programCache();
    if (cache != nullptr) {
        s->glProgram = glCreateProgram();
        if (cache->load(s->glProgram, texts)) return true;
        glDeleteProgram(s->glProgram);
        s->glProgram = 0;
    }
    if (!compileAndLink(s, texts)) return false;
    if (cache != nullptr) cache->store(s->glProgram, texts);
    return true;
}

namespace {

// The program's vertex inputs, with the locations GL gave them.
void reflectInputs(GLES3GPUShader *s) {
    GLint attributeCount = 0;
    glGetProgramiv(s->glProgram, GL_ACTIVE_ATTRIBUTES, &attributeCount);
    s->glInputs.resize(static_cast<size_t>(std::max(attributeCount, 0)));
    for (GLint i = 0; i < attributeCount; ++i) {
        char name[256] = {};
        GLint arraySize = 0;
        GLenum glType = 0;
        glGetActiveAttrib(s->glProgram, static_cast<GLuint>(i), 255, nullptr, &arraySize, &glType, name);
        auto &input = s->glInputs[static_cast<size_t>(i)];
        input.name = cutAtBracket(name);
        GLint location = glGetAttribLocation(s->glProgram, input.name.c_str());
        input.binding = static_cast<uint32_t>(location);
        input.glLoc = location;
        input.type = mapType(glType);
        input.count = static_cast<uint32_t>(arraySize);
        input.glType = glType;
    }
}

// The program's uniform and storage blocks, each given the binding of the block its shader declares (GL's own
// binding for storage blocks); blocks the shader does not declare keep no binding.
void reflectBlocks(GLES3GPUShader *s, bool es31) {
    GLint uniformBlocks = 0;
    glGetProgramiv(s->glProgram, GL_ACTIVE_UNIFORM_BLOCKS, &uniformBlocks);
    GLint storageBlocks = 0;
    if (es31) glGetProgramInterfaceiv(s->glProgram, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &storageBlocks);
    const auto u = static_cast<size_t>(std::max(uniformBlocks, 0));
    const auto st = static_cast<size_t>(std::max(storageBlocks, 0));
    s->glBuffers.resize(u + st);

    uint32_t nextBinding = 0;
    for (size_t i = 0; i < u; ++i) {
        char name[256] = {};
        glGetActiveUniformBlockName(s->glProgram, static_cast<GLuint>(i), 255, nullptr, name);
        auto &entry = s->glBuffers[i];
        entry.name = cutAtBracket(name);
        entry.set = entry.binding = INVALID_BINDING;
        auto match = std::find_if(s->info.blocks.begin(), s->info.blocks.end(), [&](const UniformBlock &b) { return b.name == entry.name; });
        if (match != s->info.blocks.end()) {
            entry.set = match->set;
            entry.binding = match->binding;
            entry.glBinding = nextBinding;
            glUniformBlockBinding(s->glProgram, static_cast<GLuint>(i), nextBinding);
            nextBinding += match->count;
        }
    }
    for (size_t j = 0; j < st; ++j) {
        char name[256] = {};
        glGetProgramResourceName(s->glProgram, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(j), 255, nullptr, name);
        auto &entry = s->glBuffers[u + j];
        entry.name = cutAtBracket(name);
        entry.set = entry.binding = INVALID_BINDING;
        entry.isStorage = true;
        auto match = std::find_if(s->info.buffers.begin(), s->info.buffers.end(),
                                  [&](const UniformStorageBuffer &b) { return b.name == entry.name; });
        if (match != s->info.buffers.end()) {
            entry.set = match->set;
            entry.binding = match->binding;
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = 0;
            glGetProgramResourceiv(s->glProgram, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(j), 1, &property, 1,
                                   nullptr, &binding);
            entry.glBinding = static_cast<uint32_t>(binding);
        }
    }
}

// Blocks read as vectors, after GL's blocks (whose indices are GL's): the ones the program uses.
void reflectVectorBlocks(GLES3GPUShader *s, const std::vector<VectorBlock> &vectorBlocks) {
    s->hasVectorBlocks = false;
    for (const VectorBlock &block : vectorBlocks) {
        const GLint location = glGetUniformLocation(s->glProgram, block.name.c_str());
        const uint32_t active = location < 0 ? 0 : activeArraySize(s->glProgram, block.name);
        if (active == 0) continue;
        const auto match = std::find_if(s->info.blocks.begin(), s->info.blocks.end(),
                                        [&](const UniformBlock &b) { return b.name == block.name; });
        GLES3GPUUniformBuffer entry;
        entry.name = block.name;
        entry.set = match->set;
        entry.binding = match->binding;
        entry.size = block.vectors * 16;
        entry.glVectors = location;
        entry.vectors = std::min(block.vectors, active); // GL keeps the elements the program reads up to the last
        s->glBuffers.push_back(std::move(entry));
        s->hasVectorBlocks = true;
    }
}

// The part of a sampled texture's or a storage image's entry that comes from the shader's record as it is.
template <typename Binding>
void copyBinding(GLES3GPUUniformTextureBinding &entry, const Binding &binding) {
    entry.set = binding.set;
    entry.binding = binding.binding;
    entry.name = binding.name;
    entry.type = binding.type;
    entry.count = binding.count;
}

// The program's sampled textures (subpass inputs among them where there is no framebuffer fetch), with their
// texture units, and its storage images with the units the shader set.
void reflectTexturesAndImages(GLES3Device *device, GLES3GPUShader *s) {
    // Without framebuffer fetch, subpass inputs are read as 2D samplers.
    if (device->constants()->fbfLevel == 0) {
        for (const auto &input : s->info.subpassInputs) {
            UniformSamplerTexture sampler;
            sampler.set = input.set;
            sampler.binding = input.binding;
            sampler.name = input.name;
            sampler.type = Type::SAMPLER2D;
            sampler.count = input.count;
            s->info.samplerTextures.push_back(sampler);
        }
    }

    s->glSamplerTextures.clear();
    for (const auto &info : s->info.samplerTextures) {
        GLES3GPUUniformSamplerTexture entry;
        copyBinding(entry, info);
        entry.glType = mapGLTypeOfType(info.type);
        entry.glLoc = -1;
        s->glSamplerTextures.push_back(std::move(entry));
    }
    assignTextureUnits(device, s);

    s->glImages.clear();
    for (const auto &image : s->info.images) {
        GLint location = glGetUniformLocation(s->glProgram, image.name.c_str());
        if (location < 0) continue;
        GLES3GPUUniformStorageImage entry;
        copyBinding(entry, image);
        std::vector<GLint> units(image.count, 0);
        if (!units.empty()) glGetUniformiv(s->glProgram, location, units.data());
        entry.units.assign(units.begin(), units.end());
        entry.glMemoryAccess = mapGLMemoryAccess(image.memoryAccess);
        entry.glLoc = location;
        s->glImages.push_back(std::move(entry));
    }
}

} // namespace

void gles3CreateShader(GLES3Device *device, GLES3GPUShader *s, GLES3GPUPipelineLayout * /*gpuPipelineLayout*/) {
    const std::vector<VectorBlock> vectorBlocks = rewriteVectorBlocks(s);
    if (!gles3CompileProgram(device, s)) return;
    QZ_LOGI("Shader '%s' compilation succeeded.", s->info.name.c_str());
    reflectInputs(s);
    reflectBlocks(s, device->constants()->glMinorVersion != 0);
    reflectVectorBlocks(s, vectorBlocks);
    reflectTexturesAndImages(device, s);
}

void gles3DestroyShader(GLES3Device *device, GLES3GPUShader *s) {
    if (s->glEarlyProgram) {
        glDeleteProgram(s->glEarlyProgram); // never in use: no pipeline state took it
        s->glEarlyProgram = 0;
    }
    if (!s->glProgram) return;
    auto *cache = device->stateCache();
    if (cache->glProgram == s->glProgram) {
        glUseProgram(0);
        cache->glProgram = 0;
        cache->gpuPipelineState = nullptr;
    }
    gles3PurgeVertexArrays(device, s->glProgram);
    glDeleteProgram(s->glProgram);
    s->glProgram = 0;
}

} // namespace qz::gfx
