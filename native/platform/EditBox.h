#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qz {

// The native text-input box shown over the main window while a game lets the player type. There is at most one;
// it reports every change of its text and the end of the input through the text callback. Main thread only.
class EditBox {
public:
    // What a game asks the box to show. Colours are 0x00BBGGRR.
    struct ShowInfo {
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
    // Receives "input" (the text changed) or "complete" (input finished) with the box's whole text in UTF-8.
    using TextCallback = std::function<void(const std::string &eventName, const std::string &text)>;

    // Makes the box when none is shown (its line mode, alignment and password style are fixed then), then places
    // it with its bottom edge originY pixels above the bottom of the main window and gives it the request's text,
    // limit, colours and font, and the keyboard focus. Without a main window of the window system it logs
    // "Can not create editbox: %s" at DEBUG and does nothing.
    static void show(const ShowInfo &info);
    // Removes the box; nothing when none is shown.
    static void hide();
    static bool isShown();
    static void setTextCallback(TextCallback callback);

    // Called by the platform's event pump: the box's own window-system events, and a left-button press on the
    // main window, which finishes the input.
    static void processEvents();
    static void onMainWindowPress();
};

} // namespace qz
