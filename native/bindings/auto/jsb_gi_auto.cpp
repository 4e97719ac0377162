#include "bindings/auto/jsb_gi_auto.h"

#include <memory>
#include <vector>

#include "bindings/manual/jsb_math_conversions.h"
#include "gi/Delaunay.h"
#include "gi/LightProbe.h"
#include "scene/Node.h"

// The probe records. A wrapped record is copied whole; a plain object is read property by property, a missing,
// undefined or null one leaving its field as it was. Their record fields (positions, offsets, matrices, spheres)
// reach script as views of the field that keep their owner alive; lists of them as arrays of copies.
template <>
struct jsb::kit::Record<qz::gi::Vertex> : jsb::kit::RecordTraits<qz::gi::Vertex> {
    static constexpr const char *name = "Vertex";
    static constexpr auto fields = std::make_tuple(JSB_FIELD(coefficients), JSB_FIELD(position), JSB_FIELD(normal));
};

template <>
struct jsb::kit::Record<qz::gi::CircumSphere> : jsb::kit::RecordTraits<qz::gi::CircumSphere> {
    static constexpr const char *name = "CircumSphere";
    static constexpr auto fields = std::make_tuple(JSB_FIELD(radiusSquared), JSB_FIELD(center));
};

template <>
struct jsb::kit::Record<qz::gi::Tetrahedron> : jsb::kit::RecordTraits<qz::gi::Tetrahedron> {
    static constexpr const char *name = "Tetrahedron";
    static constexpr auto fields =
        std::make_tuple(JSB_FIELD(invalid), JSB_FIELD(vertex0), JSB_FIELD(vertex1), JSB_FIELD(vertex2),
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
struct Conv<SceneArg> {
    static constexpr bool fallible = true;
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
constexpr Row kVertexNew = JSB_CONSTRUCTORS(kVertexForms);

constexpr Row kCircumSphereNew = JSB_NEW_ANY(CircumSphere);
constexpr Row kCircumSphereMembers[] = {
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
constexpr Row kTetrahedronNew = JSB_CONSTRUCTORS(kTetrahedronForms);
constexpr Row kTetrahedronMembers[] = {
    JSB_METHOD(isInCircumSphere, &Tetrahedron::isInCircumSphere),
    JSB_METHOD(contain, &Tetrahedron::contain),
    JSB_METHOD(isInnerTetrahedron, &Tetrahedron::isInnerTetrahedron),
    JSB_METHOD(isOuterCell, &Tetrahedron::isOuterCell),
};
constexpr auto kTetrahedronRows = joinRows(recordRows<Tetrahedron>, kTetrahedronMembers);

constexpr Row kDelaunayNew = JSB_MAKE_EXACT(&delaunayOver);
constexpr Row kDelaunayRows[] = {
    JSB_METHOD(build, &Delaunay::build),
};

// The underscore lists are read into the native list in place; the plain ones into a new list that replaces the
// native one only when the whole conversion succeeded.
using Data = LightProbesData;
constexpr Row kDataNew = JSB_NEW_ANY(Data);
constexpr Row kDataRows[] = {
    JSB_ACCESSOR(_probes, &Data::_probes),
    JSB_ACCESSOR(_tetrahedrons, &Data::_tetrahedrons),
    JSB_PROPERTY(probes, &Data::getProbes, &Data::setProbes),
    JSB_PROPERTY(tetrahedrons, &Data::getTetrahedrons, &Data::setTetrahedrons),
    JSB_METHOD(empty, &Data::empty),
    JSB_METHOD(reset, &Data::reset),
    JSB_METHOD(updateProbes, &Data::updateProbes),
    JSB_METHOD(updateTetrahedrons, &Data::updateTetrahedrons),
    JSB_METHOD(hasCoefficients, &Data::hasCoefficients),
    JSB_METHOD(getInterpolationSHCoefficients, &Data::getInterpolationSHCoefficients), // fills a temporary
    JSB_METHOD(getInterpolationWeights, &Data::getInterpolationWeights),               // likewise the weights
};

// Both forms of every setting read and write the field. "_data" keeps the data for undefined and null, "data"
// clears it.
constexpr Row kLightProbesNew = JSB_NEW_ANY(LightProbes);
constexpr Row kLightProbesRows[] = {
    JSB_ACCESSOR(_giScale, &LightProbes::_giScale),
    JSB_ACCESSOR(_lightProbeSphereVolume, &LightProbes::_lightProbeSphereVolume),
    JSB_ACCESSOR(_giSamples, &LightProbes::_giSamples),
    JSB_ACCESSOR(_bounces, &LightProbes::_bounces),
    JSB_ACCESSOR(_reduceRinging, &LightProbes::_reduceRinging),
    JSB_ACCESSOR(_showProbe, &LightProbes::_showProbe),
    JSB_ACCESSOR(_showWireframe, &LightProbes::_showWireframe),
    JSB_ACCESSOR(_showConvex, &LightProbes::_showConvex),
    JSB_ACCESSOR(_data, &LightProbes::_data),
    JSB_ACCESSOR(giScale, &LightProbes::_giScale),
    JSB_ACCESSOR(giSamples, &LightProbes::_giSamples),
    JSB_ACCESSOR(bounces, &LightProbes::_bounces),
    JSB_ACCESSOR(reduceRinging, &LightProbes::_reduceRinging),
    JSB_ACCESSOR(showProbe, &LightProbes::_showProbe),
    JSB_ACCESSOR(showWireframe, &LightProbes::_showWireframe),
    JSB_ACCESSOR(lightProbeSphereVolume, &LightProbes::_lightProbeSphereVolume),
    JSB_ACCESSOR(showConvex, &LightProbes::_showConvex),
    JSB_PROPERTY(data, &LightProbes::getData, &LightProbes::setData),
    JSB_METHOD(initialize, &LightProbes::initialize),
    JSB_METHOD(empty, &LightProbes::empty),
};

// The underscore setters write the own field only; the plain ones write a changed value through to the resource.
// The resource and the probe-group nodes are remembered by plain pointer, so the info's script object keeps
// theirs alive (a removed node's is let go).
using Info = LightProbeInfo;
constexpr Row kInfoNew = JSB_NEW_ANY(Info);
constexpr Row kUpdateForms[] = {
    JSB_FORM_ON(0, &updateWithTetrahedra),
    JSB_FORM(1, &Info::update),
};
using ActivateArgs = Args<SceneArg, Remembered<LightProbes *>>;
constexpr Row kInfoRows[] = {
    JSB_ACCESSOR(_giScale, &Info::_giScale),
    JSB_ACCESSOR(_lightProbeSphereVolume, &Info::_lightProbeSphereVolume),
    JSB_ACCESSOR(_giSamples, &Info::_giSamples),
    JSB_ACCESSOR(_bounces, &Info::_bounces),
    JSB_ACCESSOR(_reduceRinging, &Info::_reduceRinging),
    JSB_ACCESSOR(_showProbe, &Info::_showProbe),
    JSB_ACCESSOR(_showWireframe, &Info::_showWireframe),
    JSB_ACCESSOR(_showConvex, &Info::_showConvex),
    JSB_ACCESSOR(_data, &Info::_data),
    JSB_PROPERTY(giScale, &Info::getGIScale, &Info::setGIScale),
    JSB_PROPERTY(giSamples, &Info::getGISamples, &Info::setGISamples),
    JSB_PROPERTY(bounces, &Info::getBounces, &Info::setBounces),
    JSB_PROPERTY(lightProbeSphereVolume, &Info::getLightProbeSphereVolume, &Info::setLightProbeSphereVolume),
    JSB_PROPERTY(reduceRinging, &Info::getReduceRinging, &Info::setReduceRinging),
    JSB_PROPERTY(showProbe, &Info::getShowProbe, &Info::setShowProbe),
    JSB_PROPERTY(showWireframe, &Info::getShowWireframe, &Info::setShowWireframe),
    JSB_PROPERTY(showConvex, &Info::getShowConvex, &Info::setShowConvex),
    JSB_PROPERTY(data, &Info::getData, &Info::setData),
    JSB_METHOD_WITH(activate, Default, ActivateArgs, &Info::activate),
    JSB_METHOD(onProbeBakeFinished, &Info::onProbeBakeFinished),
    JSB_METHOD(onProbeBakeCleared, &Info::onProbeBakeCleared),
    JSB_METHOD(clearSHCoefficients, &Info::clearSHCoefficients),
    JSB_METHOD(isUniqueNode, &Info::isUniqueNode),
    JSB_METHOD_WITH(addNode, Default, Args<Remembered<qz::Node *>>, &Info::addNode),
    JSB_METHOD_WITH(removeNode, Default, Args<Forgotten<qz::Node *>>, &Info::removeNode),
    JSB_METHOD(syncData, &Info::syncData),
    JSB_OVERLOADS(update, kUpdateForms),
};

constexpr ClassDef kClasses[] = {
    classOf<Vertex>("Vertex", "Vertex", &kVertexNew, recordRows<Vertex>),
    classOf<CircumSphere>("CircumSphere", "CircumSphere", &kCircumSphereNew, kCircumSphereRows),
    classOf<Tetrahedron>("Tetrahedron", "Tetrahedron", &kTetrahedronNew, kTetrahedronRows),
    classOf<Delaunay>("Delaunay", "Delaunay", &kDelaunayNew, kDelaunayRows),
    classOf<Data>("LightProbesData", "LightProbesData", &kDataNew, kDataRows),
    classOf<LightProbes>("LightProbes", "LightProbes", &kLightProbesNew, kLightProbesRows),
    classOf<Info>("LightProbeInfo", "LightProbeInfo", &kInfoNew, kInfoRows),
};

constinit Unit g_unit{kUnit, "jsb", "qz_gi", kClasses};

} // namespace
} // namespace jsb::kit

namespace jsb {
kit::Unit &giUnit() { return kit::g_unit; }
} // namespace jsb

bool register_all_gi(se::Object *global) {
    jsb::kit::Unit &unit = jsb::giUnit();
    unit.registerAll(global);
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) {
        // The classes die with the virtual machine: nothing may find them afterwards.
        engine->queueAfterCleanupHook([] { jsb::giUnit().clearStored(); });
    }
    return true;
}
