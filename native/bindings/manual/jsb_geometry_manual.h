#pragma once

namespace se {
class Object;
}

// Module registration callback 17: "underlyingData" on the prototypes of the shapes scripts read in place (Line,
// Plane, Ray, Triangle, Sphere, AABB, Capsule), and on each of their constructors the "__nativeFields__" table
// of where its fields lie in that memory.
bool register_all_geometry_manual(se::Object *global);
