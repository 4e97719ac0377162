#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bindings/jswrapper/SeApi.h"
#include "platform/EditBox.h"

namespace se {
class Object;
}

namespace jsb {

// What "showInputBox" asks the text-input box to show, read from the script's options object.
using InputBoxRequest = qz::EditBox::ShowInfo;

// The text-input box's show and hide actions; until a box is installed, show and hide requests are accepted and
// dropped. Installing empty functions removes the box.
void setInputBoxHandlers(std::function<void(const InputBoxRequest &)> show, std::function<void()> hide);

// Tells the scripts about the text-input box: calls jsb.onTextInput(eventName, text) without a this-object. The
// function is looked up on the first report of a script engine's life and kept until its clean-up.
void reportTextInput(const std::string &eventName, const std::string &text);

// The members of the `jsb` object beyond the loader, the platform queries and the frame loop's controls:
// URL opening, clipboard, cursor, input box, code caches, external buffers, the native-pointer map listing and
// the "zipUtils" object; then the text encoder and decoder classes on the global object.
// The platform members of the jsb object, which registerGlobals defines among its other members.
SE_DECLARE_FUNC(jsc_dumpNativePtrToSeObjectMap);
SE_DECLARE_FUNC(JSB_openURL);
SE_DECLARE_FUNC(JSB_copyTextToClipboard);
SE_DECLARE_FUNC(JSB_showInputBox);
SE_DECLARE_FUNC(JSB_hideInputBox);
SE_DECLARE_FUNC(JSB_setCursorEnabled);
SE_DECLARE_FUNC(JSB_saveByteCode);
SE_DECLARE_FUNC(jsb_createExternalArrayBuffer);

// Stores the object "zipUtils" with its functions on the jsb object.
void registerZipUtils(se::Object *jsbObject);

} // namespace jsb
