/*
 * Turns a program's define declarations and a set of define values into variant keys, `#define`
 * text, instance names, active attributes and uniform handles. layoutProgramDefines has to run
 * first: it gives each define a bit offset and a function from value to code, and makeVariantKey
 * reads both. On the text side resolveDefineValues picks one value per define, and makeDefineLines
 * and makeInstanceName format the result. For numbers and options both sides replace an unusable
 * value by the same one, so the key and the compiled source agree. The functions keep no state of
 * their own; what lasts is written into the IProgramInfo.
 */
#include "renderer/core/ProgramUtils.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <optional>
#include <variant>

#include "base/Log.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-device/Device.h"
#include "renderer/gfx-device/Formats.h"

namespace qz {

namespace {

// Up to 31 bits in total every define's offset is at most 30, so the shift into a 32-bit word in
// makeVariantKey is valid. From 32 bits on, the program uses the text form of the key.
constexpr uint32_t kMaxNonUberBits = 31;

// ceil(log2(max(n, 2))).
uint32_t bitsFor(int64_t n) {
    // Subtracting 1 gives the width of the largest code, not of the count: 4 values have codes up
    // to 3 and take 2 bits, 5 values take 3. A single value is raised to 2, so each define takes
    // at least one bit.
    const uint64_t values = static_cast<uint64_t>(std::max<int64_t>(n, 2));
    return static_cast<uint32_t>(std::bit_width(values - 1));
}

bool hasRange(const IDefineInfo &define) {
    // The size test comes before the indexing. Equal ends are accepted as a range of one value,
    // and elements after the second are ignored.
    return define.range && define.range->size() >= 2 && (*define.range)[0] <= (*define.range)[1];
}

bool hasOptions(const IDefineInfo &define) { return define.options && !define.options->empty(); }

// The integer a number define's value stands for, when it stands for one.
const int32_t *numberOf(const MacroValue &value, int32_t &storage) {
    // The result points either into `value` or at the caller's `storage`, so it is usable only
    // while both exist.
    if (const auto *integer = std::get_if<int32_t>(&value)) return integer;
    if (const auto *boolean = std::get_if<bool>(&value)) {
        storage = *boolean ? 1 : 0;
        return &storage;
    }
    return nullptr;
}

// Index of the option a string define's value names; none when the value is no string or not an option.
std::optional<size_t> optionIndex(const StringList &options, const MacroValue &value) {
    const auto *text = std::get_if<std::string>(&value);
    if (text == nullptr) return std::nullopt;
    const auto found = std::find(options.begin(), options.end(), *text);
    if (found == options.end()) return std::nullopt;
    return static_cast<size_t>(found - options.begin());
}

int32_t booleanCode(const MacroValue &value) {
    return std::visit(
        [](const auto &v) -> int32_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v ? 1 : 0;
            } else if constexpr (std::is_same_v<T, int32_t>) {
                return v != 0 ? 1 : 0;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return 1;
            } else {
                return 0;
            }
        },
        value);
}

// Codes stay inside the define's field: a value below or above the range counts as the nearest end, so it can
// neither wrap into negative codes nor spill into the next define's bits.
DefineValueMap numberMap(int32_t low, int32_t high) {
    // With low -2 and high 5, the value 9 is clamped to 5 and gets code 7, and -7 gets code 0. The
    // 64-bit difference cannot overflow even over the full int32_t range. A value that is no
    // number gets 0, the code of `low`, which is also the number defineValueText falls back to.
    return [low, high](const MacroValue &value) -> int32_t {
        int32_t storage = 0;
        const int32_t *number = numberOf(value, storage);
        if (number == nullptr) return 0;
        const int64_t clamped = std::clamp<int64_t>(*number, low, high);
        return static_cast<int32_t>(static_cast<uint32_t>(clamped - low));
    };
}

// A value that is not one of the options counts as the first option, for the same reason.
DefineValueMap stringMap(StringList options) {
    // The map owns its copy of the options, so it stays valid when the define record it came from
    // is moved or replaced.
    return [options = std::move(options)](const MacroValue &value) -> int32_t {
        return static_cast<int32_t>(optionIndex(options, value).value_or(0));
    };
}

} // namespace

void IProgramInfo::copyFrom(const IShaderInfo &info) {
    // Assigns only the IShaderInfo part. The program's own define records are rebuilt below, which
    // drops the maps of an earlier definition, so layoutProgramDefines has to run again
    // afterwards.
    static_cast<IShaderInfo &>(*this) = info;
    defines.clear();
    defines.reserve(info.defines.size());
    for (const IDefineInfo &define : info.defines) defines.emplace_back(define);
}

bool macroValueAsBool(const MacroValue &value) {
    return std::visit(
        [](const auto &v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v;
            } else if constexpr (std::is_same_v<T, int32_t>) {
                return v != 0;
            } else if constexpr (std::is_same_v<T, std::string>) {
                // Among strings only "true" counts as true; "1" and the empty string do not.
                return v == "true";
            } else {
                return false;
            }
        },
        value);
}

// Booleans and integers share one spelling, `true` and 1 both giving "1", which
// destroyShaderByDefines relies on when it compares values. A value of no handled type gives an
// empty string.
std::string macroValueAsText(const MacroValue &value) {
    return std::visit(
        [](const auto &v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v ? "1" : "0";
            } else if constexpr (std::is_same_v<T, int32_t>) {
                return std::to_string(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else {
                return std::string();
            }
        },
        value);
}

void layoutProgramDefines(IProgramInfo &program) {
    // Defines that cannot be laid out go first, so that none of them takes bits.
    std::erase_if(program.defines, [&program](const IDefineRecord &define) {
        // A define removed here disappears from the program's records altogether, so it gets
        // neither key bits nor a `#define` line.
        if (define.type == "number" && !hasRange(define)) {
            QZ_LOGW("number define '%s' of program '%s' has no range [low, high], ignored", define.name.c_str(),
                    program.name.c_str());
            return true;
        }
        if (define.type == "string" && !hasOptions(define)) {
            QZ_LOGW("string define '%s' of program '%s' has no options, ignored", define.name.c_str(),
                    program.name.c_str());
            return true;
        }
        return false;
    });

    // Offsets follow the order of the records. A boolean, a number in [0, 4] and a string with 3
    // options have widths 1, 3 and 2, so their offsets are 0, 1 and 4 and the total is 6.
    uint32_t offset = 0;
    for (IDefineRecord &define : program.defines) {
        uint32_t width = 1;
        if (define.type == "number") {
            // Indexing without a check is valid because the records without a proper range were
            // erased above.
            const int32_t low = (*define.range)[0];
            const int32_t high = (*define.range)[1];
            // Widened before the subtraction: the full int32_t range holds 2^32 values, which
            // gives 32 bits instead of an overflow.
            width = bitsFor(int64_t{high} - low + 1);
            define.map = numberMap(low, high);
        } else if (define.type == "string") {
            width = bitsFor(static_cast<int64_t>(define.options->size()));
            define.map = stringMap(*define.options);
        } else if (define.type == "boolean") {
            define.map = booleanCode;
        }
        // A define of another type still takes one bit but is given no map here. defineValueText
        // answers "-1" for it whatever its value, so the key loses nothing by passing over it.
        define.offset = static_cast<int32_t>(offset);
        offset += width;
    }
    if (offset > kMaxNonUberBits) program.uber = true;

    std::string constants;
    // A statistics entry NAME with value 12 becomes the line `#define NAME 12`. These lines are
    // the same for every variant, so they are built once here and have no part in the key.
    for (const auto &[name, value] : program.builtins.statistics) {
        constants += "#define " + name + " " + std::to_string(value) + "\n";
    }
    program.constantMacros = std::move(constants);
}

std::string makeVariantKey(const IProgramInfo &program, const MacroRecord &defines) {
    if (program.uber) {
        // Each define that is present adds its offset, its code and a bar: code 1 at offset 0 and
        // code 2 at offset 4 with hash 77 give "01|42|77". Here a missing define and one set to
        // its default give different keys, though their source is the same.
        std::string key;
        for (const IDefineRecord &define : program.defines) {
            const auto found = defines.find(define.name);
            if (found == defines.end() || !define.map) continue;
            key += std::to_string(define.offset) + std::to_string(define.map(found->second)) + "|";
        }
        return key + std::to_string(program.hash);
    }
    // Codes 1, 3 and 2 at offsets 0, 1 and 4 give 1 | 6 | 32 = 39, so the key is "27|" and the
    // hash. The codes must stay within their widths, or they would change a neighbour's bits.
    uint32_t bits = 0;
    for (const IDefineRecord &define : program.defines) {
        const auto found = defines.find(define.name);
        // A missing define leaves its bits at 0, the code of the lowest number or the first
        // option. defineValueText picks that same value for a missing one, so both cases rightly
        // share a variant.
        if (found == defines.end() || !define.map) continue;
        bits |= static_cast<uint32_t>(define.map(found->second)) << static_cast<uint32_t>(define.offset);
    }
    // Eight hex digits hold any 32-bit value, and the ninth character is the terminator.
    char hex[9];
    std::snprintf(hex, sizeof(hex), "%x", bits);
    // The hash keeps programs with equal bits apart in the shared cache, and keeps a redefined
    // program from finding variants of its former source.
    return std::string(hex) + "|" + std::to_string(program.hash);
}

std::string defineValueText(const IDefineInfo &define, const MacroValue *value) {
    if (define.type == "boolean") return value != nullptr && macroValueAsBool(*value) ? "1" : "0";
    if (define.type == "string") {
        if (!hasOptions(define)) return value != nullptr ? macroValueAsText(*value) : std::string();
        const StringList &options = *define.options;
        // A missing value takes the first option silently; the warning below is for a value that
        // was given but is not an option.
        if (value == nullptr) return options[0];
        if (const std::optional<size_t> index = optionIndex(options, *value)) return options[*index];
        QZ_LOGW("define '%s' value '%s' is not one of its options, '%s' used", define.name.c_str(),
                macroValueAsText(*value).c_str(), options[0].c_str());
        return options[0];
    }
    if (define.type == "number") {
        if (!hasRange(define)) return value != nullptr ? macroValueAsText(*value) : std::string("0");
        const int32_t low = (*define.range)[0];
        const int32_t high = (*define.range)[1];
        if (value == nullptr) return std::to_string(low);
        int32_t storage = 0;
        const int32_t *number = numberOf(*value, storage);
        // With range [1, 4], the value 9 gives "4" and a string gives "1", both with a warning.
        // `true` counts as 1 and passes without one, as does a missing value, handled above.
        const int32_t used = number != nullptr ? std::clamp(*number, low, high) : low;
        if (number == nullptr || used != *number) {
            QZ_LOGW("define '%s' value '%s' is outside its range [%d, %d], %d used", define.name.c_str(),
                    macroValueAsText(*value).c_str(), low, high, used);
        }
        return std::to_string(used);
    }
    QZ_LOGW("unknown define type '%s', name: %s", define.type.c_str(), define.name.c_str());
    return "-1";
}

std::vector<IMacroInfo> resolveDefineValues(const MacroRecord &defines, const std::vector<IDefineRecord> &records) {
    std::vector<IMacroInfo> macros;
    macros.reserve(records.size());
    // Goes by the program's records, so values for macros the program does not declare are
    // ignored, and each declared define gets an entry in record order.
    for (const IDefineRecord &define : records) {
        const auto found = defines.find(define.name);
        const MacroValue *value = found != defines.end() ? &found->second : nullptr;
        bool isDefault = value == nullptr;
        if (value != nullptr) {
            const auto *text = std::get_if<std::string>(value);
            // Besides a missing value only the string "0" counts as default. An integer 0 or
            // `false` counts as set and will show in the instance name.
            isDefault = text != nullptr && *text == "0";
        }
        macros.push_back({define.name, defineValueText(define, value), isDefault});
    }
    return macros;
}

std::string makeDefineLines(const std::vector<IMacroInfo> &macros) {
    std::string lines;
    // Defaults are written out too, so the source can test the value of any define in the list.
    for (const IMacroInfo &macro : macros) {
        lines += "#define ";
        lines += macro.name;
        lines += ' ';
        lines += macro.value;
        lines += '\n';
    }
    return lines;
}

std::string makeInstanceName(const std::string &programName, const std::vector<IMacroInfo> &macros) {
    std::string name = programName;
    for (const IMacroInfo &macro : macros) {
        // With A set to 1, B default and C set to 3, program "p" is named "p|A1|C3".
        if (macro.isDefault) continue;
        name += "|";
        name += macro.name;
        name += macro.value;
    }
    return name;
}

bool definesSatisfied(const StringList &names, const MacroRecord &defines) {
    for (const std::string &name : names) {
        if (!name.empty() && name[0] == '!') {
            if (defines.count(name.substr(1)) != 0) return false;
            continue;
        }
        const auto found = defines.find(name);
        // A plain name has to be present and true as macroValueAsBool reads it; the first
        // condition that fails decides.
        if (found == defines.end() || !macroValueAsBool(found->second)) return false;
    }
    // An empty list ends here too, so an attribute without conditions is part of every variant.
    return true;
}

std::vector<gfx::Attribute> selectActiveAttributes(const IProgramInfo &program,
                                                   const std::vector<gfx::Attribute> &deviceAttributes,
                                                   const MacroRecord &defines) {
    std::vector<gfx::Attribute> active;
    // The two lists are matched by index, as define() makes one device attribute per program
    // attribute in the same order. The smaller size keeps the indexing in bounds if they ever
    // differ.
    const size_t count = std::min(program.attributes.size(), deviceAttributes.size());
    for (size_t i = 0; i < count; ++i) {
        if (definesSatisfied(program.attributes[i].defines, defines)) active.push_back(deviceAttributes[i]);
    }
    return active;
}

namespace {

template <typename Block>
void addBlockHandles(HandleMap &handles, const Block &block) {
    // Counts 4-byte units, not bytes: after a 16-byte member with count 3 the next one starts at
    // 12.
    uint32_t offset = 0;
    for (const gfx::Uniform &member : block.members) {
        handles[member.name] = genHandle(member.type, block.binding, member.count, offset);
        offset += member.count * (gfx::getTypeSize(member.type) / 4);
    }
}

template <typename Sampler>
void addSamplerHandle(HandleMap &handles, const Sampler &sampler) {
    handles[sampler.name] = genHandle(sampler.type, sampler.binding, sampler.count);
}

} // namespace

HandleMap buildHandleMap(const IProgramInfo &program) {
    HandleMap handles;
    // Entries are assigned by name, so a later resource replaces an earlier one of the same name,
    // and a sampler texture replaces a block member.
    for (const IBlockInfo &block : program.blocks) addBlockHandles(handles, block);
    for (const ISamplerTextureInfo &sampler : program.samplerTextures) addSamplerHandle(handles, sampler);
    return handles;
}

HandleMap buildHandleMap(const gfx::ShaderInfo &shaderInfo) {
    HandleMap handles;
    // Takes every listed block, built-ins included when they have been inserted. genHandle is
    // given no set number, so the handle alone does not tell which set a binding belongs to.
    for (const gfx::UniformBlock &block : shaderInfo.blocks) addBlockHandles(handles, block);
    for (const gfx::UniformSamplerTexture &sampler : shaderInfo.samplerTextures) addSamplerHandle(handles, sampler);
    return handles;
}

std::string deviceMacroHeader(const gfx::Device &device, std::optional<bool> clusteredLightCulling) {
    const gfx::FormatFeatureBit rgba32f = device.getFormatFeatures(gfx::Format::RGBA32F);
    const bool floatTexture =
        gfx::hasFlag(rgba32f, gfx::FormatFeatureBit::RENDER_TARGET | gfx::FormatFeatureBit::SAMPLED_TEXTURE);
    std::string out = std::string("\n#define QZ_DEVICE_SUPPORT_FLOAT_TEXTURE ") + (floatTexture ? "1" : "0") + "\n";
    // Without a value the macro is left out altogether, which differs from defining it as 0: a
    // source can then find it undefined.
    if (clusteredLightCulling) {
        out += std::string("#define QZ_ENABLE_CLUSTERED_LIGHT_CULLING ") + (*clusteredLightCulling ? "1" : "0") + "\n";
    }
    const gfx::DeviceCaps &caps = device.getCapabilities();
    // The fixed text is under 300 characters and the four integers add at most 44, so it fits.
    // snprintf would cut a longer text off silently, so added macros need the size checked again.
    char rest[512];
    std::snprintf(rest, sizeof(rest),
                  "#define QZ_DEVICE_MAX_VERTEX_UNIFORM_VECTORS %d\n#define QZ_DEVICE_MAX_FRAGMENT_UNIFORM_VECTORS %d\n"
                  "#define QZ_DEVICE_CAN_BENEFIT_FROM_INPUT_ATTACHMENT %d\n#define QZ_PLATFORM_ANDROID_AND_WEBGL 0\n"
                  "#define QZ_ENABLE_WEBGL_HIGHP_STRUCT_VALUES 0\n#define QZ_JOINT_UNIFORM_CAPACITY %d\n        ",
                  static_cast<int>(caps.maxVertexUniformVectors), static_cast<int>(caps.maxFragmentUniformVectors),
                  device.hasFeature(gfx::Feature::INPUT_ATTACHMENT_BENEFIT) ? 1 : 0,
                  static_cast<int>(pipeline::SkinningJointCapacity::jointUniformCapacity));
    return out + rest;
}

} // namespace qz
