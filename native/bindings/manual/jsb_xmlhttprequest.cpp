#include "bindings/manual/jsb_xmlhttprequest.h"

#include <cstdio>
#include <memory>
#include <string>

#include "bindings/kit/jsb_kit.h"
#include "bindings/kit/jsb_kit_tables.h"
#include "network/XMLHttpRequest.h"

namespace jsb::kit {
namespace {

constexpr const char *kUnit = "bindings/manual/jsb_xmlhttprequest.cpp";

using Xhr = XMLHttpRequest;

// ---- the native handlers ------------------------------------------------------------------------------------

// Calls the script object's handler property of that name as it stands at the moment of the event: a callable
// gets no arguments and the object as this-object; anything else is skipped.
void callHandler(se::Object *self, const char *name) {
    se::ScopedHandleScope scope;
    se::Value handler;
    if (!self->readProperty(name, &handler) || !handler.isObject() || !handler.asObject()->isCallable()) return;
    handler.asObject()->invoke(self, se::EmptyValueArray, nullptr); // what the handler throws is the engine's to report
}

// Keeps the script object alive from the start of a load to its end, so that a request under way is never
// collected with its handlers; one root at most, however the starts and ends pair up.
struct LoadRoot {
    se::Object *self;
    bool rooted{false};
    void take() {
        if (rooted) return;
        rooted = true;
        self->addRoot();
    }
    void drop() {
        if (!rooted) return;
        rooted = false;
        self->removeRoot();
    }
};

constexpr std::pair<Xhr::Handler Xhr::*, const char *> kPlainHandlers[] = {
    {&Xhr::onload, "onload"},   {&Xhr::onreadystatechange, "onreadystatechange"}, {&Xhr::onabort, "onabort"},
    {&Xhr::onerror, "onerror"}, {&Xhr::ontimeout, "ontimeout"},
};

// The native object, attached counted, with its seven handlers tied to the script object's properties. Neither
// holds the script object: the handlers die with the native object, which dies with the script object.
bool construct(se::CallState &s, const Row &) {
    se::Object *self = s.thisObject();
    Xhr *xhr = attachNew<Xhr>(s);
    auto root = std::make_shared<LoadRoot>(LoadRoot{self});
    xhr->onloadstart = [root]() {
        root->take();
        callHandler(root->self, "onloadstart");
    };
    xhr->onloadend = [root]() {
        callHandler(root->self, "onloadend");
        root->drop();
    };
    for (const auto &[handler, name] : kPlainHandlers) {
        xhr->*handler = [self, name = name]() { callHandler(self, name); };
    }
    return true;
}

// ---- members with messages of their own ------------------------------------------------------------------------

void reportAt(const Row &r, Half half, const char *reason) {
    se::reportAtSource(unitPathOf(r), r.line, boundName(r, half), reason);
}

// " (<unit>, <line>): wrong number of arguments: <n>, was expecting <expected>" under "[SE_ERROR]".
bool countRefused(const se::CallState &s, const Row &r, const char *expected) {
    char text[96];
    snprintf(text, sizeof(text), "wrong number of arguments: %d, was expecting %s", static_cast<int>(s.argc()), expected);
    se::reportTagged(unitPathOf(r), r.line, text);
    return false;
}

// Converts arguments 0..count-1 by the string rule; the first that fails writes "args[i] <what>" and fails.
bool stringArgs(const se::CallState &s, const Row &r, std::string *out, size_t count, bool stringsOnly,
                const char *what) {
    for (size_t i = 0; i < count; ++i) {
        const se::Value &v = s.args()[i];
        const bool converted = stringsOnly ? v.isString() && Conv<std::string>::from(v, out[i])
                                           : Conv<std::string>::from(v, out[i]);
        if (!converted) {
            char text[64];
            snprintf(text, sizeof(text), "args[%d] %s", static_cast<int>(i), what);
            reportAt(r, Half::Main, text);
            return false;
        }
    }
    return true;
}

// open and setRequestHeader: `call(request, first, second)` with the two texts, once the request and the texts
// are there.
template <typename Call>
bool withTwoTexts(se::CallState &s, const Row &r, bool stringsOnly, const char *what, Call call) {
    if (s.argc() < 2) return countRefused(s, r, ">=2");
    bool ok = true;
    Xhr *xhr = thisOf<Xhr>(s, r, Half::Main, &ok);
    if (!xhr) return ok;
    std::string text[2];
    if (!stringArgs(s, r, text, 2, stringsOnly, what)) return false;
    call(*xhr, text[0], text[1]);
    return true;
}

bool open(se::CallState &s, const Row &r) {
    return withTwoTexts(s, r, true, "isn't a string.",
                        [&s](Xhr &xhr, const std::string &method, const std::string &url) {
                            s.rval().assignBoolean(xhr.open(method, url));
                        });
}

bool setRequestHeader(se::CallState &s, const Row &r) {
    return withTwoTexts(s, r, false, "couldn't be converted to string.",
                        [](Xhr &xhr, const std::string &name, const std::string &value) {
                            xhr.setRequestHeader(name, value);
                        });
}

bool getResponseHeader(se::CallState &s, const Row &r) {
    if (s.argc() == 0) return countRefused(s, r, "> 0");
    bool ok = true;
    Xhr *xhr = thisOf<Xhr>(s, r, Half::Main, &ok);
    if (!xhr) return ok;
    std::string name;
    if (!stringArgs(s, r, &name, 1, false, "couldn't be converted to string.")) return false;
    s.rval().assignString(xhr->getResponseHeader(name));
    return true;
}

bool overrideMimeType(se::CallState &s, const Row &r) {
    bool ok = true;
    Xhr *xhr = thisOf<Xhr>(s, r, Half::Main, &ok);
    if (!xhr) return ok;
    if (s.argc() > 0 && s.args()[0].isString()) xhr->overrideMimeType(s.args()[0].asString());
    return true;
}

// The body: none for a missing, undefined or null argument; the text of a string; a copy of the bytes of a typed
// array or an array buffer. Any other value writes why and sends nothing.
bool send(se::CallState &s, const Row &r) {
    bool ok = true;
    Xhr *xhr = thisOf<Xhr>(s, r, Half::Main, &ok);
    if (!xhr) return ok;
    if (s.argc() > 0 && !s.args()[0].isNullOrUndefined()) {
        const se::Value &body = s.args()[0];
        if (body.isString()) {
            const std::string &text = body.asString();
            xhr->setRequestBody(text.data(), text.size());
        } else if (body.isObject()) {
            se::Object *object = body.asObject();
            uint8_t *bytes = nullptr;
            size_t length = 0;
            if (object->isTypedArray()) {
                if (!object->typedArrayData(&bytes, &length)) {
                    se::reportTagged(unitPathOf(r), r.line, "Failed to get data of TypedArray!");
                    return false;
                }
            } else if (object->isArrayBuffer()) {
                if (!object->arrayBufferData(&bytes, &length)) {
                    se::reportTagged(unitPathOf(r), r.line, "Failed to get data of ArrayBufferObject!");
                    return false;
                }
            } else {
                se::reportTagged(unitPathOf(r), r.line, "args[0] isn't a typed array or an array buffer");
                return false;
            }
            xhr->setRequestBody(reinterpret_cast<const char *>(bytes), length);
        } else {
            const char *kind = body.isNumber() ? "number" : body.isBoolean() ? "boolean" : "UNKNOWN";
            char text[64];
            snprintf(text, sizeof(text), "args[0] type: %s isn't supported!", kind);
            se::reportTagged(unitPathOf(r), r.line, text);
            return false;
        }
    }
    // Refused (nothing fires, nothing is rooted) while a request is in flight and before open.
    xhr->send();
    return true;
}

bool responseXML(se::CallState &s, const Row &) {
    s.rval().assignNull();
    return true;
}

bool withCredentials(se::CallState &, const Row &) { return true; }

bool response(se::CallState &s, const Row &r) {
    bool ok = true;
    Xhr *xhr = thisOf<Xhr>(s, r, Half::Main, &ok);
    if (!xhr) return ok;
    const Xhr::ResponseType type = xhr->getResponseType();
    if (type == Xhr::ResponseType::STRING) {
        s.rval().assignString(xhr->getResponseText());
        return true;
    }
    if (xhr->getReadyState() != Xhr::ReadyState::DONE) {
        s.rval().assignNull();
        return true;
    }
    switch (type) {
        case Xhr::ResponseType::JSON: return Conv<JsonText>::to(xhr->getResponseText(), s.rval());
        case Xhr::ResponseType::ARRAY_BUFFER: return Conv<qz::Data>::to(xhr->getResponseData(), s.rval());
        case Xhr::ResponseType::BLOB: reportAt(r, Half::Main, "Don't support blob response type"); return false;
        default: reportAt(r, Half::Main, "Invalid response type"); return false;
    }
}

struct ResponseTypeName {
    Xhr::ResponseType type;
    const char *name;
};
constexpr ResponseTypeName kResponseTypes[] = {
    {Xhr::ResponseType::STRING, "text"},     {Xhr::ResponseType::ARRAY_BUFFER, "arraybuffer"},
    {Xhr::ResponseType::BLOB, "blob"},       {Xhr::ResponseType::DOCUMENT, "document"},
    {Xhr::ResponseType::JSON, "json"},
};

// Blob and document have no name to read back: undefined.
bool getResponseType(se::CallState &s, const Row &r) {
    bool ok = true;
    Xhr *xhr = thisOf<Xhr>(s, r, Half::Main, &ok);
    if (!xhr) return ok;
    const Xhr::ResponseType type = xhr->getResponseType();
    if (type == Xhr::ResponseType::BLOB || type == Xhr::ResponseType::DOCUMENT) return true;
    for (const ResponseTypeName &t : kResponseTypes) {
        if (t.type == type) s.rval().assignString(t.name);
    }
    return true;
}

bool setResponseType(se::CallState &s, const Row &r) {
    if (s.argc() == 0) return countRefused(s, r, "> 0");
    bool ok = true;
    Xhr *xhr = thisOf<Xhr>(s, r, Half::Setter, &ok);
    if (!xhr) return ok;
    if (!s.args()[0].isString()) {
        reportAt(r, Half::Setter, "args[0] couldn't be converted to string!");
        return false;
    }
    const std::string &name = s.args()[0].asString();
    for (const ResponseTypeName &t : kResponseTypes) {
        if (name == t.name) {
            xhr->setResponseType(t.type);
            return true;
        }
    }
    reportAt(r, Half::Setter, "The response type isn't supported!");
    return false;
}

// ---- the class table ----------------------------------------------------------------------------------------

// Arguments taken only as strings: any other value is refused.
using StringOnly = hand::Say<"string (no other value)">;
/// Makes an unsent request whose on-handlers (onload, onerror and so on) are read from the object when events fire.
constexpr Row kXhrNew = JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Constructor, nullptr, &construct),
                                              "XMLHttpRequest_constructor"),
                                    void, hand::Any);
constexpr Row kXhrRows[] = {
    /// Opens a request of a method and URL, both strings; false, changing nothing, unless the request is unsent.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Method, "open", &open), "XMLHttpRequest_open"), bool, StringOnly, StringOnly),
    /// Aborts a sent request, firing onabort and onloadend, and makes it unsent again; arguments are ignored.
    JSB_NAMED(JSB_METHOD_IGNORING_ARGUMENTS(abort, &Xhr::abort), "XMLHttpRequest_abort"),
    /// Sends the opened request with an optional body: a string, typed array or array buffer; null or none for no body.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Method, "send", &send), "XMLHttpRequest_send"), void,
                hand::Optional<hand::Say<"string, typed array, ArrayBuffer, undefined or null (no body)">>),
    /// Sets a request header of a name and value; a second value for the same name is joined to the first with ",".
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Method, "setRequestHeader", &setRequestHeader), "XMLHttpRequest_setRequestHeader"),
                void, std::string, std::string),
    /// All response headers as one text of "name: value" lines; arguments are ignored.
    JSB_NAMED(JSB_METHOD_IGNORING_ARGUMENTS(getAllResponseHeaders, &Xhr::getAllResponseHeaders),
              "XMLHttpRequest_getAllResponseHeaders"),
    /// The value of the named response header, or an empty string.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Method, "getResponseHeader", &getResponseHeader),
                          "XMLHttpRequest_getResonpseHeader"),
                std::string, std::string),
    /// Reads the response as of the given MIME type instead of the one the server sent; non-strings are ignored.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM(Method, "overrideMimeType", &overrideMimeType), "XMLHttpRequest_overrideMimeType"),
                void, hand::Optional<hand::Say<"string (any other value is ignored)">>),
    /// The overridden MIME type if set, else the response's Content-Type header, else "text".
    JSB_NAMED(JSB_GETTER(__mimeType, &Xhr::getMIMEType), "XMLHttpRequest_getMIMEType"),
    /// The request's state: 0 unsent, 1 opened, 4 done.
    JSB_NAMED(JSB_GETTER(readyState, &Xhr::getReadyState), "XMLHttpRequest_getReadyState"),
    /// The response's HTTP status code, or 0 before a response.
    JSB_NAMED(JSB_GETTER(status, &Xhr::getStatus), "XMLHttpRequest_getStatus"),
    /// The response's HTTP status text, or empty before a response.
    JSB_NAMED(JSB_GETTER(statusText, &Xhr::getStatusText), "XMLHttpRequest_getStatusText"),
    /// The body of a text or JSON response, as text.
    JSB_NAMED(JSB_GETTER(responseText, &Xhr::getResponseText), "XMLHttpRequest_getResponseText"),
    /// Always null: responses are never parsed as documents.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM_ACCESSOR("responseXML", &responseXML, nullptr), "XMLHttpRequest_getResponseXML"),
                hand::Say<"null">),
    /// The response: text, a parsed JSON value or an array buffer by responseType; null until done (but for text).
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM_ACCESSOR("response", &response, nullptr), "XMLHttpRequest_getResponse"),
                hand::Say<"string, the parsed JSON value, ArrayBuffer or null (by responseType)">),
    /// The time-out in milliseconds; 0 sets no timer (reading gives the transfer limit, 10000 for a new request).
    JSB_NAMED(JSB_PROPERTY(timeout, &Xhr::getTimeout, &Xhr::setTimeout), "XMLHttpRequest_getTimeout",
              "XMLHttpRequest_setTimeout"),
    /// How the response is read: "text", "arraybuffer", "json", "blob" or "document"; other names are refused.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM_ACCESSOR("responseType", &getResponseType, &setResponseType),
                          "XMLHttpRequest_getResponseType", "XMLHttpRequest_setResponseType"),
                hand::Say<"\"text\", \"arraybuffer\" or \"json\"; undefined for blob and document">,
                hand::Say<"\"text\", \"arraybuffer\", \"json\", \"blob\" or \"document\" (only a string)">),
    /// Always undefined: credentials are not sent with requests.
    JSB_DECLARE(JSB_NAMED(JSB_CUSTOM_ACCESSOR("withCredentials", &withCredentials, nullptr),
                          "XMLHttpRequest_getWithCredentials"),
                hand::Say<"undefined">),
};

constexpr ClassDef kClasses[] = {
    classOf<Xhr>("XMLHttpRequest", "XMLHttpRequest", &kXhrNew, kXhrRows),
};

constinit Unit g_unit{kUnit, "jsb", "XMLHttpRequest", kClasses};

} // namespace
} // namespace jsb::kit

JSB_UNIT_ENTRY(xmlHttpRequestUnit, register_all_xmlhttprequest)
