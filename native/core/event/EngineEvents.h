#pragma once

// The engine's bus events and its status target event. The window system fills the records and broadcasts them
// with qz::event::EventBus::broadcast<qz::WindowEvent>(record); listeners are qz::event::Listener<E> objects.

#include <cstdint>
#include <string>
#include <vector>

#include "core/event/EventBus.h"
#include "core/event/TargetEvent.h"

namespace qz {

struct WindowEvent {
    enum class Type : int32_t {
        QUIT = 0,
        SHOW = 1,
        RESTORED = 2,
        SIZE_CHANGED = 3,
        RESIZED = 4,
        HIDDEN = 5,
        MINIMIZED = 6,
        CLOSE = 7,
        ENTER = 8,
        LEAVE = 9,
        UNKNOWN = 10,
    };
    Type type{Type::UNKNOWN};
    int32_t width{0};  // set for SIZE_CHANGED and RESIZED
    int32_t height{0};
    uint32_t windowId{0}; // 0 for QUIT
};

struct KeyboardEvent {
    enum class Action : int32_t {
        PRESS = 0,
        RELEASE = 1,
        REPEAT = 2,
        UNKNOWN = 3,
    };
    uint32_t windowId{0};
    int32_t key{-1}; // engine key code
    Action action{Action::UNKNOWN};
    bool altKeyActive{false};
    bool ctrlKeyActive{false};
    bool metaKeyActive{false}; // never set on this platform
    bool shiftKeyActive{false};
    std::string code; // empty on this platform
};

struct MouseEvent {
    enum class Type : int32_t {
        DOWN = 0,
        UP = 1,
        MOVE = 2,
        WHEEL = 3,
        UNKNOWN = 4,
    };
    static constexpr uint16_t NO_BUTTON = 0xFFFF; // the button of a move
    float x{0.0F}; // window pixels; the wheel amounts for WHEEL
    float y{0.0F};
    float xDelta{0.0F}; // relative motion, MOVE only
    float yDelta{0.0F};
    uint16_t button{0};
    Type type{Type::UNKNOWN};
    uint32_t windowId{0};
};

struct TouchInfo {
    float x{0.0F};
    float y{0.0F};
    int32_t index{0}; // finger index
};

struct TouchEvent {
    enum class Type : int32_t {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
        UNKNOWN = 4,
    };
    std::vector<TouchInfo> touches;
    Type type{Type::UNKNOWN};
    uint32_t windowId{0};
};

// Game controllers: the events are declared and listened to, but nothing on this platform produces them.
struct ControllerInfo {
    struct AxisInfo {
        int32_t axis{0};
        float value{0.0F};
    };
    struct ButtonInfo {
        int32_t key{0};
        bool isPress{false};
    };
    uint32_t controllerId{0};
    std::vector<AxisInfo> axisInfos;
    std::vector<ButtonInfo> buttonInfos;
};

struct ControllerEvent {
    enum class Type : int32_t {
        GAMEPAD = 0,
        HANDLE = 1,
        UNKNOWN = 2,
    };
    Type type{Type::UNKNOWN};
    std::vector<ControllerInfo> controllerInfos;
};

struct ControllerChangeEvent {
    std::vector<uint32_t> controllerIds;
};

// Bus events without a record of their own: name, then the listener's argument types.
#define QZ_ENGINE_BUS_EVENTS(X)                                         \
    X(PointerLockEvent, bool /* pointer locked */)                      \
    X(ResizeEvent, int /* width */, int /* height */, uint32_t /* window id */) \
    X(OrientationEvent, int /* orientation */)                          \
    X(WindowRecreatedEvent, uint32_t /* window id */)                   \
    X(WindowDestroyEvent, uint32_t /* window id */)                     \
    X(EnterForegroundEvent)                                             \
    X(EnterBackgroundEvent)                                             \
    X(CloseEvent)                                                       \
    X(WindowEnterEvent)                                                 \
    X(WindowLeaveEvent)                                                 \
    X(LowMemoryEvent)                                                   \
    X(RestartVMEvent)                                                   \
    X(BeforeTickEvent)                                                  \
    X(TickEvent, float /* dt in seconds */)                             \
    X(AfterTickEvent)                                                   \
    X(SceneLoadEvent)

#define QZ_DECLARE_ENGINE_BUS_EVENT(Name, ...) QZ_DECLARE_BUS_EVENT(Name, __VA_ARGS__);
QZ_ENGINE_BUS_EVENTS(QZ_DECLARE_ENGINE_BUS_EVENT)
#undef QZ_DECLARE_ENGINE_BUS_EVENT

class BaseEngine;

// The engine's status as sent to its target listeners. The engine class names it BaseEngine::EngineStatus
// (using EngineStatus = qz::EngineStatus;).
enum class EngineStatus : int32_t {
    ON_START = 0,
    ON_PAUSE = 1,
    ON_RESUME = 2,
    ON_CLOSE = 3,
};

// The engine's status-change target event (BaseEngine::EngineStatusChange). Listeners are added to the engine's
// qz::event::TargetEventListenerSet with addEventListener<EngineStatusChangeEvent>(fn(BaseEngine *, EngineStatus),
// secondary, once) and receive dispatch<EngineStatusChangeEvent>(engine, status).
QZ_DECLARE_TARGET_EVENT(EngineStatusChangeEvent, BaseEngine, "EngineStatusChange", 0, EngineStatus);

} // namespace qz
