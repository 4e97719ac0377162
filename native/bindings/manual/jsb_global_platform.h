#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace se {
class Object;
}

namespace jsb {

// What "showInputBox" asks the text-input box to show, read from the script's options object.
struct InputBoxRequest {
    std::string defaultValue;
    int32_t maxLength{0};
    bool multiple{false};
    bool confirmHold{false};
    std::string confirmType;
    std::string inputType;
    int32_t originX{0};
    int32_t originY{0};
    int32_t width{0};
    int32_t height{0};
    uint32_t fontSize{20};
    uint32_t fontColor{0};
    bool isBold{false};
    bool isItalic{false};
    bool isUnderline{false};
    uint32_t underlineColor{0};
    uint32_t backColor{0};
    uint32_t backgroundColor{0};
    uint32_t textAlignment{0};
};

// The text-input box's show and hide actions; until a box is installed, show and hide requests are accepted and
// dropped. Installing empty functions removes the box.
void setInputBoxHandlers(std::function<void(const InputBoxRequest &)> show, std::function<void()> hide);

// The members of the `jsb` object beyond the loader, the platform queries and the frame loop's controls:
// URL opening, clipboard, cursor, input box, code caches, external buffers, the native-pointer map listing and
// the "zipUtils" object; then the text encoder and decoder classes on the global object.
bool registerGlobalPlatform(se::Object *global, se::Object *jsbObject);

} // namespace jsb
