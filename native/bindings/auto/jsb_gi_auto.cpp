#include "bindings/auto/jsb_gi_auto.h"

#include <memory>
#include <vector>

#include "bindings/auto/jsb_conv_text.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "bindings/kit/jsb_math_conversions.h"
#include "gi/Delaunay.h"
#include "gi/LightProbe.h"
#include "scene/Node.h"

// The probe records. A wrapped record is copied whole; a plain object is read property by property, a missing,
// undefined or null one leaving its field as it was. Their record fields (positions, offsets, matrices, spheres)
// reach script as views of the field that keep their owner alive; lists of them as arrays of copies.
template <>
struct jsb::kit::Record<qz::gi::Vertex> : jsb::kit::RecordTraits<qz::gi::Vertex> {
    static constexpr const char *name = "Vertex";
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(coefficients), JSB_FIELD(position), JSB_FIELD(normal));
};

template <>
struct jsb::kit::Record<qz::gi::CircumSphere> : jsb::kit::RecordTraits<qz::gi::CircumSphere> {
    static constexpr const char *name = "CircumSphere";
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(radiusSquared), JSB_FIELD(center));
};

template <>
struct jsb::kit::Record<qz::gi::Tetrahedron> : jsb::kit::RecordTraits<qz::gi::Tetrahedron> {
    static constexpr const char *name = "Tetrahedron";
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(invalid), JSB_FIELD(vertex0), JSB_FIELD(vertex1), JSB_FIELD(vertex2),
                        JSB_FIELD(vertex3), JSB_FIELD(neighbours), JSB_FIELD_AS(matrix, View), JSB_FIELD(offset),
                        JSB_FIELD(sphere));
};

namespace jsb::kit {

template <>
struct ElementName<qz::gi::Vertex> {
    static const char *get() { return "qz::gi::Vertex"; }
};
template <>
struct ElementName<qz::gi::Tetrahedron> {
    static const char *get() { return "qz::gi::Tetrahedron"; }
};

namespace {

constexpr const char *kUnit = "bindings/auto/jsb_gi_auto.cpp";

// The scene a probe setting is activated for. No script class stands for a scene yet, so only undefined and null
// (no scene) convert; an object is refused like an object of another class.
struct SceneArg {};

} // namespace

template <>
struct Conv<SceneArg> : ConvText<true, "undefined or null (no scene: a scene has no script class)"> {
    static bool from(const se::Value &v, qz::Scene *&out) {
        out = nullptr;
        return v.isNullOrUndefined();
    }
};

namespace {

using qz::gi::CircumSphere;
using qz::gi::Delaunay;
using qz::gi::LightProbeInfo;
using qz::gi::LightProbes;
using qz::gi::LightProbesData;
using qz::gi::Tetrahedron;
using qz::gi::Vertex;

// A Delaunay over the list converted from script, which it keeps for as long as it lives.
Delaunay *delaunayOver(std::vector<Vertex> probes) {
    return new Delaunay(std::make_shared<std::vector<Vertex>>(std::move(probes)));
}

// "update" without its argument rebuilds the tetrahedra too.
void updateWithTetrahedra(LightProbeInfo *info) { info->update(true); }

// ---- the class table ----------------------------------------------------------------------------------------------

constexpr Row kVertexForms[] = {
    JSB_NEW(0, Vertex),
    JSB_NEW(1, Vertex, qz::Vec3),
};
/// Makes a probe at the origin, or at the given position; it has no coefficients and a zero normal.
constexpr Row kVertexNew = JSB_CONSTRUCTORS(kVertexForms);

/// Makes a sphere of radius 0 at the origin; any arguments are ignored.
constexpr Row kCircumSphereNew = JSB_NEW_ANY(CircumSphere);
constexpr Row kCircumSphereMembers[] = {
    /// Sets the sphere to the one through four points; four points in a plane give the centre (0, 0, 0).
    JSB_METHOD(init, &CircumSphere::init),
};
constexpr auto kCircumSphereRows = joinRows(recordRows<CircumSphere>, kCircumSphereMembers);

// Four indices make an outer cell; the sphere of five comes from the Delaunay's probes (zero without a Delaunay or
// with an index outside its list).
constexpr Row kTetrahedronForms[] = {
    JSB_NEW(0, Tetrahedron),
    JSB_NEW(1, Tetrahedron, const Delaunay *, int32_t, int32_t, int32_t),
    JSB_NEW(2, Tetrahedron, const Delaunay *, int32_t, int32_t, int32_t, int32_t),
};
/// Makes an empty tetrahedron, or one of a Delaunay's probes: three indices make an outer cell, four an inner one.
constexpr Row kTetrahedronNew = JSB_CONSTRUCTORS(kTetrahedronForms);
constexpr Row kTetrahedronMembers[] = {
    /// Whether a point lies strictly inside the tetrahedron's circumscribed sphere.
    JSB_METHOD(isInCircumSphere, &Tetrahedron::isInCircumSphere),
    /// Whether the tetrahedron has the probe of the given index as one of its corners.
    JSB_METHOD(contain, &Tetrahedron::contain),
    /// Whether this is an inner tetrahedron of four probes.
    JSB_METHOD(isInnerTetrahedron, &Tetrahedron::isInnerTetrahedron),
    /// Whether this is an outer cell standing on a hull triangle.
    JSB_METHOD(isOuterCell, &Tetrahedron::isOuterCell),
};
constexpr auto kTetrahedronRows = joinRows(recordRows<Tetrahedron>, kTetrahedronMembers);

/// Makes a Delaunay over a copy of the given probe list, which it keeps.
constexpr Row kDelaunayNew = JSB_MAKE_EXACT(&delaunayOver);
constexpr Row kDelaunayRows[] = {
    /// Cuts the probes into tetrahedra and outer cells and returns them; probes spanning no volume give none.
    JSB_METHOD(build, &Delaunay::build),
};

// The underscore lists are read into the native list in place; the plain ones into a new list that replaces the
// native one only when the whole conversion succeeded.
using Data = LightProbesData;
/// Makes empty probe data; any arguments are ignored.
constexpr Row kDataNew = JSB_NEW_ANY(Data);
constexpr Row kDataRows[] = {
    /// The probes, read and written in place: each element takes only the properties it is given.
    JSB_ACCESSOR(_probes, &Data::_probes),
    /// The tetrahedra, read and written in place: each element takes only the properties it is given.
    JSB_ACCESSOR(_tetrahedrons, &Data::_tetrahedrons),
    /// The probes; assigning replaces the list only when the whole list converts.
    JSB_PROPERTY(probes, &Data::getProbes, &Data::setProbes),
    /// The tetrahedra; assigning replaces the list only when the whole list converts.
    JSB_PROPERTY(tetrahedrons, &Data::getTetrahedrons, &Data::setTetrahedrons),
    /// Whether there are no probes or no tetrahedra.
    JSB_METHOD(empty, &Data::empty),
    /// Removes every probe and tetrahedron.
    JSB_METHOD(reset, &Data::reset),
    /// Replaces the probes with one fresh probe per given point, without coefficients.
    JSB_METHOD(updateProbes, &Data::updateProbes),
    /// Rebuilds the tetrahedra from the current probes.
    JSB_METHOD(updateTetrahedrons, &Data::updateTetrahedrons),
    /// Whether the probes have been baked: there are probes, tetrahedra and coefficients.
    JSB_METHOD(hasCoefficients, &Data::hasCoefficients),
    /// Whether the coefficients can be blended for a tetrahedron index and weights; the result stays native.
    JSB_METHOD(getInterpolationSHCoefficients, &Data::getInterpolationSHCoefficients), // fills a temporary
    /// The index of the tetrahedron a walk from the given index stops at for a position; the weights stay native.
    JSB_METHOD(getInterpolationWeights, &Data::getInterpolationWeights),               // likewise the weights
};

// Both forms of every setting read and write the field. "_data" keeps the data for undefined and null, "data"
// clears it.
/// Makes renderer probe settings with the default values and no data; any arguments are ignored.
constexpr Row kLightProbesNew = JSB_NEW_ANY(LightProbes);
constexpr Row kLightProbesRows[] = {
    /// How strongly the probes' light adds to the scene (1 by default).
    JSB_ACCESSOR(_giScale, &LightProbes::_giScale),
    /// The size of the spheres that show the probes in the editor (1 by default).
    JSB_ACCESSOR(_lightProbeSphereVolume, &LightProbes::_lightProbeSphereVolume),
    /// The number of samples each probe is baked with (1024 by default).
    JSB_ACCESSOR(_giSamples, &LightProbes::_giSamples),
    /// The number of light bounces the bake follows (2 by default).
    JSB_ACCESSOR(_bounces, &LightProbes::_bounces),
    /// How much ringing is reduced in the blended lighting, 0 for none.
    JSB_ACCESSOR(_reduceRinging, &LightProbes::_reduceRinging),
    /// Whether the probes are shown in the editor.
    JSB_ACCESSOR(_showProbe, &LightProbes::_showProbe),
    /// Whether the tetrahedra are shown as a wireframe in the editor.
    JSB_ACCESSOR(_showWireframe, &LightProbes::_showWireframe),
    /// Whether the convex hull of the probes is shown in the editor.
    JSB_ACCESSOR(_showConvex, &LightProbes::_showConvex),
    /// The probe data; undefined and null keep the data held.
    JSB_ACCESSOR(_data, &LightProbes::_data),
    /// How strongly the probes' light adds to the scene (1 by default).
    JSB_ACCESSOR(giScale, &LightProbes::_giScale),
    /// The number of samples each probe is baked with (1024 by default).
    JSB_ACCESSOR(giSamples, &LightProbes::_giSamples),
    /// The number of light bounces the bake follows (2 by default).
    JSB_ACCESSOR(bounces, &LightProbes::_bounces),
    /// How much ringing is reduced in the blended lighting, 0 for none.
    JSB_ACCESSOR(reduceRinging, &LightProbes::_reduceRinging),
    /// Whether the probes are shown in the editor.
    JSB_ACCESSOR(showProbe, &LightProbes::_showProbe),
    /// Whether the tetrahedra are shown as a wireframe in the editor.
    JSB_ACCESSOR(showWireframe, &LightProbes::_showWireframe),
    /// The size of the spheres that show the probes in the editor (1 by default).
    JSB_ACCESSOR(lightProbeSphereVolume, &LightProbes::_lightProbeSphereVolume),
    /// Whether the convex hull of the probes is shown in the editor.
    JSB_ACCESSOR(showConvex, &LightProbes::_showConvex),
    /// The probe data, or null; null clears it.
    JSB_PROPERTY(data, &LightProbes::getData, &LightProbes::setData),
    /// Takes the settings and data of a scene's probe settings; null does nothing.
    JSB_METHOD(initialize, &LightProbes::initialize),
    /// Whether there is no probe data, or it has no probes or tetrahedra.
    JSB_METHOD(empty, &LightProbes::empty),
};

// The underscore setters write the own field only; the plain ones write a changed value through to the resource.
// The resource and the probe-group nodes are remembered by plain pointer, so the info's script object keeps
// theirs alive (a removed node's is let go).
using Info = LightProbeInfo;
/// Makes editable probe settings with the default values, no groups and no data; any arguments are ignored.
constexpr Row kInfoNew = JSB_NEW_ANY(Info);
constexpr Row kUpdateForms[] = {
    JSB_FORM_ON(0, &updateWithTetrahedra),
    JSB_FORM(1, &Info::update),
};
using ActivateArgs = Args<SceneArg, Remembered<LightProbes *>>;
constexpr Row kInfoRows[] = {
    /// How strongly the probes' light adds to the scene; writing here leaves the renderer's copy as it is.
    JSB_ACCESSOR(_giScale, &Info::_giScale),
    /// The size of the spheres that show the probes; writing here leaves the renderer's copy as it is.
    JSB_ACCESSOR(_lightProbeSphereVolume, &Info::_lightProbeSphereVolume),
    /// The number of samples each probe is baked with; writing here leaves the renderer's copy as it is.
    JSB_ACCESSOR(_giSamples, &Info::_giSamples),
    /// The number of light bounces the bake follows; writing here leaves the renderer's copy as it is.
    JSB_ACCESSOR(_bounces, &Info::_bounces),
    /// How much ringing is reduced, 0 for none; writing here leaves the renderer's copy as it is.
    JSB_ACCESSOR(_reduceRinging, &Info::_reduceRinging),
    /// Whether the probes are shown in the editor; writing here leaves the renderer's copy as it is.
    JSB_ACCESSOR(_showProbe, &Info::_showProbe),
    /// Whether the tetrahedra are shown as a wireframe; writing here leaves the renderer's copy as it is.
    JSB_ACCESSOR(_showWireframe, &Info::_showWireframe),
    /// Whether the probes' convex hull is shown; writing here leaves the renderer's copy as it is.
    JSB_ACCESSOR(_showConvex, &Info::_showConvex),
    /// The probe data; undefined and null keep the data held, and the renderer's copy is left as it is.
    JSB_ACCESSOR(_data, &Info::_data),
    /// How strongly the probes' light adds to the scene; a change reaches the renderer's settings too.
    JSB_PROPERTY(giScale, &Info::getGIScale, &Info::setGIScale),
    /// The number of samples each probe is baked with; a change reaches the renderer's settings too.
    JSB_PROPERTY(giSamples, &Info::getGISamples, &Info::setGISamples),
    /// The number of light bounces the bake follows; a change reaches the renderer's settings too.
    JSB_PROPERTY(bounces, &Info::getBounces, &Info::setBounces),
    /// The size of the spheres that show the probes; a change reaches the renderer's settings too.
    JSB_PROPERTY(lightProbeSphereVolume, &Info::getLightProbeSphereVolume, &Info::setLightProbeSphereVolume),
    /// How much ringing is reduced, 0 for none; a change reaches the renderer's settings too.
    JSB_PROPERTY(reduceRinging, &Info::getReduceRinging, &Info::setReduceRinging),
    /// Whether the probes are shown in the editor; a change reaches the renderer's settings too.
    JSB_PROPERTY(showProbe, &Info::getShowProbe, &Info::setShowProbe),
    /// Whether the tetrahedra are shown as a wireframe; a change reaches the renderer's settings too.
    JSB_PROPERTY(showWireframe, &Info::getShowWireframe, &Info::setShowWireframe),
    /// Whether the probes' convex hull is shown; a change reaches the renderer's settings too.
    JSB_PROPERTY(showConvex, &Info::getShowConvex, &Info::setShowConvex),
    /// The probe data, or null; assigning replaces the renderer's data too.
    JSB_PROPERTY(data, &Info::getData, &Info::setData),
    /// Connects the settings to a scene (null for none) and the renderer's settings, copying settings and data over.
    JSB_METHOD_WITH(activate, Default, ActivateArgs, &Info::activate),
    /// Tells the scene and every node below it that the probe bake changed.
    JSB_METHOD(onProbeBakeFinished, &Info::onProbeBakeFinished),
    /// Clears the baked coefficients and tells the scene that the probe bake changed.
    JSB_METHOD(onProbeBakeCleared, &Info::onProbeBakeCleared),
    /// Clears the probes' baked coefficients and the spherical-harmonics values of the scene's models.
    JSB_METHOD(clearSHCoefficients, &Info::clearSHCoefficients),
    /// Whether exactly one probe group node is listed.
    JSB_METHOD(isUniqueNode, &Info::isUniqueNode),
    /// Adds a probe group node, keeping it alive; false for null or a node already listed.
    JSB_METHOD_WITH(addNode, Default, Args<Remembered<qz::Node *>>, &Info::addNode),
    /// Removes a probe group node and lets it go; false for null or a node not listed.
    JSB_METHOD_WITH(removeNode, Default, Args<Forgotten<qz::Node *>>, &Info::removeNode),
    /// Sets the probe offsets of a listed probe group node; an unlisted node changes nothing.
    JSB_METHOD(syncData, &Info::syncData),
    /// Rebuilds the probes from the groups and, unless false is given, the tetrahedra; under four probes give none.
    JSB_OVERLOADS(update, kUpdateForms),
};

constexpr ClassDef kClasses[] = {
    JSB_RECORD_CLASS(Vertex, &kVertexNew),
    JSB_CLASS(CircumSphere, &kCircumSphereNew, kCircumSphereRows),
    JSB_CLASS(Tetrahedron, &kTetrahedronNew, kTetrahedronRows),
    JSB_CLASS(Delaunay, &kDelaunayNew, kDelaunayRows),
    classOf<Data>("LightProbesData", "LightProbesData", &kDataNew, kDataRows),
    JSB_CLASS(LightProbes, &kLightProbesNew, kLightProbesRows),
    classOf<Info>("LightProbeInfo", "LightProbeInfo", &kInfoNew, kInfoRows),
};

constinit Unit g_unit{kUnit, "jsb", "qz_gi", kClasses};

} // namespace
} // namespace jsb::kit

JSB_UNIT_ENTRY(giUnit, register_all_gi)
