#pragma once

// The script forms of the custom pipeline's pairs and light: a plain script object is read property by property
// into a record the caller made (a property that is absent, undefined or null keeps the field as it is). A value
// that is not an object writes the record's two error lines and fails.

#include <cstdint>

#include "renderer/pipeline/custom/RenderCommonDeclarations.h"

namespace se {
class Object;
class Value;
} // namespace se

namespace qz::render {

// False only for a value that is not an object, and for a name or byte list of the wrong kind (that field is then
// emptied; the other fields are read all the same).
bool sevalue_to_native(const se::Value &from, CopyPair *to, se::Object *ctx);
bool sevalue_to_native(const se::Value &from, MovePair *to, se::Object *ctx);
bool sevalue_to_native(const se::Value &from, ResolvePair *to, se::Object *ctx);
bool sevalue_to_native(const se::Value &from, UploadPair *to, se::Object *ctx);
// A light or probe that is no object of its class gives none.
bool sevalue_to_native(const se::Value &from, LightInfo *to, se::Object *ctx);

// The light's properties in the order they are read, and the fields from their values: bit i of `present` is set
// when the property kLightInfoFields[i] was there (neither undefined nor null), and only those fields change.
inline constexpr const char *kLightInfoFields[] = {"light", "probe", "level", "culledByLight"};
void lightInfoFromFields(const se::Value (&v)[4], uint32_t present, LightInfo *to);

} // namespace qz::render
