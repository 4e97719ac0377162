#pragma once

// The skeletal runtime: data (bones, slots, skins, attachments, constraints, animations), the posed skeleton, the
// readers (JSON, binary, atlas text), the animation state with mixing and events, clipping, vertex effects and
// bounds. Everything lives in namespace spine and allocates through spine::SpineExtension. Code that needs one
// part includes that part's header; this one gathers them all.

#include "SpineCore.h"
#include "SpineForward.h"

#include "Animation.h"
#include "AnimationState.h"
#include "Atlas.h"
#include "Attachments.h"
#include "Clipping.h"
#include "Constraints.h"
#include "Data.h"
#include "Skeleton.h"
#include "SkeletonBinary.h"
#include "SkeletonJson.h"
#include "SkeletonReading.h"

#include <cfloat>
