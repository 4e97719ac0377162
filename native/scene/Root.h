#pragma once

// The engine's root for rendering: render windows, render scenes, the active pipeline and the frame.

#include "base/RefCounted.h"
#include "scene/RenderWindow.h"

namespace qz {

class Root {
public:
    // The process-wide root; null while none exists.
    static Root *getInstance() { return instance; }

    scene::RenderWindow *getMainWindow() const { return _mainWindow.get(); }

private:
    IntrusivePtr<scene::RenderWindow> _mainWindow;
    static inline Root *instance = nullptr;
};

} // namespace qz
