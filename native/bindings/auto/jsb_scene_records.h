#pragma once

// The records of render scenes, render windows and cameras, which the root and the cameras part both
// convert. A wrapped record is copied whole; a plain object is read property by property, a missing, undefined
// or null one leaving its field as it was (the record's defaults in a fresh record).

#include "bindings/auto/jsb_scene_unit.h"

#include "bindings/auto/jsb_gfx_records_passes.h"
#include "scene/Camera.h"
#include "scene/RenderScene.h"
#include "scene/RenderWindow.h"

namespace jsb::kit {

template <>
struct Record<qz::scene::IRenderSceneInfo> : RecordTraits<qz::scene::IRenderSceneInfo> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(name));
};

template <>
struct Record<qz::scene::IRaycastResult> : RecordTraits<qz::scene::IRaycastResult> {
    static constexpr auto fields = ::qz::flatTuple(JSB_FIELD(node), JSB_FIELD(distance));
};

template <>
struct Record<qz::scene::IRenderWindowInfo> : RecordTraits<qz::scene::IRenderWindowInfo> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(title), JSB_FIELD(width), JSB_FIELD(height), JSB_FIELD(renderPassInfo),
                        JSB_FIELD(swapchain), JSB_FIELD(externalResLow), JSB_FIELD(externalResHigh),
                        JSB_FIELD_AS(externalFlag, SignedOptional));
};

template <>
struct Record<qz::scene::ICameraInfo> : RecordTraits<qz::scene::ICameraInfo> {
    static constexpr auto fields =
        ::qz::flatTuple(JSB_FIELD(name), JSB_FIELD(node), JSB_FIELD(projection), JSB_FIELD(targetDisplay),
                        JSB_FIELD(window), JSB_FIELD(priority), JSB_FIELD(pipeline), JSB_FIELD(cameraType),
                        JSB_FIELD(trackingType), JSB_FIELD(usage));
};

} // namespace jsb::kit
