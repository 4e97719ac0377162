/*
 * Connects seven geometry classes to script code that works directly on their bytes. Registration
 * walks a static table with one row per shape and hands attachShape, together with the row's
 * address, to the geometry unit under the shape's class name. Once that class is made, attachShape
 * reads the row back through the untyped pointer and fills in the constructor and prototype. The
 * rows must therefore outlive registration.
 */
#include "bindings/manual/jsb_geometry_manual.h"

#include "bindings/auto/jsb_geometry_auto.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_nerova_values.h"
#include "geometry/AABB.h"
#include "geometry/Capsule.h"
#include "geometry/Line.h"
#include "geometry/Plane.h"
#include "geometry/Ray.h"
#include "geometry/Sphere.h"
#include "geometry/Triangle.h"

namespace jsb {

namespace {

// Stamps out one plain named function per shape around the underlyingData template; the same name
// is later passed to _SE in the shape table.
#define JSB_UNDERLYING(T, bound)                                  \
    bool bound(se::CallState &s) { return underlyingData<T>(s); } \
    SE_BIND_FUNC(bound);
JSB_UNDERLYING(qz::geometry::Line, js_qz_geometry_Line_underlyingData)
JSB_UNDERLYING(qz::geometry::Plane, js_qz_geometry_Plane_underlyingData)
JSB_UNDERLYING(qz::geometry::Ray, js_qz_geometry_Ray_underlyingData)
JSB_UNDERLYING(qz::geometry::Triangle, js_qz_geometry_Triangle_underlyingData)
JSB_UNDERLYING(qz::geometry::Sphere, js_qz_geometry_Sphere_underlyingData)
JSB_UNDERLYING(qz::geometry::AABB, js_qz_geometry_AABB_underlyingData)
JSB_UNDERLYING(qz::geometry::Capsule, js_qz_geometry_Capsule_underlyingData)
#undef JSB_UNDERLYING

// Where each field lies in the shape's memory, for scripts that read and write it through "underlyingData". The
// offsets are the ones the shapes' own layout checks hold them to.
struct FieldPlace {
    const char *name;
    int32_t offset;
    // Size of the whole member in bytes: a member that is itself a struct gets one entry, not one
    // per component.
    int32_t size;
};
struct ShapeFields {
    const char *shape;
    se::NativeCallback underlying;
    // A view that owns nothing. Its backing array lives as long as the row it initialises, so rows
    // belong in static storage and a copied row must not outlast the original.
    std::initializer_list<FieldPlace> fields;
};

QZ_LAYOUT_CHECKS_BEGIN
#define JSB_PLACE(T, field) \
    FieldPlace { #field, static_cast<int32_t>(offsetof(T, field)), static_cast<int32_t>(sizeof(T::field)) }

// Once a shape's class is made: the field table on its constructor and "underlyingData" on its prototype.
void attachShape(se::ScriptClass * /*cls*/, se::Object *proto, const void *data) {
    // The pointer must be a row from attachShapeFields, since nothing checks the cast.
    const ShapeFields &shape = *static_cast<const ShapeFields *>(data);
    se::Value ctor;
    // Without a constructor object the field table is skipped, yet underlyingData is still
    // attached below.
    if (proto->readProperty("constructor", &ctor) && ctor.isObject()) {
        se::Object *table = se::Object::newPlainObject();
        // Takes hold of the table before the creating reference is dropped, so it stays usable
        // while the entries are made.
        se::Value keep(table, true);
        se::dropReference(table);
        // For Line this leaves two entries, "s" and "e", each keyed by its member name.
        for (const FieldPlace &f : shape.fields) {
            se::Object *entry = se::Object::newPlainObject();
            entry->writeProperty("fieldName", se::Value(f.name));
            entry->writeProperty("fieldOffset", se::Value(f.offset));
            entry->writeProperty("fieldSize", se::Value(f.size));
            table->writeProperty(f.name, se::Value(entry));
            // Dropped only after the table holds the entry.
            se::dropReference(entry);
        }
        ctor.asObject()->writeProperty("__nativeFields__", keep);
    }
    /// Answers an ArrayBuffer over the shape's own memory; the class's __nativeFields__ says where each field lies.
    proto->attachFunction("underlyingData", shape.underlying);
}

bool attachShapeFields(const kit::Unit &unit) {
    using namespace qz::geometry; // NOLINT(google-build-using-namespace)
    // Static because whenMade receives addresses of these rows.
    static const ShapeFields shapes[] = {
        {"Line", _SE(js_qz_geometry_Line_underlyingData), {JSB_PLACE(Line, s), JSB_PLACE(Line, e)}},
        {"Plane", _SE(js_qz_geometry_Plane_underlyingData), {JSB_PLACE(Plane, n), JSB_PLACE(Plane, d)}},
        {"Ray", _SE(js_qz_geometry_Ray_underlyingData), {JSB_PLACE(Ray, o), JSB_PLACE(Ray, d)}},
        {"Triangle",
         _SE(js_qz_geometry_Triangle_underlyingData),
         {JSB_PLACE(Triangle, a), JSB_PLACE(Triangle, b), JSB_PLACE(Triangle, c)}},
        {"Sphere",
         _SE(js_qz_geometry_Sphere_underlyingData),
         {JSB_PLACE(Sphere, _center), JSB_PLACE(Sphere, _radius)}},
        {"AABB",
         _SE(js_qz_geometry_AABB_underlyingData),
         {JSB_PLACE(AABB, center), JSB_PLACE(AABB, halfExtents)}},
        {"Capsule",
         _SE(js_qz_geometry_Capsule_underlyingData),
         {JSB_PLACE(Capsule, radius), JSB_PLACE(Capsule, halfHeight), JSB_PLACE(Capsule, axis),
          JSB_PLACE(Capsule, center), JSB_PLACE(Capsule, rotation), JSB_PLACE(Capsule, ellipseCenter0),
          JSB_PLACE(Capsule, ellipseCenter1)}},
    };
    // Iterates by reference so that &shape is the table row, not a loop copy that dies with each
    // pass.
    for (const ShapeFields &shape : shapes) {
        unit.whenMade(shape.shape, attachShape, &shape);
        // What it gives, for the reference of the script API.
        if (se::ScriptClass *cls = unit.classNamed(shape.shape)) {
            // Describes the method only; attachShape does the attaching, so a null class here
            // loses just the description.
            cls->recordMember({.name = "underlyingData",
                               .kind = se::MemberKind::Method,
                               .declared = &kit::hand::kSignature<
                                   kit::hand::Say<"ArrayBuffer over the shape's own memory (see __nativeFields__)">>});
        }
    }
    return true;
}
#undef JSB_PLACE
QZ_LAYOUT_CHECKS_END

} // namespace

} // namespace jsb

bool register_all_geometry_manual(se::Object * /*global*/) { return jsb::attachShapeFields(jsb::geometryUnit()); }
