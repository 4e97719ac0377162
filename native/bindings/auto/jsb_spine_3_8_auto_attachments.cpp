// The attachment, atlas, colour, math and vertex-effect classes of the Spine unit.

#include <cstdint>
#include <string>
#include <vector>

#include "bindings/auto/jsb_spine_classes.h"

namespace jsb::spine_unit {
namespace {

using namespace jsb::kit; // NOLINT(google-build-using-namespace): rows are written in the kit's terms

// ---- attachment loader: a null skin stands for a skin of no name ----------------------------------------------

template <auto Make>
auto withSkin(spine::AttachmentLoader *loader, spine::Skin *skin, spine::String name, spine::String path) {
    spine::Skin none("");
    return (loader->*Make)(skin ? *skin : none, name, path);
}
template <auto Make>
auto withSkinNoPath(spine::AttachmentLoader *loader, spine::Skin *skin, spine::String name) {
    spine::Skin none("");
    return (loader->*Make)(skin ? *skin : none, name);
}

// ---- addresses from script, as the middleware textures take them ----------------------------------------------

bool rendererObjectGet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *self = thisOf<spine::RegionAttachment>(s, r, Half::Main, &ok);
    if (!self) return ok;
    if (void *object = self->getRendererObject()) {
        s.rval().assignDouble(static_cast<double>(reinterpret_cast<uintptr_t>(object)));
    }
    return true;
}
bool rendererObjectSet(se::CallState &s, const Row &r) {
    bool ok = true;
    auto *self = thisOf<spine::RegionAttachment>(s, r, Half::Setter, &ok);
    if (!self) return ok;
    SpineAddress object;
    if (!Conv<SpineAddress>::from(s.args()[0], object)) {
        reportArguments(r, Half::Setter);
        return false;
    }
    self->setRendererObject(object.pointer, self->getDisposeRendererObject());
    return true;
}

void loaderLoad(spine::TextureLoader *loader, spine::AtlasPage *page, spine::String path) {
    if (page) loader->load(*page, path);
}
void loaderUnload(spine::TextureLoader *loader, SpineAddress texture) { loader->unload(texture.pointer); }
void effectBegin(spine::VertexEffect *effect, spine::Skeleton *skeleton) {
    if (skeleton) effect->begin(*skeleton);
}
// The swirl refers to its interpolation: it keeps one script owns alive.
spine::SwirlVertexEffect *makeSwirl(float radius, spine::Interpolation &interpolation) {
    auto *made = new spine::SwirlVertexEffect(radius, interpolation);
    holdMadeOver(made, {&interpolation});
    return made;
}

// ---- what attachments point at: another attachment script may own, kept alive while they do ----------------

using VA = spine::VertexAttachment;
using MA = spine::MeshAttachment;

// A copy or a linked mesh points at what its original pointed at, or at the original itself.
void holdWhatItShows(spine::Attachment *attachment) {
    if (!attachment) return;
    if (attachment->getRTTI().instanceOf(VA::rtti)) {
        auto *vertices = static_cast<VA *>(attachment);
        holdFor(wholeOf(vertices), Holding::DeformAttachment, wholeOf(vertices->getDeformAttachment()));
    }
    if (attachment->getRTTI().isExactly(MA::rtti)) {
        auto *mesh = static_cast<MA *>(attachment);
        holdFor(wholeOf(mesh), Holding::ParentMesh, wholeOf(mesh->getParentMesh()));
    }
}
spine::Attachment *copyAttachment(spine::Attachment *attachment) {
    spine::Attachment *copy = attachment->copy();
    holdWhatItShows(copy);
    return copy;
}
MA *linkedMesh(MA *mesh) {
    MA *linked = mesh->newLinkedMesh();
    holdWhatItShows(linked);
    return linked;
}
void setParentMesh(MA *mesh, MA *parent) {
    mesh->setParentMesh(parent);
    holdFor(wholeOf(mesh), Holding::ParentMesh, wholeOf(parent));
}
VA *deformAttachmentOf(VA *attachment) { return attachment->getDeformAttachment(); }
spine::SlotData *clipEndSlot(spine::ClippingAttachment *clipping) { return clipping->getEndSlot(); }
void setDeformAttachment(VA *attachment, VA *deform) {
    attachment->setDeformAttachment(deform);
    holdFor(wholeOf(attachment), Holding::DeformAttachment, wholeOf(deform));
}
// Copying onto no attachment does nothing.
void copyVerticesTo(VA *attachment, VA *other) {
    if (!other) return;
    attachment->copyTo(other);
    holdFor(wholeOf(other), Holding::DeformAttachment, wholeOf(other->getDeformAttachment()));
}

using ColorSet = spine::Color &(spine::Color::*)(float, float, float, float);
using ColorSetFrom = spine::Color &(spine::Color::*)(const spine::Color &);
using Loader = spine::AttachmentLoader;

// ---- attachments ----------------------------------------------------------------------------------------------

constexpr Row kLoaderRows[] = {
    JSB_METHOD(configureAttachment, &Loader::configureAttachment),
    JSB_METHOD_ON(newRegionAttachment, &withSkin<&Loader::newRegionAttachment>),
    JSB_METHOD_ON(newMeshAttachment, &withSkin<&Loader::newMeshAttachment>),
    JSB_METHOD_ON(newBoundingBoxAttachment, &withSkinNoPath<&Loader::newBoundingBoxAttachment>),
    JSB_METHOD_ON(newPathAttachment, &withSkinNoPath<&Loader::newPathAttachment>),
    JSB_METHOD_ON(newPointAttachment, &withSkinNoPath<&Loader::newPointAttachment>),
    JSB_METHOD_ON(newClippingAttachment, &withSkinNoPath<&Loader::newClippingAttachment>),
};

constexpr Row kAttachmentRows[] = {
    JSB_GETTER(name, &spine::Attachment::getName),
    JSB_METHOD_ON(copy, &copyAttachment),
    JSB_METHOD(getRefCount, &spine::Attachment::getRefCount),
    JSB_METHOD(reference, &spine::Attachment::reference),
    JSB_METHOD(dereference, &spine::Attachment::dereference),
};
constexpr Row kVertexRows[] = {
    JSB_GETTER(id, &VA::getId),
    SPINE_GETTER_AS(bones, SpineBigIndices, &VA::getBones),
    JSB_GETTER(vertices, &VA::getVertices),
    SPINE_PROPERTY_AS(worldVerticesLength, As<int64_t>, &VA::getWorldVerticesLength, &VA::setWorldVerticesLength),
    JSB_PROPERTY_ON(deformAttachment, &deformAttachmentOf, &setDeformAttachment),
    JSB_METHOD_ON(copyTo, &copyVerticesTo),
};
constexpr Row kBoundingBoxNew = JSB_NEW_EXACT(spine::BoundingBoxAttachment, spine::String);
constexpr Row kClippingNew = JSB_NEW_EXACT(spine::ClippingAttachment, spine::String);
constexpr Row kClippingRows[] = {
    JSB_PROPERTY_ON(endSlot, &clipEndSlot,
                    (&setHeldTarget<spine::ClippingAttachment, spine::SlotData, &spine::ClippingAttachment::setEndSlot>)),
};
constexpr Row kPathNew = JSB_NEW_EXACT(spine::PathAttachment, spine::String);
constexpr Row kPathRows[] = {
    JSB_GETTER(lengths, &spine::PathAttachment::getLengths),
    JSB_PROPERTY(closed, &spine::PathAttachment::isClosed, &spine::PathAttachment::setClosed),
    JSB_PROPERTY(constantSpeed, &spine::PathAttachment::isConstantSpeed, &spine::PathAttachment::setConstantSpeed),
};
constexpr Row kPointNew = JSB_NEW_EXACT(spine::PointAttachment, spine::String);
constexpr Row kPointRows[] = {
    JSB_PROPERTY(x, &spine::PointAttachment::getX, &spine::PointAttachment::setX),
    JSB_PROPERTY(y, &spine::PointAttachment::getY, &spine::PointAttachment::setY),
    JSB_PROPERTY(rotation, &spine::PointAttachment::getRotation, &spine::PointAttachment::setRotation),
    JSB_METHOD(computeWorldRotation, &spine::PointAttachment::computeWorldRotation),
};

using RA = spine::RegionAttachment;
constexpr Row kRegionNew = JSB_NEW_EXACT(RA, spine::String);
constexpr Row kRegionRows[] = {
    JSB_PROPERTY(x, &RA::getX, &RA::setX),
    JSB_PROPERTY(y, &RA::getY, &RA::setY),
    JSB_PROPERTY(scaleX, &RA::getScaleX, &RA::setScaleX),
    JSB_PROPERTY(scaleY, &RA::getScaleY, &RA::setScaleY),
    JSB_PROPERTY(rotation, &RA::getRotation, &RA::setRotation),
    JSB_PROPERTY(width, &RA::getWidth, &RA::setWidth),
    JSB_PROPERTY(height, &RA::getHeight, &RA::setHeight),
    JSB_GETTER(color, &RA::getColor),
    JSB_PROPERTY(path, &RA::getPath, &RA::setPath),
    JSB_CUSTOM_ACCESSOR("rendererObject", &rendererObjectGet, &rendererObjectSet),
    JSB_GETTER(offset, &RA::getOffset),
    JSB_GETTER(uvs, &RA::getUVs),
    JSB_METHOD(updateOffset, &RA::updateOffset),
    JSB_METHOD(setUVs, &RA::setUVs),
    JSB_METHOD(getRegionOffsetX, &RA::getRegionOffsetX),
    JSB_METHOD(setRegionOffsetX, &RA::setRegionOffsetX),
    JSB_METHOD(getRegionOffsetY, &RA::getRegionOffsetY),
    JSB_METHOD(setRegionOffsetY, &RA::setRegionOffsetY),
    JSB_METHOD(getRegionWidth, &RA::getRegionWidth),
    JSB_METHOD(setRegionWidth, &RA::setRegionWidth),
    JSB_METHOD(getRegionHeight, &RA::getRegionHeight),
    JSB_METHOD(setRegionHeight, &RA::setRegionHeight),
    JSB_METHOD(getRegionOriginalWidth, &RA::getRegionOriginalWidth),
    JSB_METHOD(setRegionOriginalWidth, &RA::setRegionOriginalWidth),
    JSB_METHOD(getRegionOriginalHeight, &RA::getRegionOriginalHeight),
    JSB_METHOD(setRegionOriginalHeight, &RA::setRegionOriginalHeight),
};

constexpr Row kMeshNew = JSB_NEW_EXACT(MA, spine::String);
constexpr Row kMeshRows[] = {
    JSB_PROPERTY(path, &MA::getPath, &MA::setPath),
    JSB_GETTER(regionUVs, &MA::getRegionUVs),
    JSB_GETTER(uvs, &MA::getUVs),
    JSB_GETTER(triangles, &MA::getTriangles),
    JSB_GETTER(color, &MA::getColor),
    JSB_PROPERTY(width, &MA::getWidth, &MA::setWidth),
    JSB_PROPERTY(height, &MA::getHeight, &MA::setHeight),
    JSB_PROPERTY(hullLength, &MA::getHullLength, &MA::setHullLength),
    JSB_GETTER(edges, &MA::getEdges),
    JSB_METHOD(updateUVs, &MA::updateUVs),
    JSB_METHOD(getRegionU, &MA::getRegionU),
    JSB_METHOD(setRegionU, &MA::setRegionU),
    JSB_METHOD(getRegionV, &MA::getRegionV),
    JSB_METHOD(setRegionV, &MA::setRegionV),
    JSB_METHOD(getRegionU2, &MA::getRegionU2),
    JSB_METHOD(setRegionU2, &MA::setRegionU2),
    JSB_METHOD(getRegionV2, &MA::getRegionV2),
    JSB_METHOD(setRegionV2, &MA::setRegionV2),
    JSB_METHOD(getRegionRotate, &MA::getRegionRotate),
    JSB_METHOD(setRegionRotate, &MA::setRegionRotate),
    JSB_METHOD(getRegionDegrees, &MA::getRegionDegrees),
    JSB_METHOD(setRegionDegrees, &MA::setRegionDegrees),
    JSB_METHOD(getRegionOffsetX, &MA::getRegionOffsetX),
    JSB_METHOD(setRegionOffsetX, &MA::setRegionOffsetX),
    JSB_METHOD(getRegionOffsetY, &MA::getRegionOffsetY),
    JSB_METHOD(setRegionOffsetY, &MA::setRegionOffsetY),
    JSB_METHOD(getRegionWidth, &MA::getRegionWidth),
    JSB_METHOD(setRegionWidth, &MA::setRegionWidth),
    JSB_METHOD(getRegionHeight, &MA::getRegionHeight),
    JSB_METHOD(setRegionHeight, &MA::setRegionHeight),
    JSB_METHOD(getRegionOriginalWidth, &MA::getRegionOriginalWidth),
    JSB_METHOD(setRegionOriginalWidth, &MA::setRegionOriginalWidth),
    JSB_METHOD(getRegionOriginalHeight, &MA::getRegionOriginalHeight),
    JSB_METHOD(setRegionOriginalHeight, &MA::setRegionOriginalHeight),
    JSB_METHOD(getParentMesh, &MA::getParentMesh),
    JSB_METHOD_ON(setParentMesh, &setParentMesh),
    JSB_METHOD_ON(newLinkedMesh, &linkedMesh),
};

// ---- atlas ----------------------------------------------------------------------------------------------------

constexpr Row kAtlasForms[] = {
    JSB_NEW(0, spine::Atlas, spine::String, spine::TextureLoader *),
    JSB_NEW(1, spine::Atlas, spine::String, spine::TextureLoader *, bool),
    JSB_NEW(2, spine::Atlas, const char *, int32_t, const char *, spine::TextureLoader *),
    JSB_NEW(3, spine::Atlas, const char *, int32_t, const char *, spine::TextureLoader *, bool),
};
constexpr Row kAtlasNew = JSB_CONSTRUCTORS(kAtlasForms);
constexpr Row kAtlasRows[] = {
    JSB_METHOD(findRegion, &spine::Atlas::findRegion),
    JSB_METHOD(flipV, &spine::Atlas::flipV),
    JSB_METHOD(getPages, &spine::Atlas::getPages),
};
using Page = spine::AtlasPage;
constexpr Row kPageNew = JSB_NEW_EXACT(Page, spine::String);
constexpr Row kPageRows[] = {
    JSB_ACCESSOR(name, &Page::name),
    JSB_ACCESSOR(texturePath, &Page::texturePath),
    JSB_ACCESSOR(format, &Page::format),
    JSB_ACCESSOR(minFilter, &Page::minFilter),
    JSB_ACCESSOR(magFilter, &Page::magFilter),
    JSB_ACCESSOR(uWrap, &Page::uWrap),
    JSB_ACCESSOR(vWrap, &Page::vWrap),
    JSB_ACCESSOR(width, &Page::width),
    JSB_ACCESSOR(height, &Page::height),
};
using Region = spine::AtlasRegion;
constexpr Row kRegionDataNew = JSB_NEW_ANY(Region);
constexpr Row kRegionDataRows[] = {
    JSB_ACCESSOR(page, &Region::page),
    JSB_ACCESSOR(name, &Region::name),
    JSB_ACCESSOR(x, &Region::x),
    JSB_ACCESSOR(y, &Region::y),
    JSB_ACCESSOR(width, &Region::width),
    JSB_ACCESSOR(height, &Region::height),
    JSB_ACCESSOR(u, &Region::u),
    JSB_ACCESSOR(v, &Region::v),
    JSB_ACCESSOR(u2, &Region::u2),
    JSB_ACCESSOR(v2, &Region::v2),
    JSB_ACCESSOR(offsetX, &Region::offsetX),
    JSB_ACCESSOR(offsetY, &Region::offsetY),
    JSB_ACCESSOR(originalWidth, &Region::originalWidth),
    JSB_ACCESSOR(originalHeight, &Region::originalHeight),
    JSB_ACCESSOR(index, &Region::index),
    JSB_ACCESSOR(rotate, &Region::rotate),
    JSB_ACCESSOR(degrees, &Region::degrees),
    JSB_ACCESSOR_AS(splits, SpineIntegers, &Region::splits),
    JSB_ACCESSOR_AS(pads, SpineIntegers, &Region::pads),
};
constexpr Row kTextureLoaderRows[] = {
    JSB_METHOD_ON(load, &loaderLoad),
    JSB_METHOD_ON(unload, &loaderUnload),
};

// ---- colour, math, vertex effects -----------------------------------------------------------------------------

constexpr Row kColorForms[] = {
    JSB_NEW(0, spine::Color),
    JSB_NEW(1, spine::Color, float, float, float, float),
};
constexpr Row kColorNew = JSB_CONSTRUCTORS(kColorForms);
constexpr Row kColorSetForms[] = {
    JSB_FORM(0, static_cast<ColorSet>(&spine::Color::set)),
    JSB_FORM(1, static_cast<ColorSetFrom>(&spine::Color::set)),
};
constexpr Row kColorAddForms[] = {
    JSB_FORM(0, static_cast<ColorSet>(&spine::Color::add)),
    JSB_FORM(1, static_cast<ColorSetFrom>(&spine::Color::add)),
};
constexpr Row kColorRows[] = {
    JSB_ACCESSOR(r, &spine::Color::r),
    JSB_ACCESSOR(g, &spine::Color::g),
    JSB_ACCESSOR(b, &spine::Color::b),
    JSB_ACCESSOR(a, &spine::Color::a),
    JSB_OVERLOADS(set, kColorSetForms),
    JSB_OVERLOADS(add, kColorAddForms),
    JSB_METHOD(setFromColor, &spine::Color::setFromColor),
    JSB_METHOD(clamp, &spine::Color::clamp),
};

using M = spine::MathUtil;
constexpr Row kTriangularForms[] = {
    JSB_FORM(0, static_cast<float (*)(float, float)>(&M::randomTriangular)),
    JSB_FORM(1, static_cast<float (*)(float, float, float)>(&M::randomTriangular)),
};
constexpr Row kMathRows[] = {
    JSB_STATIC(signum, &M::signum),
    JSB_STATIC(clamp, &M::clamp),
    JSB_STATIC(abs, &M::abs),
    JSB_STATIC(sin, &M::sin),
    JSB_STATIC(cos, &M::cos),
    JSB_STATIC(sinDeg, &M::sinDeg),
    JSB_STATIC(cosDeg, &M::cosDeg),
    JSB_STATIC(atan2, &M::atan2),
    JSB_STATIC(acos, &M::acos),
    JSB_STATIC(sqrt, &M::sqrt),
    JSB_STATIC(fmod, &M::fmod),
    JSB_STATIC(isNan, &M::isNan),
    JSB_STATIC(random, &M::random),
    JSB_STATIC_OVERLOADS(randomTriangular, kTriangularForms),
    JSB_STATIC(pow, &M::pow),
    JSB_STATIC(ipow, &M::ipow),
};

constexpr Row kEffectRows[] = {
    JSB_METHOD_ON(begin, &effectBegin),
    JSB_METHOD(end, &spine::VertexEffect::end),
};
using Jitter = spine::JitterVertexEffect;
constexpr Row kJitterNew = JSB_NEW_EXACT(Jitter, float, float);
constexpr Row kJitterRows[] = {
    JSB_PROPERTY(jitterX, &Jitter::getJitterX, &Jitter::setJitterX),
    JSB_PROPERTY(jitterY, &Jitter::getJitterY, &Jitter::setJitterY),
};
using Swirl = spine::SwirlVertexEffect;
constexpr Row kSwirlNew = JSB_MAKE_EXACT(&makeSwirl);
constexpr Row kSwirlRows[] = {
    JSB_PROPERTY(centerX, &Swirl::getCenterX, &Swirl::setCenterX),
    JSB_PROPERTY(centerY, &Swirl::getCenterY, &Swirl::setCenterY),
    JSB_PROPERTY(radius, &Swirl::getRadius, &Swirl::setRadius),
    JSB_PROPERTY(angle, &Swirl::getAngle, &Swirl::setAngle),
    JSB_METHOD(getWorldX, &Swirl::getWorldX),
    JSB_METHOD(getWorldY, &Swirl::getWorldY),
    JSB_METHOD(setWorldX, &Swirl::setWorldX),
    JSB_METHOD(setWorldY, &Swirl::setWorldY),
};

} // namespace

#define SPINE_CLASS(Id, T, ctor, rows, parent) \
    extern constinit const kit::ClassDef kDef##Id = kit::classOf<spine::T>(#Id, #T, ctor, rows, parent)

SPINE_CLASS(MathUtil, MathUtil, nullptr, kMathRows, -1);
SPINE_CLASS(Attachment, Attachment, nullptr, kAttachmentRows, -1);
SPINE_CLASS(VertexAttachment, VertexAttachment, nullptr, kVertexRows, kAttachment);
extern constinit const kit::ClassDef kDefBoundingBoxAttachment =
    kit::classOf<spine::BoundingBoxAttachment>("BoundingBoxAttachment", "BoundingBoxAttachment", &kBoundingBoxNew,
                                               kVertexAttachment);
SPINE_CLASS(ClippingAttachment, ClippingAttachment, &kClippingNew, kClippingRows, kVertexAttachment);
SPINE_CLASS(Color, Color, &kColorNew, kColorRows, -1);
SPINE_CLASS(MeshAttachment, MeshAttachment, &kMeshNew, kMeshRows, kVertexAttachment);
SPINE_CLASS(PathAttachment, PathAttachment, &kPathNew, kPathRows, kVertexAttachment);
SPINE_CLASS(PointAttachment, PointAttachment, &kPointNew, kPointRows, kAttachment);
SPINE_CLASS(RegionAttachment, RegionAttachment, &kRegionNew, kRegionRows, kAttachment);
SPINE_CLASS(AttachmentLoader, AttachmentLoader, nullptr, kLoaderRows, -1);
SPINE_CLASS(TextureAtlasPage, AtlasPage, &kPageNew, kPageRows, -1);
SPINE_CLASS(TextureAtlasRegion, AtlasRegion, &kRegionDataNew, kRegionDataRows, -1);
SPINE_CLASS(TextureAtlas, Atlas, &kAtlasNew, kAtlasRows, -1);
SPINE_CLASS(TextureLoader, TextureLoader, nullptr, kTextureLoaderRows, -1);
SPINE_CLASS(VertexEffect, VertexEffect, nullptr, kEffectRows, -1);
SPINE_CLASS(JitterEffect, JitterVertexEffect, &kJitterNew, kJitterRows, kVertexEffect);
SPINE_CLASS(SwirlEffect, SwirlVertexEffect, &kSwirlNew, kSwirlRows, kVertexEffect);

#undef SPINE_CLASS

} // namespace jsb::spine_unit
