#pragma once

// What both shader-program libraries share: a program's defines laid out as bit fields with a value map each, the
// variant key of a define set, the "#define" values and text of a variant, the attributes a variant uses, its
// instance name, and the handles through which materials address uniform members and textures.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/EffectRecords.h"
#include "base/MacroRecord.h"
#include "renderer/core/HandleMap.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {
class Device;
} // namespace qz::gfx

namespace qz {

// What a define value contributes to a variant's key: a code inside the define's bit field.
using DefineValueMap = std::function<int32_t(const MacroValue &)>;

// A define of a program, laid out: its value map (none for a define of unknown type) and its first bit.
struct IDefineRecord : IDefineInfo {
    DefineValueMap map;
    int32_t offset{0};

    IDefineRecord() = default;
    explicit IDefineRecord(const IDefineInfo &info) : IDefineInfo(info) {}
};

// One "#define" of a variant: the name, the text written after it, and whether the define was left at its default.
struct IMacroInfo {
    std::string name;
    std::string value;
    bool isDefault{false};

    bool operator==(const IMacroInfo &) const = default;
};

// A registered program: the effect's shader record (its own define list stays as given) plus the laid-out define
// records, the effect's name, the constant "#define" text of its statistics and whether its defines need more than
// 31 bits.
struct IProgramInfo : IShaderInfo {
    std::string effectName;
    std::vector<IDefineRecord> defines;
    std::string constantMacros;
    bool uber{false};

    // Takes every field of the shader record and turns its defines into records; effectName, constantMacros and
    // uber stay.
    void copyFrom(const IShaderInfo &info);
};

// ---- uniform handles: type << 26 | binding << 20 | count << 12 | offset (each cut to its field) -----------------
constexpr uint32_t genHandle(gfx::Type type, uint32_t binding, uint32_t count, uint32_t offset = 0) {
    return (static_cast<uint32_t>(type) & 0x3FU) << 26 | (binding & 0x3FU) << 20 | (count & 0xFFU) << 12 |
           (offset & 0xFFFU);
}
constexpr gfx::Type getTypeFromHandle(uint32_t handle) { return static_cast<gfx::Type>(handle >> 26); }
constexpr uint32_t getBindingFromHandle(uint32_t handle) { return (handle >> 20) & 0x3FU; }
constexpr uint32_t getCountFromHandle(uint32_t handle) { return (handle >> 12) & 0xFFU; }
constexpr uint32_t getOffsetFromHandle(uint32_t handle) { return handle & 0xFFFU; }

// ---- define values ---------------------------------------------------------------------------------------------------
// A boolean is itself; an integer is true when non-zero; a string only when it is exactly "true"; empty is false.
bool macroValueAsBool(const MacroValue &value);
// A string is itself; a boolean "1" or "0"; an integer in decimal; empty is "".
std::string macroValueAsText(const MacroValue &value);

// Lays the program's defines out as consecutive bit fields and installs their value maps, marks the program uber when
// they need more than 31 bits, and rebuilds its constant "#define" text from the built-in statistics. A "number"
// define without a [low, high] range or a "string" define without options cannot be laid out: it is dropped from the
// records with a warning.
void layoutProgramDefines(IProgramInfo &program);

// The variant key of a define set: the bit set in hexadecimal, "|" and the program hash, or for an uber program one
// "<offset><code>|" per define given, then the hash.
std::string makeVariantKey(const IProgramInfo &program, const MacroRecord &defines);

// The text a define gets in a variant: "1"/"0" for a boolean; for a number the value inside its range (the low end
// when absent); for a string the option given (the first option when absent). A value outside its range or options
// is brought to the nearest value inside, with a warning, so that the text always matches the variant's key.
std::string defineValueText(const IDefineInfo &define, const MacroValue *value);

// One entry per define record, in order.
std::vector<IMacroInfo> resolveDefineValues(const MacroRecord &defines, const std::vector<IDefineRecord> &records);

// "#define <name> <value>\n" for every entry, defaults included.
std::string makeDefineLines(const std::vector<IMacroInfo> &macros);

// The program name, then "|<name><value>" for every entry that is not at its default.
std::string makeInstanceName(const std::string &programName, const std::vector<IMacroInfo> &macros);

// True when every name holds: "!NAME" when NAME is absent, "NAME" when present and true. An empty list holds.
bool definesSatisfied(const StringList &names, const MacroRecord &defines);

// The entries of the device attribute list (built from the program's attributes, in order) whose attribute's
// defines are satisfied.
std::vector<gfx::Attribute> selectActiveAttributes(const IProgramInfo &program,
                                                   const std::vector<gfx::Attribute> &deviceAttributes,
                                                   const MacroRecord &defines);

// Handles of every block member (offsets restart in each block) and every sampler-texture; a later name wins.
HandleMap buildHandleMap(const IProgramInfo &program);
HandleMap buildHandleMap(const gfx::ShaderInfo &shaderInfo);

// The "#define" header a device puts before every program: its float-texture support (RGBA32F both rendered to and
// sampled), whether clustered light culling is on when that is given, its vertex and fragment uniform vectors, its
// input-attachment benefit and the joint uniform capacity.
std::string deviceMacroHeader(const gfx::Device &device, std::optional<bool> clusteredLightCulling);

} // namespace qz
