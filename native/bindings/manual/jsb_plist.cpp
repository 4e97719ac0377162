// PlistParser.getInstance and parse: an XML property list becomes script values by way of JSON text.
#include <cstring>
#include <string>

#include "base/Log.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_manual_common.h"
#include "bindings/manual/jsb_nerova_manual.h"
#include "platform/SAXParser.h"

namespace {

const char *const kUnit = "bindings/manual/jsb_nerova_manual";

se::ScriptClass *g_parserClass = nullptr;

// Appends `text` as the body of a JSON string literal. Quotes, backslashes and control characters are escaped,
// so that no key or string can end its literal early and add keys or values of its own; a line break becomes
// a space, as it always has for strings that span lines.
void appendJsonEscaped(std::string *out, const std::string &text) {
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out->append("\\\""); break;
        case '\\': out->append("\\\\"); break;
        case '\n': out->push_back(' '); break;
        case '\r': out->append("\\r"); break;
        case '\t': out->append("\\t"); break;
        case '\b': out->append("\\b"); break;
        case '\f': out->append("\\f"); break;
        default:
            if (c < 0x20) {
                out->append("\\u00");
                out->push_back(kHex[c >> 4]);
                out->push_back(kHex[c & 0xf]);
            } else {
                out->push_back(static_cast<char>(c));
            }
        }
    }
}

// True when `text` is one JSON number literal: the only text an <integer> or <real> may pass into the JSON
// unquoted, so that its content cannot add keys or values of its own.
bool isJsonNumber(const std::string &text) {
    size_t i = 0;
    const size_t n = text.size();
    auto digits = [&] {
        const size_t start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        return i > start;
    };
    if (i < n && text[i] == '-') ++i;
    if (i < n && text[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < n && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n;
}

// Rewrites the element stream of a property list into JSON text.
class JSPlistDelegator final : public qz::SAXDelegator {
public:
    ~JSPlistDelegator() override = default;

    void startElement(void * /*ctx*/, const char *name, const char ** /*atts*/) override {
        _isStoringCharacters = true;
        _currentValue.clear();
        if (!_result.empty()) {
            const char last = _result.back();
            if (last != '{' && last != '[' && last != ':') {
                _result.push_back(',');
            }
        }
        if (std::strcmp(name, "dict") == 0) {
            _result.push_back('{');
        } else if (std::strcmp(name, "array") == 0) {
            _result.push_back('[');
        }
    }

    void endElement(void * /*ctx*/, const char *name) override {
        _isStoringCharacters = false;
        if (std::strcmp(name, "dict") == 0) {
            _result.push_back('}');
        } else if (std::strcmp(name, "array") == 0) {
            _result.push_back(']');
        } else if (std::strcmp(name, "key") == 0) {
            _result.push_back('"');
            appendJsonEscaped(&_result, _currentValue);
            _result.append("\":");
        } else if (std::strcmp(name, "string") == 0) {
            _result.push_back('"');
            appendJsonEscaped(&_result, _currentValue);
            _result.push_back('"');
        } else if (std::strcmp(name, "integer") == 0 || std::strcmp(name, "real") == 0) {
            // Surrounding white space is harmless; anything else that is not a number is kept as a string.
            const size_t first = _currentValue.find_first_not_of(" \t\r\n");
            const size_t last = _currentValue.find_last_not_of(" \t\r\n");
            const std::string number =
                first == std::string::npos ? std::string() : _currentValue.substr(first, last - first + 1);
            if (isJsonNumber(number)) {
                _result.append(number);
            } else {
                _result.push_back('"');
                appendJsonEscaped(&_result, _currentValue);
                _result.push_back('"');
            }
        } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            _result.append(name);
        }
    }

    void textHandler(void * /*ctx*/, const char *text, int32_t length) override {
        if (!_isStoringCharacters || !text || length <= 0) {
            return;
        }
        _currentValue.append(text, strnlen(text, static_cast<size_t>(length)));
    }

    void clearResult() { _result.clear(); }
    std::string &result() { return _result; }
    qz::SAXParser *parser() { return &_parser; }

private:
    qz::SAXParser _parser;
    std::string _result;
    bool _isStoringCharacters{false};
    std::string _currentValue;
};

// Made on first use and kept for the process: it outlives restarts of the script engine.
JSPlistDelegator *delegator() {
    static auto *instance = new JSPlistDelegator();
    return instance;
}

bool js_PlistParser_getInstance(se::CallState &s) {
    jsb::kit::wrap(delegator()->parser(), s.rval(), jsb::kit::Hold::Raw, nullptr, g_parserClass);
    if (s.rval().isObject()) {
        s.rval().asObject()->addRoot();
    }
    return true;
}
SE_BIND_FUNC(js_PlistParser_getInstance);

bool js_PlistParser_parse(se::CallState &s) {
    const auto &args = s.args();
    if (!jsb::argumentsAreOrWrite(s, kUnit, 1,
                                  " (%s, %d): js_PlistParser_parse : wrong number of arguments: %d, was expecting %d")) {
        return false;
    }
    std::string text;
    if (!se::sevalue_to_native(args[0], &text)) {
        SE_PRECONDITION_FAIL(kUnit, "js_PlistParser_parse", "Error processing arguments");
        return false;
    }
    JSPlistDelegator *d = delegator();
    d->clearResult();
    qz::SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(d);
    parser.parse(text.data(), text.size());

    std::string &json = d->result();
    for (char &c : json) {
        if (c == '\n') c = ' ';
    }
    return jsb::kit::Conv<jsb::kit::JsonText>::to(json, s.rval());
}
SE_BIND_FUNC(js_PlistParser_parse);

} // namespace

namespace jsb {

bool registerPlistParser(se::Object *jsbObject) {
    g_parserClass = plistParserClass(jsbObject);
    if (!g_parserClass) {
        return false;
    }
    se::Value ctor;
    if (jsbObject->readProperty("PlistParser", &ctor) && ctor.isObject()) {
        /// Answers the one property-list parser.
        ctor.asObject()->attachFunction("getInstance", _SE(js_PlistParser_getInstance));
    }
    if (se::Object *proto = g_parserClass->prototypeObject()) {
        /// Parses the text of an XML property list and answers it as a plain object, or null when it is no list.
        proto->attachFunction("parse", _SE(js_PlistParser_parse));
    }
    // What they take and give, for the reference of the script API.
    namespace hand = kit::hand;
    g_parserClass->recordMember({.name = "getInstance",
                                 .kind = se::MemberKind::StaticMethod,
                                 .declared = &hand::kSignature<hand::Object<qz::SAXParser>>});
    g_parserClass->recordMember(
        {.name = "parse",
         .kind = se::MemberKind::Method,
         .declared = &hand::kSignature<hand::Say<"the list as a plain object, or null">, std::string>});
    return true;
}

} // namespace jsb
