// The text-input box as a child X11 window of the main window. It has an X connection of its own, so SDL never
// sees (or swallows) its events; keys go through the X input method, so composed and remapped keys arrive as the
// characters they stand for. Its events are handled in the platform's event pump.
#include "platform/EditBox.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "base/UTF.h"
#include "platform/BasePlatform.h"
#include "platform/interfaces/modules/ISystemWindow.h"
#include "platform/interfaces/modules/ISystemWindowManager.h"

namespace qz {

namespace {

// The box's font before a request's size is applied, in points.
constexpr int32_t kBasePoints = 10;
constexpr double kPixelsPerPoint = 96.0 / 72.0;
constexpr double kMaxFontPixels = 512.0;
constexpr int32_t kPadding = 3;
constexpr char32_t kPasswordBullet = 0x2022;

struct Box {
    // The connection, opened on the first show and kept for the process.
    Display *display{nullptr};
    XIM inputMethod{nullptr};
    XErrorHandler previousErrorHandler{nullptr};

    Window parent{0};
    Window window{0};
    XIC inputContext{nullptr};
    XftDraw *draw{nullptr};
    XftFont *font{nullptr};
    XftColor textColour{};
    XftColor backgroundColour{};
    bool coloursAllocated{false};

    bool multiline{false};
    bool password{false};
    uint32_t alignment{0};
    int32_t maxLength{0};
    int32_t width{1};
    int32_t height{1};
    bool underline{false};
    std::u32string text;
    size_t caret{0};

    EditBox::TextCallback callback;
};

Box &box() {
    static Box state;
    return state;
}

// X errors on the box's own connection (a window that went away with its parent, say) are the box's to ignore;
// the others go to whoever handled them before.
int onXError(Display *display, XErrorEvent *error) {
    Box &b = box();
    if (display == b.display) {
        QZ_LOGD("EditBox: X error %d on request %d", error->error_code, error->request_code);
        return 0;
    }
    return b.previousErrorHandler ? b.previousErrorHandler(display, error) : 0;
}

Window mainWindowHandle() {
    auto *manager = BasePlatform::getInstance()->getInterface<ISystemWindowManager>();
    ISystemWindow *window = manager ? manager->getWindow(1) : nullptr;
    return window ? static_cast<Window>(window->getWindowHandle()) : 0;
}

// Opens the box's connection and input method once; the reason when it cannot.
const char *openConnection(Box &b) {
    if (b.display) return nullptr;
    b.display = XOpenDisplay(nullptr);
    if (!b.display) return "the X display cannot be opened";
    b.previousErrorHandler = XSetErrorHandler(onXError);
    XSetLocaleModifiers("");
    b.inputMethod = XOpenIM(b.display, nullptr, nullptr, nullptr);
    if (!b.inputMethod) {
        // Without the user's input method the built-in one still turns keys into characters.
        XSetLocaleModifiers("@im=none");
        b.inputMethod = XOpenIM(b.display, nullptr, nullptr, nullptr);
    }
    return nullptr;
}

XftColor allocColour(Box &b, uint32_t colour) {
    XRenderColor value{static_cast<unsigned short>((colour & 0xFF) * 257),
                       static_cast<unsigned short>(((colour >> 8) & 0xFF) * 257),
                       static_cast<unsigned short>(((colour >> 16) & 0xFF) * 257), 0xFFFF};
    XftColor result{};
    const int screen = DefaultScreen(b.display);
    XftColorAllocValue(b.display, DefaultVisual(b.display, screen), DefaultColormap(b.display, screen), &value,
                       &result);
    return result;
}

void freeColours(Box &b) {
    if (!b.coloursAllocated) return;
    const int screen = DefaultScreen(b.display);
    XftColorFree(b.display, DefaultVisual(b.display, screen), DefaultColormap(b.display, screen), &b.textColour);
    XftColorFree(b.display, DefaultVisual(b.display, screen), DefaultColormap(b.display, screen),
                 &b.backgroundColour);
    b.coloursAllocated = false;
}

std::u32string shownText(const Box &b) {
    return b.password ? std::u32string(b.text.size(), kPasswordBullet) : b.text;
}

int32_t textWidth(Box &b, const std::u32string &text) {
    if (!b.font || text.empty()) return 0;
    const std::string utf8 = codePointsToUtf8(text);
    XGlyphInfo extents{};
    XftTextExtentsUtf8(b.display, b.font, reinterpret_cast<const FcChar8 *>(utf8.data()),
                       static_cast<int>(utf8.size()), &extents);
    return extents.xOff;
}

void redraw(Box &b) {
    if (!b.window || !b.draw) return;
    XftDrawRect(b.draw, &b.backgroundColour, 0, 0, static_cast<unsigned>(b.width), static_cast<unsigned>(b.height));
    if (!b.font) return;
    const std::u32string shown = shownText(b);
    // Lines, and the line and column of the caret.
    std::vector<std::u32string> lines(1);
    size_t caretLine = 0;
    size_t caretColumn = 0;
    for (size_t i = 0; i <= shown.size(); ++i) {
        if (i == b.caret) {
            caretLine = lines.size() - 1;
            caretColumn = lines.back().size();
        }
        if (i == shown.size()) break;
        if (b.multiline && shown[i] == U'\n') {
            lines.emplace_back();
        } else {
            lines.back() += shown[i];
        }
    }
    const int32_t lineHeight = b.font->ascent + b.font->descent;
    const int32_t inner = b.width - 2 * kPadding;
    int32_t top = b.multiline ? kPadding : (b.height - lineHeight) / 2;
    for (size_t line = 0; line < lines.size(); ++line, top += lineHeight) {
        const int32_t lineWidth = textWidth(b, lines[line]);
        int32_t left = kPadding;
        if (b.alignment == 1) left = kPadding + (inner - lineWidth) / 2;
        if (b.alignment == 2) left = kPadding + inner - lineWidth;
        int32_t caretX = left + textWidth(b, lines[line].substr(0, caretColumn));
        if (line == caretLine && !b.multiline) {
            // A single line scrolls sideways to keep the caret in view.
            int32_t shift = 0;
            if (caretX > b.width - kPadding) shift = caretX - (b.width - kPadding);
            if (caretX - shift < kPadding) shift = caretX - kPadding;
            left -= shift;
            caretX -= shift;
        }
        const std::string utf8 = codePointsToUtf8(lines[line]);
        XftDrawStringUtf8(b.draw, &b.textColour, b.font, left, top + b.font->ascent,
                          reinterpret_cast<const FcChar8 *>(utf8.data()), static_cast<int>(utf8.size()));
        if (b.underline && lineWidth > 0) {
            XftDrawRect(b.draw, &b.textColour, left, top + b.font->ascent + 2, static_cast<unsigned>(lineWidth), 1);
        }
        if (line == caretLine) {
            XftDrawRect(b.draw, &b.textColour, caretX, top, 1, static_cast<unsigned>(lineHeight));
        }
    }
    // Drawn before anybody hears of the change.
    XSync(b.display, False);
}

void report(const char *eventName) {
    Box &b = box();
    if (!b.callback) return;
    // The callback may show or hide the box again: it gets its own copies.
    const EditBox::TextCallback callback = b.callback;
    callback(eventName, codePointsToUtf8(b.text));
}

// Ends the input: the box removed, the keyboard back on the main window, then "complete" with the text. The
// box goes first so that a box the scripts show while they handle "complete" stays.
void complete() {
    Box &b = box();
    if (!b.window) return;
    const Window parent = b.parent;
    const std::string text = codePointsToUtf8(b.text);
    EditBox::hide();
    XSetInputFocus(b.display, parent, RevertToParent, CurrentTime);
    XFlush(b.display);
    if (b.callback) {
        const EditBox::TextCallback callback = b.callback;
        callback("complete", text);
    }
}

void insert(Box &b, const std::u32string &characters) {
    bool changed = false;
    for (char32_t cp : characters) {
        if (cp < 0x20 && !(cp == U'\n' && b.multiline)) continue;
        if (cp == 0x7F) continue;
        if (b.maxLength > 0 && b.text.size() >= static_cast<size_t>(b.maxLength)) break;
        b.text.insert(b.caret, 1, cp);
        ++b.caret;
        changed = true;
    }
    redraw(b);
    if (changed) report("input");
}

void erase(Box &b, size_t at) {
    if (at >= b.text.size()) return;
    b.text.erase(at, 1);
    b.caret = at;
    redraw(b);
    report("input");
}

void onKeyPress(Box &b, XKeyEvent &event) {
    char small[64];
    std::vector<char> large;
    char *buffer = small;
    KeySym keysym = NoSymbol;
    int length = 0;
    if (b.inputContext) {
        Status status = 0;
        length = Xutf8LookupString(b.inputContext, &event, buffer, sizeof small, &keysym, &status);
        if (status == XBufferOverflow) {
            large.resize(static_cast<size_t>(length) + 1);
            buffer = large.data();
            length = Xutf8LookupString(b.inputContext, &event, buffer, length, &keysym, &status);
        }
        if (status != XLookupChars && status != XLookupBoth) length = 0;
        if (status != XLookupKeySym && status != XLookupBoth) keysym = NoSymbol;
    } else {
        // Without an input method only plain ASCII can be told apart from Latin-1.
        length = XLookupString(&event, buffer, sizeof small, &keysym, nullptr);
        if (length == 1 && static_cast<unsigned char>(buffer[0]) >= 0x80) length = 0;
    }
    switch (keysym) {
        case XK_Return:
        case XK_KP_Enter:
            // A single-line box finishes on the key's release.
            if (b.multiline) insert(b, U"\n");
            return;
        case XK_BackSpace:
            if (b.caret > 0) erase(b, b.caret - 1);
            return;
        case XK_Delete:
        case XK_KP_Delete: erase(b, b.caret); return;
        case XK_Left:
        case XK_KP_Left:
            if (b.caret > 0) --b.caret;
            redraw(b);
            return;
        case XK_Right:
        case XK_KP_Right:
            if (b.caret < b.text.size()) ++b.caret;
            redraw(b);
            return;
        case XK_Home:
        case XK_KP_Home:
            b.caret = 0;
            redraw(b);
            return;
        case XK_End:
        case XK_KP_End:
            b.caret = b.text.size();
            redraw(b);
            return;
        default: break;
    }
    if (length > 0) insert(b, utf8ToCodePoints(std::string(buffer, static_cast<size_t>(length))));
}

void destroyWindow(Box &b) {
    if (b.inputContext) XDestroyIC(b.inputContext);
    b.inputContext = nullptr;
    if (b.draw) XftDrawDestroy(b.draw);
    b.draw = nullptr;
    if (b.font) XftFontClose(b.display, b.font);
    b.font = nullptr;
    freeColours(b);
    if (b.window) XDestroyWindow(b.display, b.window);
    b.window = 0;
    b.parent = 0;
    b.text.clear();
    b.caret = 0;
    XFlush(b.display);
}

bool createWindow(Box &b, Window parent, const EditBox::ShowInfo &info) {
    const int screen = DefaultScreen(b.display);
    b.window = XCreateSimpleWindow(b.display, parent, 0, 0, 1, 1, 0, BlackPixel(b.display, screen),
                                   WhitePixel(b.display, screen));
    if (!b.window) return false;
    b.parent = parent;
    b.multiline = info.multiple;
    b.password = info.inputType == "password";
    b.alignment = info.textAlignment;
    long events = KeyPressMask | KeyReleaseMask | ExposureMask | ButtonPressMask | FocusChangeMask;
    if (b.inputMethod) {
        b.inputContext = XCreateIC(b.inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                   b.window, XNFocusWindow, b.window, nullptr);
    }
    if (b.inputContext) {
        long filtered = 0;
        XGetICValues(b.inputContext, XNFilterEvents, &filtered, nullptr);
        events |= filtered;
    }
    XSelectInput(b.display, b.window, events);
    b.draw = XftDrawCreate(b.display, b.window, DefaultVisual(b.display, screen), DefaultColormap(b.display, screen));
    return true;
}

void applyFont(Box &b, const EditBox::ShowInfo &info) {
    if (b.font) XftFontClose(b.display, b.font);
    // The request's size moves the base size by (fontSize / 5 + 8) * r - 8 points, r being the ratio of the
    // window's outer height to its view; here the box sits in the view itself, so r is 1.
    const int32_t points = kBasePoints + static_cast<int32_t>(static_cast<double>(info.fontSize / 5 + 8) - 8.0);
    const double pixels = std::clamp(points * kPixelsPerPoint, 1.0, kMaxFontPixels);
    b.font = XftFontOpen(b.display, DefaultScreen(b.display), XFT_FAMILY, XftTypeString, "sans-serif",
                         XFT_PIXEL_SIZE, XftTypeDouble, pixels, XFT_WEIGHT, XftTypeInteger,
                         info.isBold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM, XFT_SLANT, XftTypeInteger,
                         info.isItalic ? XFT_SLANT_ITALIC : XFT_SLANT_ROMAN, nullptr);
}

} // namespace

void EditBox::setTextCallback(TextCallback callback) { box().callback = std::move(callback); }

bool EditBox::isShown() { return box().window != 0; }

void EditBox::show(const ShowInfo &info) {
    Box &b = box();
    const Window parent = mainWindowHandle();
    const char *failure = parent == 0 ? "the main window has no window of the X window system" : openConnection(b);
    if (failure) {
        QZ_LOGD("Can not create editbox: %s", failure);
        return;
    }
    XWindowAttributes parentAttributes{};
    if (XGetWindowAttributes(b.display, parent, &parentAttributes) == 0) {
        QZ_LOGD("Can not create editbox: %s", "the main window cannot be read");
        return;
    }
    if (b.window && b.parent != parent) destroyWindow(b);
    if (!b.window && !createWindow(b, parent, info)) {
        QZ_LOGD("Can not create editbox: %s", "the window cannot be made");
        return;
    }
    b.maxLength = info.maxLength;
    b.width = std::max(info.width, 1);
    b.height = std::max(info.height, 1);
    XMoveResizeWindow(b.display, b.window, info.originX, parentAttributes.height - info.originY - info.height,
                      static_cast<unsigned>(b.width), static_cast<unsigned>(b.height));
    b.text = utf8ToCodePoints(info.defaultValue);
    freeColours(b);
    b.backgroundColour = allocColour(b, info.backgroundColor);
    b.textColour = allocColour(b, info.fontColor);
    b.coloursAllocated = true;
    b.underline = info.isUnderline;
    applyFont(b, info);
    XMapWindow(b.display, b.window);
    XSetInputFocus(b.display, b.window, RevertToParent, CurrentTime);
    if (b.inputContext) XSetICFocus(b.inputContext);
    b.caret = b.text.size();
    redraw(b);
}

void EditBox::hide() {
    Box &b = box();
    if (!b.window) return;
    destroyWindow(b);
}

void EditBox::onMainWindowPress() { complete(); }

void EditBox::processEvents() {
    Box &b = box();
    if (!b.display) return;
    while (XPending(b.display) > 0) {
        XEvent event;
        XNextEvent(b.display, &event);
        if (XFilterEvent(&event, None)) continue;
        if (event.type == MappingNotify) {
            // Keys remapped (another layout, or a tool typing a character the layout lacks): read keys anew.
            XRefreshKeyboardMapping(&event.xmapping);
            continue;
        }
        if (!b.window || event.xany.window != b.window) continue;
        switch (event.type) {
            case Expose:
                if (event.xexpose.count == 0) redraw(b);
                break;
            case KeyPress: onKeyPress(b, event.xkey); break;
            case KeyRelease: {
                const KeySym keysym = XLookupKeysym(&event.xkey, 0);
                if ((keysym == XK_Return || keysym == XK_KP_Enter) && !b.multiline) complete();
                break;
            }
            case ButtonPress:
                XSetInputFocus(b.display, b.window, RevertToParent, CurrentTime);
                break;
            case FocusIn:
                if (b.inputContext) XSetICFocus(b.inputContext);
                break;
            case FocusOut:
                if (b.inputContext) XUnsetICFocus(b.inputContext);
                break;
            default: break;
        }
    }
}

} // namespace qz
