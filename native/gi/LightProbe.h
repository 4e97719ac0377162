#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/RefCounted.h"
#include "gi/Delaunay.h"
#include "math/Vec3.h"
#include "math/Vec4.h"

namespace qz {
class Node;
class Scene;
} // namespace qz

namespace qz::gi {

// The root of t³ + a·t² + b·t + c = 0 an outer cell uses: the first non-negative candidate of the closed form
// (for three real roots the largest comes first), 0 when there is none.
float solveCubic(float a, float b, float c);
// The root of a·t² + b·t + c = 0 a degenerate outer cell uses: for a = 0 the linear root -c / b (0 when b is 0
// too), otherwise the smallest non-negative root, 0 when there is none.
float solveQuadratic(float a, float b, float c);

// The probes and their tetrahedra, shared by the scene's probe settings and the renderer's.
class LightProbesData : public RefCounted {
public:
    std::vector<Vertex> _probes;
    std::vector<Tetrahedron> _tetrahedrons;

    // One fresh probe per point: no coefficients, zero normal.
    void updateProbes(const std::vector<Vec3> &points);
    void updateTetrahedrons();
    bool empty() const { return _probes.empty() || _tetrahedrons.empty(); }
    bool hasCoefficients() const { return !empty() && !_probes[0].coefficients.empty(); }
    void reset();

    const std::vector<Vertex> &getProbes() const { return _probes; }
    void setProbes(std::vector<Vertex> probes) { _probes = std::move(probes); }
    const std::vector<Tetrahedron> &getTetrahedrons() const { return _tetrahedrons; }
    void setTetrahedrons(std::vector<Tetrahedron> tetrahedrons) { _tetrahedrons = std::move(tetrahedrons); }

    // Walks from tetIndex (0 when out of range) towards the tetrahedron holding the position and returns the one
    // it stops at, with that tetrahedron's weights (x, y, z, w for vertex0..vertex3; w unused in an outer cell).
    // The walk stops inside, when it would step back, when it leaves the list, and after as many steps as there
    // are tetrahedra. A tetrahedron naming probes outside the list stops it with zero weights.
    int32_t getInterpolationWeights(const Vec3 &position, int32_t tetIndex, Vec4 &weights) const;
    // The nine coefficients blended from the tetrahedron's probes. False, leaving the list alone, without probes,
    // tetrahedra or coefficients, for an index outside the list, or when a probe of the tetrahedron lacks any of
    // its nine coefficients.
    bool getInterpolationSHCoefficients(int32_t tetIndex, const Vec4 &weights, std::vector<Vec3> &coefficients) const;
};

// One probe group: a node and its probes' offsets from the node's world position.
struct ILightProbeNode {
    Node *node{nullptr};
    std::vector<Vec3> probes;
};

// The eight settings shared by the editable probe settings and the renderer's copy, in declaration order:
// type, accessor suffix, field, value of a new record.
#define QZ_LIGHT_PROBE_SETTINGS(X)                                      \
    X(float, GIScale, _giScale, 1.0F)                                   \
    X(float, LightProbeSphereVolume, _lightProbeSphereVolume, 1.0F)     \
    X(uint32_t, GISamples, _giSamples, 1024U)                           \
    X(uint32_t, Bounces, _bounces, 2U)                                  \
    X(float, ReduceRinging, _reduceRinging, 0.0F)                       \
    X(bool, ShowProbe, _showProbe, true)                                \
    X(bool, ShowWireframe, _showWireframe, true)                        \
    X(bool, ShowConvex, _showConvex, false)

#define QZ_LIGHT_PROBE_FIELD(type, name, field, initial) type field{initial};

class LightProbeInfo;

// The light-probe settings the renderer reads, fed by the scene's LightProbeInfo. The infos activated into it
// write through to it; when it goes first they are detached (a copy starts with none).
struct LightProbes {
    QZ_LIGHT_PROBE_SETTINGS(QZ_LIGHT_PROBE_FIELD)
    IntrusivePtr<LightProbesData> _data;

    LightProbes() = default;
    LightProbes(const LightProbes &other);
    LightProbes &operator=(const LightProbes &other);
    ~LightProbes();

    // Takes the info's settings and data; nothing without an info.
    void initialize(const LightProbeInfo *info);
    bool empty() const { return !_data || _data->empty(); }

    LightProbesData *getData() const { return _data.get(); }
    void setData(LightProbesData *data) { _data = data; }

    // A model's light-probe step: from the model's cached tetrahedron (updated) to the one holding `position`,
    // the blended coefficients with ringing reduced, packed into the model's 28 spherical-harmonics floats.
    // False, leaving the index and the floats alone, when there is no probe data; false, leaving the floats
    // alone, when the probes have no coefficients.
    bool updateModelSH(const Vec3 &position, int32_t &tetIndex, std::span<float> shData) const;

private:
    friend class LightProbeInfo;
    std::vector<LightProbeInfo *> _infos;
};

// What the probe settings need of the scene graph: the scene layer installs it once; without it probe groups
// sit at their offsets from the origin and the scene-wide calls do nothing.
class LightProbeSceneHooks {
public:
    virtual ~LightProbeSceneHooks() = default;
    virtual Vec3 getWorldPosition(const Node *node) = 0;
    // Every model of the scene's render scene forgets its cached tetrahedron (index -1).
    virtual void resetModelTetrahedra(Scene *scene) = 0;
    // Every model of the scene's render scene zeroes and uploads its spherical-harmonics floats.
    virtual void clearModelSH(Scene *scene) = 0;
    // The light-probe-baking-changed event on the scene and every node below it, each before its children.
    virtual void emitProbeBakeChanged(Scene *scene) = 0;
};
void setLightProbeSceneHooks(LightProbeSceneHooks *hooks);
LightProbeSceneHooks *getLightProbeSceneHooks();

// The editable light-probe settings of a scene: its probe groups and, once activated, the renderer's settings it
// mirrors every changed setting into. The scene, the nodes and the resource are not owned.
class LightProbeInfo : public RefCounted {
public:
    LightProbeInfo() = default;
    ~LightProbeInfo() override;
    LightProbeInfo(const LightProbeInfo &) = delete;
    LightProbeInfo &operator=(const LightProbeInfo &) = delete;

    QZ_LIGHT_PROBE_SETTINGS(QZ_LIGHT_PROBE_FIELD)
    IntrusivePtr<LightProbesData> _data;
    Scene *_scene{nullptr};
    std::vector<ILightProbeNode> _nodes;
    LightProbes *_resource{nullptr};

    // The accessors without the underscore: a setter changes the field only when the value differs (NaN always
    // does) and then the resource's field too.
#define QZ_LIGHT_PROBE_ACCESSORS(type, name, field, initial) \
    type get##name() const { return field; }                 \
    void set##name(type value) {                             \
        if (value == field) return;                          \
        field = value;                                       \
        if (_resource) _resource->field = value;             \
    }
    QZ_LIGHT_PROBE_SETTINGS(QZ_LIGHT_PROBE_ACCESSORS)
#undef QZ_LIGHT_PROBE_ACCESSORS

    LightProbesData *getData() const { return _data.get(); }
    // Replaces the data, and the resource's.
    void setData(LightProbesData *data);

    // Keeps both and copies the settings and the data into the resource (when given).
    void activate(Scene *scene, LightProbes *resource);
    // Rebuilds the probes from the groups and, when asked, the tetrahedra. Fewer than four probes, or probes
    // spanning no volume (with a warning), leave no probes and no tetrahedra. Models forget their tetrahedra.
    void update(bool updateTet = true);
    bool addNode(Node *node);
    bool removeNode(Node *node);
    void syncData(Node *node, const std::vector<Vec3> &probes);
    bool isUniqueNode() const { return _nodes.size() == 1; }
    void clearSHCoefficients();
    void onProbeBakeFinished();
    void onProbeBakeCleared();

private:
    void resetAllTetraIndices();
};

#undef QZ_LIGHT_PROBE_FIELD

} // namespace qz::gi
