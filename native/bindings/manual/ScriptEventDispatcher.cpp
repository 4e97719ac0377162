#include "bindings/manual/ScriptEventDispatcher.h"

#include <vector>

#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_global.h"
#include "core/event/EngineEvents.h"

namespace qz {

namespace {

using event::Listener;

// The sixteen listeners exist for the whole process and register with their buses at start-up; init binds them.
Listener<KeyboardEvent> keyboardListener;
Listener<MouseEvent> mouseListener;
Listener<TouchEvent> touchListener;
Listener<ControllerEvent> controllerListener;
Listener<ControllerChangeEvent> controllerChangeListener;
Listener<OrientationEvent> orientationListener;
Listener<ResizeEvent> resizeListener;
Listener<TickEvent> tickListener;
Listener<PointerLockEvent> pointerLockListener;
Listener<EnterBackgroundEvent> enterBackgroundListener;
Listener<EnterForegroundEvent> enterForegroundListener;
Listener<WindowEnterEvent> windowEnterListener;
Listener<WindowLeaveEvent> windowLeaveListener;
Listener<LowMemoryEvent> lowMemoryListener;
Listener<CloseEvent> closeListener;
Listener<RestartVMEvent> restartListener;

bool listenersBound = false;

// Argument objects, rooted, made at the first event of their kind and reused until destroy.
se::Object *keyboardObject = nullptr;
se::Object *mouseObject = nullptr;
se::Object *resizeObject = nullptr;
se::Object *orientationObject = nullptr;
se::Object *touchArray = nullptr;
se::Object *controllerArray = nullptr;
se::Object *controllerChangeArray = nullptr;
std::vector<se::Object *> touchPool;

se::Value gameTickFunction;
se::ValueArray tickArguments(1);

se::Object *rootedPlainObject() {
    se::Object *object = se::Object::newPlainObject();
    object->addRoot();
    return object;
}

se::Object *cachedObject(se::Object *&slot) {
    if (!slot) {
        slot = rootedPlainObject();
    }
    return slot;
}

// The array kept in `slot` (made and rooted at the first call), its length set to `length`.
se::Object *cachedArray(se::Object *&slot, size_t length) {
    if (!slot) {
        slot = se::Object::newArray(0);
        slot->addRoot();
    }
    slot->writeProperty("length", se::Value(static_cast<uint32_t>(length)));
    return slot;
}

// A new array with a new plain object per entry, its properties written by `fill(entry, object)`.
template <typename Entries, typename Fill>
se::Object *newArrayOfObjects(const Entries &entries, Fill fill) {
    se::Object *array = se::Object::newArray(static_cast<uint32_t>(entries.size()));
    for (uint32_t i = 0; i < entries.size(); ++i) {
        se::Object *object = se::Object::newPlainObject();
        fill(entries[i], object);
        array->setElementAt(i, se::Value(object));
        se::dropReference(object);
    }
    return array;
}

void releaseCached(se::Object *&slot) {
    if (slot) {
        slot->removeRoot();
        se::dropReference(slot);
        slot = nullptr;
    }
}

// Calls the handler `name` of the `jsb` object when it is a function; a missing handler is no error.
void callJsbHandler(const char *name, const se::ValueArray &args) {
    if (!se::ScriptEngine::isRunning()) {
        return;
    }
    se::Object *jsb = jsb::jsbObject();
    if (!jsb) {
        return;
    }
    se::ScopedHandleScope scope;
    se::Value handler;
    jsb->readProperty(name, &handler);
    if (handler.isObject() && handler.asObject()->isCallable()) {
        handler.asObject()->invoke(nullptr, args);
    }
}

void onKeyboard(const KeyboardEvent &ev) {
    if (!se::ScriptEngine::isRunning()) return;
    se::ScopedHandleScope scope;
    se::Object *object = cachedObject(keyboardObject);
    const bool repeat = ev.action == KeyboardEvent::Action::REPEAT;
    object->writeProperty("altKey", se::Value(ev.altKeyActive));
    object->writeProperty("ctrlKey", se::Value(ev.ctrlKeyActive));
    object->writeProperty("metaKey", se::Value(ev.metaKeyActive));
    object->writeProperty("shiftKey", se::Value(ev.shiftKeyActive));
    object->writeProperty("repeat", se::Value(repeat));
    object->writeProperty("keyCode", se::Value(ev.key));
    object->writeProperty("windowId", se::Value(ev.windowId));
    object->writeProperty("code", se::Value(ev.code));
    const char *name = ev.action == KeyboardEvent::Action::RELEASE ? "onKeyUp" : "onKeyDown";
    if (ev.action == KeyboardEvent::Action::UNKNOWN) return;
    callJsbHandler(name, se::ValueArray{se::Value(object)});
}

void onMouse(const MouseEvent &ev) {
    if (!se::ScriptEngine::isRunning()) return;
    se::ScopedHandleScope scope;
    se::Object *object = cachedObject(mouseObject);
    const char *name = nullptr;
    switch (ev.type) {
        case MouseEvent::Type::WHEEL:
            object->writeProperty("wheelDeltaX", se::Value(ev.x));
            object->writeProperty("wheelDeltaY", se::Value(ev.y));
            name = "onMouseWheel";
            break;
        case MouseEvent::Type::DOWN:
        case MouseEvent::Type::UP:
            object->writeProperty("button", se::Value(ev.button));
            object->writeProperty("x", se::Value(ev.x));
            object->writeProperty("y", se::Value(ev.y));
            name = ev.type == MouseEvent::Type::DOWN ? "onMouseDown" : "onMouseUp";
            break;
        case MouseEvent::Type::MOVE:
            object->writeProperty("x", se::Value(ev.x));
            object->writeProperty("y", se::Value(ev.y));
            object->writeProperty("xDelta", se::Value(ev.xDelta));
            object->writeProperty("yDelta", se::Value(ev.yDelta));
            name = "onMouseMove";
            break;
        default: break;
    }
    object->writeProperty("windowId", se::Value(ev.windowId));
    if (name) {
        callJsbHandler(name, se::ValueArray{se::Value(object)});
    }
}

void onTouch(const TouchEvent &ev) {
    if (!se::ScriptEngine::isRunning()) return;
    static const char *const names[] = {"onTouchStart", "onTouchMove", "onTouchEnd", "onTouchCancel"};
    const auto kind = static_cast<int32_t>(ev.type);
    se::ScopedHandleScope scope;
    const auto count = static_cast<uint32_t>(ev.touches.size());
    se::Object *array = cachedArray(touchArray, count);
    while (touchPool.size() < count) {
        touchPool.push_back(rootedPlainObject());
    }
    for (uint32_t i = 0; i < count; ++i) {
        se::Object *touch = touchPool[i];
        const TouchInfo &info = ev.touches[i];
        touch->writeProperty("identifier", se::Value(info.index));
        touch->writeProperty("clientX", se::Value(info.x));
        touch->writeProperty("clientY", se::Value(info.y));
        touch->writeProperty("pageX", se::Value(info.x));
        touch->writeProperty("pageY", se::Value(info.y));
        array->setElementAt(i, se::Value(touch));
    }
    if (kind >= 0 && kind < 4) {
        callJsbHandler(names[kind], se::ValueArray{se::Value(array), se::Value(ev.windowId)});
    }
}

void onController(const ControllerEvent &ev) {
    if (!se::ScriptEngine::isRunning()) return;
    se::ScopedHandleScope scope;
    se::Object *array = cachedArray(controllerArray, ev.controllerInfos.size());
    for (uint32_t i = 0; i < ev.controllerInfos.size(); ++i) {
        const ControllerInfo &info = ev.controllerInfos[i];
        se::Object *controller = se::Object::newPlainObject();
        controller->writeProperty("id", se::Value(static_cast<int32_t>(info.controllerId)));
        se::Object *axes = newArrayOfObjects(info.axisInfos, [](const auto &axis, se::Object *entry) {
            entry->writeProperty("code", se::Value(static_cast<uint32_t>(axis.axis)));
            entry->writeProperty("value", se::Value(axis.value));
        });
        se::Object *buttons = newArrayOfObjects(info.buttonInfos, [](const auto &button, se::Object *entry) {
            entry->writeProperty("code", se::Value(static_cast<uint32_t>(button.key)));
            entry->writeProperty("isPressed", se::Value(button.isPress ? 1 : 0));
        });
        se::Object *touches = se::Object::newArray(0);
        controller->writeProperty("axisInfoList", se::Value(axes));
        controller->writeProperty("buttonInfoList", se::Value(buttons));
        controller->writeProperty("touchInfoList", se::Value(touches));
        se::dropReference(axes);
        se::dropReference(buttons);
        se::dropReference(touches);
        array->setElementAt(i, se::Value(controller));
        se::dropReference(controller);
    }
    callJsbHandler(ev.type == ControllerEvent::Type::HANDLE ? "onHandleInput" : "onControllerInput",
                   se::ValueArray{se::Value(array)});
}

void onControllerChange(const ControllerChangeEvent &ev) {
    if (!se::ScriptEngine::isRunning()) return;
    se::ScopedHandleScope scope;
    se::Object *array = cachedArray(controllerChangeArray, ev.controllerIds.size());
    for (uint32_t i = 0; i < ev.controllerIds.size(); ++i) {
        array->setElementAt(i, se::Value(ev.controllerIds[i]));
    }
    callJsbHandler("onControllerChange", se::ValueArray{se::Value(array)});
}

void onResize(int width, int height, uint32_t windowId) {
    if (!se::ScriptEngine::isRunning()) return;
    se::ScopedHandleScope scope;
    se::Object *object = cachedObject(resizeObject);
    object->writeProperty("windowId", se::Value(windowId));
    object->writeProperty("width", se::Value(static_cast<int32_t>(width)));
    object->writeProperty("height", se::Value(static_cast<int32_t>(height)));
    callJsbHandler("onResize", se::ValueArray{se::Value(object)});
}

void onOrientation(int orientation) {
    if (!se::ScriptEngine::isRunning()) return;
    se::ScopedHandleScope scope;
    se::Object *object = cachedObject(orientationObject);
    object->writeProperty("orientation", se::Value(static_cast<int32_t>(orientation)));
    callJsbHandler("onOrientationChanged", se::ValueArray{se::Value(object)});
}

void onTick(float /*dt*/) {
    auto *engine = se::ScriptEngine::instance();
    if (!se::ScriptEngine::isRunning()) return;
    se::ScopedHandleScope scope;
    if (gameTickFunction.isUndefined()) {
        engine->globalObject()->readProperty("gameTick", &gameTickFunction);
        if (gameTickFunction.isObject()) {
            gameTickFunction.assignObject(gameTickFunction.asObject(), true);
        }
    }
    // Whole milliseconds since this virtual machine's boot, on the clock the engine paces against.
    const int64_t elapsedMs = (engine->nowNanoseconds() - engine->startTimeNanoseconds()) / 1000000;
    tickArguments[0].assignDouble(static_cast<double>(elapsedMs));
    if (gameTickFunction.isObject() && gameTickFunction.asObject()->isCallable()) {
        gameTickFunction.asObject()->invoke(nullptr, tickArguments);
    }
}

void bindListeners() {
    keyboardListener.bind(onKeyboard);
    mouseListener.bind(onMouse);
    touchListener.bind(onTouch);
    controllerListener.bind(onController);
    controllerChangeListener.bind(onControllerChange);
    orientationListener.bind(onOrientation);
    resizeListener.bind(onResize);
    tickListener.bind(onTick);
    pointerLockListener.bind([](bool locked) { callJsbHandler("onPointerlockChange", se::ValueArray{se::Value(locked)}); });
    enterBackgroundListener.bind([]() { callJsbHandler("onPause", se::EmptyValueArray); });
    enterForegroundListener.bind([]() { callJsbHandler("onResume", se::EmptyValueArray); });
    windowEnterListener.bind([]() { callJsbHandler("onWindowEnter", se::EmptyValueArray); });
    windowLeaveListener.bind([]() { callJsbHandler("onWindowLeave", se::EmptyValueArray); });
    lowMemoryListener.bind([]() { callJsbHandler("onMemoryWarning", se::EmptyValueArray); });
    closeListener.bind([]() { callJsbHandler("onClose", se::EmptyValueArray); });
    restartListener.bind([]() { callJsbHandler("onRestartVM", se::EmptyValueArray); });
}

} // namespace

void ScriptEventDispatcher::init() {
    if (auto *engine = se::ScriptEngine::instance()) {
        engine->queueBeforeCleanupHook([]() { ScriptEventDispatcher::destroy(); });
    }
    if (listenersBound) {
        return;
    }
    bindListeners();
    listenersBound = true;
}

void ScriptEventDispatcher::destroy() {
    for (se::Object *touch : touchPool) {
        touch->removeRoot();
        se::dropReference(touch);
    }
    touchPool.clear();
    releaseCached(touchArray);
    releaseCached(controllerArray);
    releaseCached(controllerChangeArray);
    releaseCached(mouseObject);
    releaseCached(keyboardObject);
    releaseCached(resizeObject);
    releaseCached(orientationObject);
    gameTickFunction.assignUndefined();
}

} // namespace qz
