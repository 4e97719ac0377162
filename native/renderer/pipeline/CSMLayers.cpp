/*
 * Fits orthographic shadow cameras to slices of the view frustum, one per cascade.
 * CSMLayers::update picks the cascade count, divides the shadow distance when its inputs change,
 * and then has computeLayerMatrices run createMatrix on the layers from the outermost inwards.
 * That order matters, because the outermost layer may leave its depth range in file-level
 * variables that the inner ones read. A further special layer covers the whole distance, copies
 * the sole cascade, or holds the fixed-area camera, for which no cascades are computed.
 */
#include "renderer/pipeline/CSMLayers.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "math/Quaternion.h"
#include "renderer/core/FrameView.h"
#include "renderer/gfx-device/Device.h"

namespace qz::pipeline {

namespace {

// The outermost cascade's light-space depth range, carried from one layer's matrices to the next so that inner
// layers do not draw what the outer one holds.
float farLayerCenterZ = 0.0F;
// Shared by all lights and cameras, so each pass has to set both values from its outermost layer
// before the inner layers read them.
float farLayerHalfExtentZ = 0.0F;

constexpr float SHADOW_CAMERA_NEAR = 0.1F;
constexpr int32_t OPTIMIZATION_REMOVE_DUPLICATES = 2;
constexpr int32_t OPTIMIZATION_TIGHT_BOX = 3;

struct ClipSpace {
    float minZ{-1.0F};
    float signY{1.0F};
};

// Without a device the struct's defaults apply: depth starting at -1 and an unflipped y.
ClipSpace clipSpace() {
    const gfx::Device *device = gfx::Device::getInstance();
    if (device == nullptr) return {};
    return {device->getCapabilities().clipSpaceMinZ, device->getCapabilities().clipSpaceSignY};
}

} // namespace

// Fits the light's camera around one slice. With `onlyForCulling` just the far distance and the
// valid frustum are updated, and the stored shadow matrices keep their previous values.
void ShadowTransformInfo::createMatrix(const geometry::Frustum &splitFrustum, const render::LightRecord &dirLight,
                                       float shadowMapWidth, bool onlyForCulling, bool csmSupported) {
    geometry::Frustum &lightViewFrustum = _lightViewFrustum;
    geometry::AABB &box = _castLightViewBoundingBox;
    const float range = dirLight.shadowInvisibleOcclusionRange;
    lightViewFrustum = splitFrustum;

    const Quaternion &rotation = dirLight.nodeRotation;
    Mat4 trans;
    // Rotation without position: its inverse turns world space into light-aligned axes that share
    // the world's origin.
    Mat4::fromRT(rotation, Vec3(), &trans);
    const Mat4 viewRot = trans.getInversed();
    lightViewFrustum.transform(viewRot);

    // Starts inside out, with the minimum above the maximum, so that merging the frustum sets both
    // bounds. This relies on light-space coordinates staying within 100000 of the origin.
    geometry::AABB::fromPoints(Vec3(100000.0F, 100000.0F, 100000.0F), Vec3(-100000.0F, -100000.0F, -100000.0F),
                               &box);
    box.mergeFrustum(lightViewFrustum);

    float width = 0.0F;
    float height = 0.0F;
    const int32_t mode = dirLight.csmOptimizationMode;
    if (mode == OPTIMIZATION_TIGHT_BOX) {
        width = box.halfExtents.x;
        height = box.halfExtents.y;
    } else {
        // The distance between two corners of the slice does not change when the camera or the
        // light turns, so the covered area keeps its size, unlike the box's extents.
        width = height = Vec3::distance(lightViewFrustum.vertices[0], lightViewFrustum.vertices[6]);
    }

    const uint32_t levels = CSMLayers::clampedLevel(dirLight.csmLevel);
    if (csmSupported && levels != 1 && mode == OPTIMIZATION_REMOVE_DUPLICATES) {
        // Stretches an inner layer's depth to take in the outermost range. With a box centre at 10
        // and an outer range of 4 plus or minus 20, the half extent becomes |10 - 4| + 20 = 26,
        // which reaches down to the outer end at -16.
        if (_level < levels - 1) {
            box.halfExtents.z = std::max(box.center.z, std::fabs(box.center.z - farLayerCenterZ) + farLayerHalfExtentZ);
        } else {
            farLayerHalfExtentZ = box.halfExtents.z;
            farLayerCenterZ = box.center.z;
        }
    }

    // The camera stands `range` in front of the box, so casters there are still drawn. For a box
    // centre z of -50, a half extent of 20 and a range of 200, the camera sits at z 170 and the
    // far distance is 240, which ends at -70, the back of the box.
    const float shadowCameraFar = 2.0F * box.halfExtents.z + range;
    _shadowCameraFar = shadowCameraFar;
    Vec3 center;
    Vec3::transformMat4(Vec3(box.center.x, box.center.y, box.halfExtents.z + box.center.z + range), trans, &center);
    Mat4::fromRT(rotation, center, &trans);

    if (!onlyForCulling) {
        const ClipSpace clip = clipSpace();
        Mat4 proj;
        Mat4::createOrthographic(-width * 0.5F, width * 0.5F, -height * 0.5F, height * 0.5F, SHADOW_CAMERA_NEAR,
                                 shadowCameraFar, clip.minZ, clip.signY, 0, &proj);
        // Moves the centre to whole shadow-map texels so the map does not shimmer as the camera moves.
        Mat4 toTexels;
        // Uses the rotation without the camera's translation, so the texel grid stays fixed in the
        // world while the centre moves over it.
        Mat4::multiply(proj, viewRot, &toTexels);
        Vec3 p;
        Vec3::transformMat4(center, toTexels, &p);
        // Clip space is 2 units wide, so one texel of a 2048 map is 2 / 2048, about 0.00098.
        const float step = 2.0F / shadowMapWidth;
        p.x -= std::fmod(p.x, step);
        p.y -= std::fmod(p.y, step);
        Vec3::transformMat4(p, toTexels.getInversed(), &center);
        // Rebuilt from the snapped centre, so the valid frustum below matches the matrices.
        Mat4::fromRT(rotation, center, &trans);
        const Mat4 view = trans.getInversed();
        Mat4 viewProj;
        Mat4::multiply(proj, view, &viewProj);
        _matShadowView = view;
        _matShadowProj = proj;
        _matShadowViewProj = viewProj;
    }

    _validFrustum.createOrthographic(width, height, SHADOW_CAMERA_NEAR, shadowCameraFar, trans);
}

void ShadowTransformInfo::calculateSplitFrustum(float start, float end, float aspect, float fov,
                                                const Mat4 &transform) {
    _splitFrustum.setPerspectiveSlice(start, end, aspect, fov, transform);
}

void ShadowTransformInfo::calculateValidFrustumOrtho(float width, float height, float near, float far,
                                                     const Mat4 &transform) {
    _validFrustum.createOrthographic(width, height, near, far, transform);
}

void ShadowTransformInfo::copyToValidFrustum(const geometry::Frustum &frustum) {
    _validFrustum = frustum;
    _validFrustum.setType(frustum.getType());
}

CSMLayerInfo::CSMLayerInfo(uint32_t level) : ShadowTransformInfo(level) {
    const float signY = clipSpace().signY;
    // The first two numbers halve the size, the last two move the result to a quarter of the map.
    // Before signY, levels 0 to 3 get the offsets (-0.5, 0.5), (0.5, 0.5), (-0.5, -0.5) and (0.5,
    // -0.5).
    _csmAtlas = Vec4(0.5F, 0.5F, static_cast<float>(level % 2) - 0.5F,
                     (0.5F - std::floor(static_cast<float>(level) / 2.0F)) * signY);
}

// Clamps while the value is still signed: -1 becomes 1, where a cast first would make it a huge
// count.
uint32_t CSMLayers::clampedLevel(int32_t csmLevel) {
    return static_cast<uint32_t>(std::clamp<int32_t>(csmLevel, 1, static_cast<int32_t>(MAX_LEVELS)));
}

// Only four layers exist: a count outside 1 to 4 would index past them and past the cascade block's arrays.
uint32_t CSMLayers::levelsOf(const render::LightRecord &dirLight, bool csmSupported) {
    // Remembers the last value warned about, since this runs more than once per update. The
    // initial 1 is in range and so never hides a warning.
    static int32_t lastWarned = 1;
    const int32_t requested = dirLight.csmLevel;
    const uint32_t levels = clampedLevel(requested);
    if (static_cast<int32_t>(levels) != requested && requested != lastWarned) {
        lastWarned = requested;
        QZ_LOGW("csmLevel %d is outside 1 to %u; %u cascades are used", requested, MAX_LEVELS, levels);
    }
    return csmSupported ? levels : 1;
}

// Returns whether the split distances were remade, not whether matrices changed: the fixed-area
// path returns false after setting new ones, and so does an update that keeps its splits.
bool CSMLayers::update(const render::CameraRecord &camera, const render::LightRecord &dirLight,
                       const render::EnvironmentRecord &environment, bool csmSupported) {
    if (!environment.shadowsEnabled || !dirLight.shadowEnabled) return false;
    const uint32_t levels = levelsOf(dirLight, csmSupported);

    if (dirLight.shadowFixedArea) {
        // A half extent: the projection spans -o to o, and the frustum gets the full 2 * o.
        const float o = dirLight.shadowOrthoSize;
        const float n = dirLight.shadowNear;
        const float f = dirLight.shadowFar;
        Mat4 trans;
        Mat4::fromRT(dirLight.nodeRotation, dirLight.nodePosition, &trans);
        const Mat4 view = trans.getInversed();
        const ClipSpace clip = clipSpace();
        Mat4 proj;
        Mat4::createOrthographic(-o, o, -o, o, -n, f, clip.minZ, clip.signY, 0, &proj);
        Mat4 viewProj;
        Mat4::multiply(proj, view, &viewProj);
        _specialLayer->setMatShadowView(view);
        _specialLayer->setMatShadowProj(proj);
        _specialLayer->setMatShadowViewProj(viewProj);
        _specialLayer->calculateValidFrustumOrtho(o * 2.0F, o * 2.0F, n, f, trans);
        return false;
    }

    const float distance = dirLight.shadowDistance;
    // Distance changes of up to 1 unit keep the old splits. A changed csmLayerLambda gets through
    // by way of csmNeedUpdate, as the other two tests look at the count and the distance.
    const bool remade = dirLight.csmNeedUpdate || levels != _levelCount || std::fabs(_shadowDistance - distance) > 1.0F;
    if (remade) {
        const float lambda = dirLight.csmLayerLambda;
        _layers[0]->setSplitCameraNear(SHADOW_CAMERA_NEAR);
        for (uint32_t i = 1; i < levels; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(levels);
            // Blends a logarithmic and an even split by lambda. For a distance of 100, 4 levels, i
            // = 2 and lambda 0.5, the two are about 3.16 and 50.05, so the split falls near 26.6.
            const float split = SHADOW_CAMERA_NEAR * std::pow(distance / SHADOW_CAMERA_NEAR, t) * lambda +
                                ((distance - SHADOW_CAMERA_NEAR) * t + SHADOW_CAMERA_NEAR) * (1.0F - lambda);
            _layers[i]->setSplitCameraNear(split);
            // Reaches 0.5 percent past the next layer's start, so neighbouring cascades overlap
            // without a gap.
            _layers[i - 1]->setSplitCameraFar(split * 1.005F);
        }
        _layers[levels - 1]->setSplitCameraFar(distance);
        _shadowDistance = distance;
        _levelCount = levels;
    }

    computeLayerMatrices(camera, dirLight, environment, csmSupported);
    return remade;
}

void CSMLayers::computeLayerMatrices(const render::CameraRecord &camera, const render::LightRecord &dirLight,
                                     const render::EnvironmentRecord &environment, bool csmSupported) {
    const uint32_t levels = levelsOf(dirLight, csmSupported);
    float width = environment.shadowMapSize.x;
    // Several cascades share the map as 2 by 2 tiles, so each has half the width, even when there
    // are just two.
    if (levels != 1) width *= 0.5F;
    // Less than one texel: the old matrices stay, and createMatrix is spared a division by zero.
    if (width < 0.999F) return;

    Mat4 camWorld;
    Mat4::fromRT(camera.nodeRotation, camera.nodePosition, &camWorld);

    // Counts down to 0 without the unsigned index wrapping inside the body. The outermost layer
    // must come first, because createMatrix may store its depth range for the others.
    for (uint32_t i = levels; i-- > 0;) {
        CSMLayerInfo &layer = *_layers[i];
        layer.calculateSplitFrustum(layer.getSplitCameraNear(), layer.getSplitCameraFar(), camera.aspect, camera.fov,
                                    camWorld);
        layer.createMatrix(layer.getSplitFrustum(), dirLight, width, false, csmSupported);
    }

    if (levels != 1) {
        _specialLayer->calculateSplitFrustum(SHADOW_CAMERA_NEAR, dirLight.shadowDistance, camera.aspect, camera.fov,
                                             camWorld);
        // Passes true for `onlyForCulling`, so here the special layer gets a frustum over the
        // whole distance but no new matrices.
        _specialLayer->createMatrix(_specialLayer->getSplitFrustum(), dirLight, width, true, csmSupported);
    } else {
        // A single cascade already covers the whole distance, so its results are copied instead of
        // computed again.
        const CSMLayerInfo &first = *_layers[0];
        _specialLayer->setShadowCameraFar(first.getShadowCameraFar());
        _specialLayer->setMatShadowView(first.getMatShadowView());
        _specialLayer->setMatShadowProj(first.getMatShadowProj());
        _specialLayer->setMatShadowViewProj(first.getMatShadowViewProj());
        _specialLayer->copyToValidFrustum(first.getValidFrustum());
    }
}

} // namespace qz::pipeline
