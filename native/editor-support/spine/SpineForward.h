/*
 * Declares the runtime's class names without their definitions, so a header that holds just
 * pointers or references to them need not pull in the full headers. Code that creates, copies,
 * derives from or looks inside one of these classes needs the header defining it. Repeating a
 * declaration, as happens below, is legal and changes nothing.
 */
#pragma once

// Names of the runtime's classes for headers that only point at them.

namespace spine {

class Animation;
class AnimationState;
class AnimationStateData;
class Atlas;
class AtlasPage;
class AtlasRegion;
class Attachment;
class AttachmentLoader;
class Bone;
class BoneData;
class BoundingBoxAttachment;
class ClippingAttachment;
class Color;
class ConstraintData;
class Event;
class EventData;
class IkConstraint;
class IkConstraintData;
class Interpolation;
class JitterVertexEffect;
class MeshAttachment;
class PathAttachment;
class PathConstraint;
class PathConstraintData;
class PointAttachment;
class RegionAttachment;
class RotateTimeline;
class Skeleton;
class SkeletonClipping;
class SkeletonData;
class Skin;
class Slot;
class SlotData;
class SwirlVertexEffect;
class Timeline;
class TrackEntry;
class TransformConstraint;
class TransformConstraintData;
class VertexAttachment;
class VertexEffect;

class Interpolation;
class JitterVertexEffect;
class SkeletonClipping;
class SwirlVertexEffect;
class VertexEffect;

} // namespace spine
