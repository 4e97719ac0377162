#pragma once

#include <functional>

namespace qz::scene {

class Light;

// Whoever keeps something per light (by its address) is told when a light goes: on its destroy() and when it is
// deleted, so that what it kept is let go and never found again by a later light at the same address. One
// listener per owner; adding again under the same owner replaces it. Main thread only. The render layers below the
// scene keep per-light objects too, so the lights' lifetime is announced from here.
using LightGoneListener = std::function<void(const Light *light)>;
void addLightGoneListener(const void *owner, LightGoneListener listener);
void removeLightGoneListener(const void *owner);
// Called by a light as it goes.
void tellLightGone(const Light *light);

} // namespace qz::scene
