#include "bindings/auto/jsb_pass_uniforms.h"

#include <cstdint>

#include "bindings/kit/jsb_kit_units.h"
#include "bindings/auto/jsb_material_conversions.h"
#include "bindings/auto/jsb_material_shapes.h"
#include "math/Color.h"
#include "scene/Pass.h"

namespace jsb {

namespace {

using qz::gfx::Type;
using qz::scene::Pass;

// The properties Conv<qz::MaterialProperty> tests an object for, then the elements of a matrix in storage order.
enum Name : uint8_t { VAL, X, Y, Z, W, EULER, M00, NAME_COUNT = M00 + 16 };
constexpr const char *kNames[NAME_COUNT] = {
    "_val", "x",   "y",   "z",   "w",   "getEulerAngles", "m00", "m01", "m02", "m03", "m04",
    "m05",  "m06", "m07", "m08", "m09", "m10",            "m11", "m12", "m13", "m14", "m15",
};

// Their script strings, made once per virtual machine: an eternal handle is an index into its isolate's table, so
// those of an earlier machine are dropped, never used.
struct NameStrings {
    uint32_t generation{0};
    v8::Eternal<v8::String> strings[NAME_COUNT];
};
NameStrings g_names;

bool namesReady(v8::Isolate *isolate) {
    const uint32_t generation = se::Object::currentGeneration();
    if (g_names.generation == generation && !g_names.strings[0].IsEmpty()) return true;
    g_names = NameStrings{};
    for (size_t i = 0; i < NAME_COUNT; ++i) {
        v8::Local<v8::String> name;
        if (!v8::String::NewFromUtf8(isolate, kNames[i], v8::NewStringType::kInternalized).ToLocal(&name)) {
            g_names = NameStrings{};
            return false;
        }
        g_names.strings[i].Set(isolate, name);
    }
    g_names.generation = generation;
    return true;
}

// The shapes of a script object as the conversion tells them apart.
using Shape = kit::PropertyShape;

// The properties of one object, each read at most once and only when the conversion's order of tests reaches it.
// A read that throws ends the fast path (the exception is caught here and the body reads again).
class Reads {
public:
    Reads(v8::Isolate *isolate, v8::Local<v8::Context> context, v8::Local<v8::Object> object)
        : _isolate(isolate), _context(context), _object(object) {}

    // False when the read threw.
    bool read(Name name) {
        if ((_done >> name) & 1U) return true;
        if (!_object->Get(_context, g_names.strings[name].Get(_isolate)).ToLocal(&_values[name])) return false;
        _done |= uint32_t{1} << name;
        return true;
    }
    // Conv<qz::MaterialProperty>'s presence test: the property reads as something other than undefined.
    bool has(Name name) const { return !_values[name]->IsUndefined(); }
    // The same test of one of the properties the conversion's rule asks for (kit::propertyShapeOf), each read once.
    // Once a read threw, nothing more is read and every property is absent: the caller asks failed() and leaves the
    // call to the body.
    bool has(kit::ShapeProperty property) {
        if (_failed) return false;
        const Name name = nameOf(property);
        if (!read(name)) {
            _failed = true;
            return false;
        }
        return has(name);
    }
    bool failed() const { return _failed; }
    v8::Local<v8::Value> operator[](Name name) const { return _values[name]; }
    // A vector component: a number is narrowed, anything else is 0.
    float component(Name name) const {
        return _values[name]->IsNumber() ? static_cast<float>(_values[name].As<v8::Number>()->Value()) : 0.0F;
    }

private:
    v8::Isolate *_isolate;
    v8::Local<v8::Context> _context;
    v8::Local<v8::Object> _object;
    v8::Local<v8::Value> _values[NAME_COUNT];
    uint32_t _done{0};
    bool _failed{false};

    static Name nameOf(kit::ShapeProperty property) {
        switch (property) {
            case kit::ShapeProperty::Val: return VAL;
            case kit::ShapeProperty::X: return X;
            case kit::ShapeProperty::Y: return Y;
            case kit::ShapeProperty::Z: return Z;
            case kit::ShapeProperty::W: return W;
            case kit::ShapeProperty::EulerAngles: return EULER;
            case kit::ShapeProperty::M00: return M00;
            case kit::ShapeProperty::M08: return static_cast<Name>(M00 + 8);
            case kit::ShapeProperty::M15: return static_cast<Name>(M00 + 15);
        }
        return VAL;
    }
};

// The shape the conversion gives the object, by the conversion's own rule over these reads; false when a read
// threw or the object has none of the value shapes (the texture shapes, which the body converts). `euler` asks
// whether a four-component object is a quaternion (only integer targets store the two differently).
bool shapeOf(Reads &r, bool euler, Shape *shape, bool *quaternion) {
    const auto has = [&r](kit::ShapeProperty property) { return r.has(property); };
    *shape = kit::propertyShapeOf(has);
    *quaternion = euler && *shape == Shape::Vec4 && kit::isQuaternionShape(has);
    return !r.failed() && *shape != Shape::None;
}

// Every element of the matrix read and a number; otherwise the conversion writes the identity (and, for an
// element of another kind, its message), which the body does.
bool matrixElements(Reads &r, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        const auto name = static_cast<Name>(M00 + k);
        if (!r.read(name) || !r[name]->IsNumber()) return false;
    }
    return true;
}

// What the writer of the target's type stores for a value of the shape (the writers of PassUtils.h: four-float
// targets take vectors, quaternions and colours; integer vectors and the others their own shape only), read
// from the script values.
void writeShape(const Reads &r, Shape shape, bool quaternion, float *at, Type type) {
    const bool floats2 = type == Type::FLOAT2 || type == Type::INT2;
    const bool floats3 = type == Type::FLOAT3 || type == Type::INT3;
    switch (shape) {
        case Shape::Color:
            if (type == Type::FLOAT4) {
                const v8::Local<v8::Value> packed = r[VAL];
                const qz::Color c(static_cast<uint32_t>(
                    packed->IsNumber() ? static_cast<int64_t>(packed.As<v8::Number>()->Value()) : 0));
                at[0] = c.r / 255.0F;
                at[1] = c.g / 255.0F;
                at[2] = c.b / 255.0F;
                at[3] = c.a / 255.0F;
            }
            break;
        case Shape::Vec2:
            if (floats2) {
                at[0] = r.component(X);
                at[1] = r.component(Y);
            }
            break;
        case Shape::Vec3:
            if (floats3) {
                at[0] = r.component(X);
                at[1] = r.component(Y);
                at[2] = r.component(Z);
            }
            break;
        case Shape::Vec4:
            if (type == Type::FLOAT4 || (type == Type::INT4 && !quaternion)) {
                at[0] = r.component(X);
                at[1] = r.component(Y);
                at[2] = r.component(Z);
                at[3] = r.component(W);
            }
            break;
        case Shape::Mat3:
        case Shape::Mat4:
            if (type == (shape == Shape::Mat3 ? Type::MAT3 : Type::MAT4)) {
                const size_t count = shape == Shape::Mat3 ? 9 : 16;
                for (size_t k = 0; k < count; ++k) {
                    at[k] = static_cast<float>(r[static_cast<Name>(M00 + k)].As<v8::Number>()->Value());
                }
            }
            break;
        case Shape::None: break; // the body converts these
    }
}

// A number, undefined or null, converted as the body converts it (numbers without a fractional part are integers):
// the value is a register's worth, and Pass::setUniform writes it.
bool setPrimitive(Pass *pass, uint32_t handle, v8::Local<v8::Value> value) {
    se::Value v;
    if (value->IsNumber()) {
        v.assignDouble(value.As<v8::Number>()->Value());
    } else if (!value->IsNullOrUndefined()) {
        return false;
    }
    qz::MaterialProperty property;
    if (!kit::Conv<qz::MaterialProperty>::from(v, property)) return false;
    pass->setUniform(handle, property);
    return true;
}

} // namespace

bool setUniformFast(const se::CallbackInfo &info) {
    if (se::internal::argumentCount(info) != 2) return false;
    Pass *pass = se::nativeOf<Pass>(se::internal::receiverOf(info));
    double number = 0;
    if (pass == nullptr || !se::internal::numberArgument(info, 0, &number)) return false;
    const auto handle = kit::fromNumber<uint32_t>(number);
    const v8::Local<v8::Value> value = info[1];
    if (!value->IsObject()) return setPrimitive(pass, handle, value);

    // Plain script objects only: objects of bound classes (textures, wrapped matrices) and the kinds the
    // conversion reads otherwise (arrays, typed arrays) or that answer reads by traps of their own go to the body.
    const v8::Local<v8::Object> object = value.As<v8::Object>();
    if (object->IsProxy() || object->IsArray() || object->IsArrayBufferView() ||
        se::internal::linkedObjectOf(object) != nullptr) {
        return false;
    }
    v8::Isolate *isolate = info.GetIsolate();
    if (!namesReady(isolate)) return false;

    // Everything the value holds is read before the pass is looked at: a getter may change the pass (or destroy
    // its blocks), as it may before the body's call.
    const Type handleType = static_cast<Type>(Pass::getTypeFromHandle(handle));
    Shape shape{};
    bool quaternion = false;
    {
        v8::TryCatch thrown(isolate);
        Reads r(isolate, isolate->GetCurrentContext(), object);
        if (!shapeOf(r, handleType == Type::INT4, &shape, &quaternion)) return false;
        if ((shape == Shape::Mat3 || shape == Shape::Mat4) && !matrixElements(r, shape == Shape::Mat3 ? 9 : 16)) {
            return false;
        }
        const Pass::UniformTarget target = pass->getUniformTarget(handle);
        if (target.block != nullptr) {
            // Code 0 has a writer that reports the unknown type: the body writes its lines.
            if (target.type == Type::UNKNOWN) return false;
            writeShape(r, shape, quaternion, target.block + target.offset, target.type);
        }
        pass->markUniformWritten(target);
    }
    return true;
}

} // namespace jsb
