// The attachment, atlas, colour, math and vertex-effect classes of the Spine unit.

#include <cstdint>
#include <string>
#include <vector>

#include "bindings/auto/jsb_spine_classes.h"
#include "bindings/kit/jsb_kit_tables.h"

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
    /// Finishes an attachment the reader has filled in; the atlas loader does nothing here.
    JSB_METHOD(configureAttachment, &Loader::configureAttachment),
    /// A region attachment of that name backed by the atlas region at path, or null; a null skin stands for none.
    JSB_METHOD_ON(newRegionAttachment, &withSkin<&Loader::newRegionAttachment>),
    /// A mesh attachment of that name backed by the atlas region at path, or null; a null skin stands for none.
    JSB_METHOD_ON(newMeshAttachment, &withSkin<&Loader::newMeshAttachment>),
    /// A new bounding box attachment of that name; a null skin stands for none.
    JSB_METHOD_ON(newBoundingBoxAttachment, &withSkinNoPath<&Loader::newBoundingBoxAttachment>),
    /// A new path attachment of that name; a null skin stands for none.
    JSB_METHOD_ON(newPathAttachment, &withSkinNoPath<&Loader::newPathAttachment>),
    /// A new point attachment of that name; a null skin stands for none.
    JSB_METHOD_ON(newPointAttachment, &withSkinNoPath<&Loader::newPointAttachment>),
    /// A new clipping attachment of that name; a null skin stands for none.
    JSB_METHOD_ON(newClippingAttachment, &withSkinNoPath<&Loader::newClippingAttachment>),
};

constexpr Row kAttachmentRows[] = {
    /// The attachment's name.
    JSB_GETTER(name, &spine::Attachment::getName),
    /// A new attachment of the same kind and values; a linked mesh's copy is linked to the same parent.
    JSB_METHOD_ON(copy, &copyAttachment),
    /// How many holders (skins, attachment maps) now hold the attachment.
    JSB_METHOD(getRefCount, &spine::Attachment::getRefCount),
    /// Counts one more holder of the attachment.
    JSB_METHOD(reference, &spine::Attachment::reference),
    /// Counts one holder fewer of the attachment; it is not deleted here.
    JSB_METHOD(dereference, &spine::Attachment::dereference),
};
constexpr Row kVertexRows[] = {
    /// A number unique to the vertex attachment, which deform timelines key by.
    JSB_GETTER(id, &VA::getId),
    /// A new array of BigInt bone indices of a weighted attachment: per vertex a count, then indices; else empty.
    SPINE_GETTER_AS(bones, SpineBigIndices, &VA::getBones),
    /// A new array of the local vertices: x, y pairs, or for weighted ones x, y, weight per bone.
    JSB_GETTER(vertices, &VA::getVertices),
    /// How many numbers the world vertices take: twice the number of vertices.
    SPINE_PROPERTY_AS(worldVerticesLength, As<int64_t>, &VA::getWorldVerticesLength, &VA::setWorldVerticesLength),
    /// The attachment whose deform timelines also deform this one (itself by default); one script owns is kept alive.
    JSB_PROPERTY_ON(deformAttachment, &deformAttachmentOf, &setDeformAttachment),
    /// Copies the bones, vertices, world vertex length and deform attachment onto another; null does nothing.
    JSB_METHOD_ON(copyTo, &copyVerticesTo),
};
/// Makes a bounding box attachment of that name, with no vertices.
constexpr Row kBoundingBoxNew = JSB_NEW_EXACT(spine::BoundingBoxAttachment, spine::String);
/// Makes a clipping attachment of that name, with no vertices and no end slot.
constexpr Row kClippingNew = JSB_NEW_EXACT(spine::ClippingAttachment, spine::String);
constexpr Row kClippingRows[] = {
    /// The data of the slot after which clipping stops, or null to clip to the end; one script owns is kept alive.
    JSB_PROPERTY_ON(endSlot, &clipEndSlot,
                    (&setHeldTarget<spine::ClippingAttachment, spine::SlotData, &spine::ClippingAttachment::setEndSlot>)),
};
/// Makes a path attachment of that name, with no vertices, open and not at constant speed.
constexpr Row kPathNew = JSB_NEW_EXACT(spine::PathAttachment, spine::String);
constexpr Row kPathRows[] = {
    /// A new array of the length of each curve of the path, from the path's start.
    JSB_GETTER(lengths, &spine::PathAttachment::getLengths),
    /// Whether the path's last point joins its first.
    JSB_PROPERTY(closed, &spine::PathAttachment::isClosed, &spine::PathAttachment::setClosed),
    /// When true, bones move along the path at constant speed, which costs more to compute.
    JSB_PROPERTY(constantSpeed, &spine::PathAttachment::isConstantSpeed, &spine::PathAttachment::setConstantSpeed),
};
/// Makes a point attachment of that name at the bone's origin.
constexpr Row kPointNew = JSB_NEW_EXACT(spine::PointAttachment, spine::String);
constexpr Row kPointRows[] = {
    /// The point's x position, relative to its bone.
    JSB_PROPERTY(x, &spine::PointAttachment::getX, &spine::PointAttachment::setX),
    /// The point's y position, relative to its bone.
    JSB_PROPERTY(y, &spine::PointAttachment::getY, &spine::PointAttachment::setY),
    /// The point's rotation in degrees, relative to its bone.
    JSB_PROPERTY(rotation, &spine::PointAttachment::getRotation, &spine::PointAttachment::setRotation),
    /// The point's rotation in world degrees on the given bone.
    JSB_METHOD(computeWorldRotation, &spine::PointAttachment::computeWorldRotation),
};

// What the packer records of an atlas region, the same on region and mesh attachments.
template <typename A>
constexpr Row kPackedRegionRows[] = {
    /// The blank pixels trimmed off the left of the image when packed.
    JSB_METHOD(getRegionOffsetX, &A::getRegionOffsetX),
    /// Sets the blank pixels trimmed off the left of the image when packed.
    JSB_METHOD(setRegionOffsetX, &A::setRegionOffsetX),
    /// The blank pixels trimmed off the bottom of the image when packed.
    JSB_METHOD(getRegionOffsetY, &A::getRegionOffsetY),
    /// Sets the blank pixels trimmed off the bottom of the image when packed.
    JSB_METHOD(setRegionOffsetY, &A::setRegionOffsetY),
    /// The width in pixels of the packed region.
    JSB_METHOD(getRegionWidth, &A::getRegionWidth),
    /// Sets the width in pixels of the packed region.
    JSB_METHOD(setRegionWidth, &A::setRegionWidth),
    /// The height in pixels of the packed region.
    JSB_METHOD(getRegionHeight, &A::getRegionHeight),
    /// Sets the height in pixels of the packed region.
    JSB_METHOD(setRegionHeight, &A::setRegionHeight),
    /// The width in pixels of the image before blank pixels were trimmed.
    JSB_METHOD(getRegionOriginalWidth, &A::getRegionOriginalWidth),
    /// Sets the width in pixels of the image before blank pixels were trimmed.
    JSB_METHOD(setRegionOriginalWidth, &A::setRegionOriginalWidth),
    /// The height in pixels of the image before blank pixels were trimmed.
    JSB_METHOD(getRegionOriginalHeight, &A::getRegionOriginalHeight),
    /// Sets the height in pixels of the image before blank pixels were trimmed.
    JSB_METHOD(setRegionOriginalHeight, &A::setRegionOriginalHeight),
};

using RA = spine::RegionAttachment;
/// Makes a region attachment of that name with scale 1 and no region.
constexpr Row kRegionNew = JSB_NEW_EXACT(RA, spine::String);
constexpr Row kRegionOwnRows[] = {
    /// The region's centre x position, relative to its bone.
    JSB_PROPERTY(x, &RA::getX, &RA::setX),
    /// The region's centre y position, relative to its bone.
    JSB_PROPERTY(y, &RA::getY, &RA::setY),
    /// The region's scale along its x axis; 1 is unscaled.
    JSB_PROPERTY(scaleX, &RA::getScaleX, &RA::setScaleX),
    /// The region's scale along its y axis; 1 is unscaled.
    JSB_PROPERTY(scaleY, &RA::getScaleY, &RA::setScaleY),
    /// The region's rotation in degrees, relative to its bone.
    JSB_PROPERTY(rotation, &RA::getRotation, &RA::setRotation),
    /// The region's width in skeleton units.
    JSB_PROPERTY(width, &RA::getWidth, &RA::setWidth),
    /// The region's height in skeleton units.
    JSB_PROPERTY(height, &RA::getHeight, &RA::setHeight),
    /// The colour multiplied into the region's texture.
    JSB_GETTER(color, &RA::getColor),
    /// The name of the atlas region the attachment shows.
    JSB_PROPERTY(path, &RA::getPath, &RA::setPath),
    /// The address (a number) of the object the region draws from, or undefined; set from an address or an object.
    JSB_DECLARE(JSB_CUSTOM_ACCESSOR("rendererObject", &rendererObjectGet, &rendererObjectSet),
                hand::Say<"number (the renderer object's address) or undefined">, SpineAddress),
    /// A new array of the four corners' x, y offsets from the bone, as updateOffset last computed them.
    JSB_GETTER(offset, &RA::getOffset),
    /// A new array of the four corners' texture coordinates, u, v pairs.
    JSB_GETTER(uvs, &RA::getUVs),
    /// Recomputes the corner offsets from position, rotation, scale, size and the region's values.
    JSB_METHOD(updateOffset, &RA::updateOffset),
    /// Sets the corners' texture coordinates from the region's u, v, u2, v2, rotated a quarter turn when rotate.
    JSB_METHOD(setUVs, &RA::setUVs),
};
constexpr auto kRegionRows = kit::concatRows(kRegionOwnRows, kPackedRegionRows<RA>);

/// Makes a mesh attachment of that name, with no vertices and no region.
constexpr Row kMeshNew = JSB_NEW_EXACT(MA, spine::String);
constexpr Row kMeshOwnRows[] = {
    /// The name of the atlas region the mesh shows.
    JSB_PROPERTY(path, &MA::getPath, &MA::setPath),
    /// A new array of the mesh's texture coordinates within its region, u, v pairs from 0 to 1.
    JSB_GETTER(regionUVs, &MA::getRegionUVs),
    /// A new array of the mesh's texture coordinates in the atlas page, as updateUVs last computed them.
    JSB_GETTER(uvs, &MA::getUVs),
    /// A new array of the mesh's triangles, three vertex indices each.
    JSB_GETTER(triangles, &MA::getTriangles),
    /// The colour multiplied into the mesh's texture.
    JSB_GETTER(color, &MA::getColor),
    /// The mesh's width in the editor, for display.
    JSB_PROPERTY(width, &MA::getWidth, &MA::setWidth),
    /// The mesh's height in the editor, for display.
    JSB_PROPERTY(height, &MA::getHeight, &MA::setHeight),
    /// How many numbers of the vertices, from the start, make up the mesh's hull: twice its points.
    JSB_PROPERTY(hullLength, &MA::getHullLength, &MA::setHullLength),
    /// A new array of the pairs of vertex indices the editor draws as edges.
    JSB_GETTER(edges, &MA::getEdges),
    /// Recomputes the atlas page coordinates from the region coordinates and the region's place and rotation.
    JSB_METHOD(updateUVs, &MA::updateUVs),
    /// The left u texture coordinate of the mesh's region.
    JSB_METHOD(getRegionU, &MA::getRegionU),
    /// Sets the left u texture coordinate of the mesh's region.
    JSB_METHOD(setRegionU, &MA::setRegionU),
    /// The top v texture coordinate of the mesh's region.
    JSB_METHOD(getRegionV, &MA::getRegionV),
    /// Sets the top v texture coordinate of the mesh's region.
    JSB_METHOD(setRegionV, &MA::setRegionV),
    /// The right u texture coordinate of the mesh's region.
    JSB_METHOD(getRegionU2, &MA::getRegionU2),
    /// Sets the right u texture coordinate of the mesh's region.
    JSB_METHOD(setRegionU2, &MA::setRegionU2),
    /// The bottom v texture coordinate of the mesh's region.
    JSB_METHOD(getRegionV2, &MA::getRegionV2),
    /// Sets the bottom v texture coordinate of the mesh's region.
    JSB_METHOD(setRegionV2, &MA::setRegionV2),
    /// Whether the mesh's region is packed turned a quarter turn.
    JSB_METHOD(getRegionRotate, &MA::getRegionRotate),
    /// Sets whether the mesh's region is packed turned a quarter turn.
    JSB_METHOD(setRegionRotate, &MA::setRegionRotate),
    /// The degrees the mesh's region is packed turned by: 0, 90, 180 or 270.
    JSB_METHOD(getRegionDegrees, &MA::getRegionDegrees),
    /// Sets the degrees the mesh's region is packed turned by: 0, 90, 180 or 270.
    JSB_METHOD(setRegionDegrees, &MA::setRegionDegrees),
};
constexpr Row kMeshLinkRows[] = {
    /// The mesh whose geometry this linked mesh shares, or null.
    JSB_METHOD(getParentMesh, &MA::getParentMesh),
    /// Links the mesh to a parent whose geometry it copies in; null only clears the link; a script-owned one is kept.
    JSB_METHOD_ON(setParentMesh, &setParentMesh),
    /// A new mesh linked to this one: the same region and geometry, deformed with it.
    JSB_METHOD_ON(newLinkedMesh, &linkedMesh),
};
constexpr auto kMeshRows = kit::concatRows(kMeshOwnRows, kPackedRegionRows<MA>, kMeshLinkRows);

// ---- atlas ----------------------------------------------------------------------------------------------------

constexpr Row kAtlasForms[] = {
    JSB_NEW(0, spine::Atlas, spine::String, spine::TextureLoader *),
    JSB_NEW(1, spine::Atlas, spine::String, spine::TextureLoader *, bool),
    JSB_NEW(2, spine::Atlas, const char *, int32_t, const char *, spine::TextureLoader *),
    JSB_NEW(3, spine::Atlas, const char *, int32_t, const char *, spine::TextureLoader *, bool),
};
/// Loads an atlas from (path, loader) or (data, length, dir, loader), then whether to load textures (default true).
constexpr Row kAtlasNew = JSB_CONSTRUCTORS(kAtlasForms);
constexpr Row kAtlasRows[] = {
    /// The first region of that name, in atlas order, or null.
    JSB_METHOD(findRegion, &spine::Atlas::findRegion),
    /// Flips every region's v texture coordinates, for textures stored upside down.
    JSB_METHOD(flipV, &spine::Atlas::flipV),
    /// A new array of the atlas's pages.
    JSB_METHOD(getPages, &spine::Atlas::getPages),
};
using Page = spine::AtlasPage;
/// Makes an atlas page of that name: RGBA8888, nearest filtering, clamped, size 0 by 0.
constexpr Row kPageNew = JSB_NEW_EXACT(Page, spine::String);
constexpr Row kPageRows[] = {
    /// The name of the page's image file.
    JSB_ACCESSOR(name, &Page::name),
    /// The path the page's texture was loaded from.
    JSB_ACCESSOR(texturePath, &Page::texturePath),
    /// The page's pixel format: 1 alpha, 2 intensity, 3 luminance alpha, 4 RGB565, 5 RGBA4444, 6 RGB888, 7 RGBA8888.
    JSB_ACCESSOR(format, &Page::format),
    /// The filter for minifying: 0 unknown, 1 nearest, 2 linear, 3 mipmap, then the four mipmap kinds.
    JSB_ACCESSOR(minFilter, &Page::minFilter),
    /// The filter for magnifying: 0 unknown, 1 nearest, 2 linear, 3 mipmap, then the four mipmap kinds.
    JSB_ACCESSOR(magFilter, &Page::magFilter),
    /// How u coordinates past the edge wrap: 0 mirrored repeat, 1 clamp to edge, 2 repeat.
    JSB_ACCESSOR(uWrap, &Page::uWrap),
    /// How v coordinates past the edge wrap: 0 mirrored repeat, 1 clamp to edge, 2 repeat.
    JSB_ACCESSOR(vWrap, &Page::vWrap),
    /// The page's width in pixels.
    JSB_ACCESSOR(width, &Page::width),
    /// The page's height in pixels.
    JSB_ACCESSOR(height, &Page::height),
};
using Region = spine::AtlasRegion;
/// Makes an empty atlas region on no page; arguments are ignored.
constexpr Row kRegionDataNew = JSB_NEW_ANY(Region);
constexpr Row kRegionDataRows[] = {
    /// The page the region is packed on, or null.
    JSB_ACCESSOR(page, &Region::page),
    /// The region's name.
    JSB_ACCESSOR(name, &Region::name),
    /// The region's left edge on its page, in pixels.
    JSB_ACCESSOR(x, &Region::x),
    /// The region's top edge on its page, in pixels.
    JSB_ACCESSOR(y, &Region::y),
    /// The region's width on its page, in pixels.
    JSB_ACCESSOR(width, &Region::width),
    /// The region's height on its page, in pixels.
    JSB_ACCESSOR(height, &Region::height),
    /// The region's left texture coordinate, 0 to 1.
    JSB_ACCESSOR(u, &Region::u),
    /// The region's top texture coordinate, 0 to 1.
    JSB_ACCESSOR(v, &Region::v),
    /// The region's right texture coordinate, 0 to 1.
    JSB_ACCESSOR(u2, &Region::u2),
    /// The region's bottom texture coordinate, 0 to 1.
    JSB_ACCESSOR(v2, &Region::v2),
    /// The blank pixels trimmed off the left of the image when packed.
    JSB_ACCESSOR(offsetX, &Region::offsetX),
    /// The blank pixels trimmed off the bottom of the image when packed.
    JSB_ACCESSOR(offsetY, &Region::offsetY),
    /// The width in pixels of the image before blank pixels were trimmed.
    JSB_ACCESSOR(originalWidth, &Region::originalWidth),
    /// The height in pixels of the image before blank pixels were trimmed.
    JSB_ACCESSOR(originalHeight, &Region::originalHeight),
    /// The image's index among images of the same name (frames of a sequence), or -1.
    JSB_ACCESSOR(index, &Region::index),
    /// Whether the region is packed turned a quarter turn.
    JSB_ACCESSOR(rotate, &Region::rotate),
    /// The degrees the region is packed turned by: 0, 90, 180 or 270.
    JSB_ACCESSOR(degrees, &Region::degrees),
    /// The nine-patch split lines (left, right, top, bottom); set from an array of numbers only.
    JSB_ACCESSOR_AS(splits, SpineIntegers, &Region::splits),
    /// The nine-patch padding (left, right, top, bottom); set from an array of numbers only.
    JSB_ACCESSOR_AS(pads, SpineIntegers, &Region::pads),
};
constexpr Row kTextureLoaderRows[] = {
    /// Has the loader make the page's texture from the image at path; a null page does nothing.
    JSB_METHOD_ON(load, &loaderLoad),
    /// Has the loader release a texture, given by address or by object.
    JSB_METHOD_ON(unload, &loaderUnload),
};

// ---- colour, math, vertex effects -----------------------------------------------------------------------------

constexpr Row kColorForms[] = {
    JSB_NEW(0, spine::Color),
    JSB_NEW(1, spine::Color, float, float, float, float),
};
/// Makes a colour: all 0 with no arguments, else red, green, blue, alpha, each clamped to 0 to 1.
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
    /// The red channel, 0 to 1.
    JSB_ACCESSOR(r, &spine::Color::r),
    /// The green channel, 0 to 1.
    JSB_ACCESSOR(g, &spine::Color::g),
    /// The blue channel, 0 to 1.
    JSB_ACCESSOR(b, &spine::Color::b),
    /// The alpha channel, 0 to 1, 0 fully transparent.
    JSB_ACCESSOR(a, &spine::Color::a),
    /// Sets the colour from red, green, blue and alpha, or from another colour, clamped to 0 to 1; answers it.
    JSB_OVERLOADS(set, kColorSetForms),
    /// Adds red, green, blue and alpha, or another colour, clamped to 0 to 1; answers the colour.
    JSB_OVERLOADS(add, kColorAddForms),
    /// Sets the colour from another colour; answers it.
    JSB_METHOD(setFromColor, &spine::Color::setFromColor),
    /// Clamps each channel to 0 to 1; answers the colour.
    JSB_METHOD(clamp, &spine::Color::clamp),
};

using M = spine::MathUtil;
constexpr Row kTriangularForms[] = {
    JSB_FORM(0, static_cast<float (*)(float, float)>(&M::randomTriangular)),
    JSB_FORM(1, static_cast<float (*)(float, float, float)>(&M::randomTriangular)),
};
constexpr Row kMathRows[] = {
    /// 1 for a positive number, -1 for a negative one, 0 for zero.
    JSB_STATIC(signum, &M::signum),
    /// x held between lower and upper.
    JSB_STATIC(clamp, &M::clamp),
    /// The number's absolute value.
    JSB_STATIC(abs, &M::abs),
    /// The sine of an angle in radians.
    JSB_STATIC(sin, &M::sin),
    /// The cosine of an angle in radians.
    JSB_STATIC(cos, &M::cos),
    /// The sine of an angle in degrees.
    JSB_STATIC(sinDeg, &M::sinDeg),
    /// The cosine of an angle in degrees.
    JSB_STATIC(cosDeg, &M::cosDeg),
    /// The angle in radians of the point x, y from the x axis, -pi to pi.
    JSB_STATIC(atan2, &M::atan2),
    /// The angle in radians, 0 to pi, whose cosine is the number.
    JSB_STATIC(acos, &M::acos),
    /// The number's square root.
    JSB_STATIC(sqrt, &M::sqrt),
    /// The remainder of a divided by b, with a's sign.
    JSB_STATIC(fmod, &M::fmod),
    /// Whether the number is the quiet not-a-number value with its sign bit set; other NaN values answer false.
    JSB_STATIC(isNan, &M::isNan),
    /// A random number from 0 to 1.
    JSB_STATIC(random, &M::random),
    /// A random number from min to max, most likely at mode (the midpoint when missing).
    JSB_STATIC_OVERLOADS(randomTriangular, kTriangularForms),
    /// a raised to the power b.
    JSB_STATIC(pow, &M::pow),
    /// A whole base raised to a whole power, wrapping modulo 2 to the 64.
    JSB_STATIC(ipow, &M::ipow),
};

constexpr Row kEffectRows[] = {
    /// Prepares the effect for a skeleton's vertices; a null skeleton does nothing.
    JSB_METHOD_ON(begin, &effectBegin),
    /// Ends the effect after the skeleton's vertices.
    JSB_METHOD(end, &spine::VertexEffect::end),
};
using Jitter = spine::JitterVertexEffect;
/// Makes a jitter that moves each vertex at random by up to jitterX and jitterY.
constexpr Row kJitterNew = JSB_NEW_EXACT(Jitter, float, float);
constexpr Row kJitterRows[] = {
    /// The most a vertex moves along x, in skeleton units.
    JSB_PROPERTY(jitterX, &Jitter::getJitterX, &Jitter::setJitterX),
    /// The most a vertex moves along y, in skeleton units.
    JSB_PROPERTY(jitterY, &Jitter::getJitterY, &Jitter::setJitterY),
};
using Swirl = spine::SwirlVertexEffect;
/// Makes a swirl of a radius, eased by an interpolation it keeps alive while it uses it.
constexpr Row kSwirlNew = JSB_MAKE_EXACT(&makeSwirl);
constexpr Row kSwirlRows[] = {
    /// The swirl's centre x, relative to the skeleton's position.
    JSB_PROPERTY(centerX, &Swirl::getCenterX, &Swirl::setCenterX),
    /// The swirl's centre y, relative to the skeleton's position.
    JSB_PROPERTY(centerY, &Swirl::getCenterY, &Swirl::setCenterY),
    /// The distance from the centre within which vertices turn.
    JSB_PROPERTY(radius, &Swirl::getRadius, &Swirl::setRadius),
    /// The turn at the centre: set in degrees, read back in radians.
    JSB_PROPERTY(angle, &Swirl::getAngle, &Swirl::setAngle),
    /// The swirl centre's x in skeleton space, as begin last computed it.
    JSB_METHOD(getWorldX, &Swirl::getWorldX),
    /// The swirl centre's y in skeleton space, as begin last computed it.
    JSB_METHOD(getWorldY, &Swirl::getWorldY),
    /// Sets the swirl centre's x in skeleton space until the next begin.
    JSB_METHOD(setWorldX, &Swirl::setWorldX),
    /// Sets the swirl centre's y in skeleton space until the next begin.
    JSB_METHOD(setWorldY, &Swirl::setWorldY),
};

} // namespace


SPINE_CLASS(MathUtil, MathUtil, nullptr, kMathRows, -1);
SPINE_CLASS(Attachment, Attachment, nullptr, kAttachmentRows, -1);
SPINE_CLASS(VertexAttachment, VertexAttachment, nullptr, kVertexRows, kAttachment);
extern constinit const kit::ClassDef kDefBoundingBoxAttachment =
    JSB_CLASS_IN(spine, BoundingBoxAttachment, &kBoundingBoxNew, kVertexAttachment);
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


} // namespace jsb::spine_unit
