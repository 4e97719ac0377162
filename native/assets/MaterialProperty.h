#pragma once

// The value of a material property: one value of a uniform's type or a texture, or a list of such values.

#include <cstdint>
#include <variant>
#include <vector>

#include "assets/TextureBase.h"
#include "base/RefCounted.h"
#include "math/Color.h"
#include "math/Mat3.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/gfx-device/Texture.h"

namespace qz {

using MaterialProperty = std::variant<std::monostate, float, int32_t, Vec2, Vec3, Vec4, Color, Mat3, Mat4, Quaternion,
                                      IntrusivePtr<TextureBase>, IntrusivePtr<gfx::Texture>>;
using MaterialPropertyList = std::vector<MaterialProperty>;
using MaterialPropertyVariant = std::variant<std::monostate, MaterialProperty, MaterialPropertyList>;

} // namespace qz
