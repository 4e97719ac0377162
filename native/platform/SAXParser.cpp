#include "platform/SAXParser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <tinyxml2.h>
#include <vector>

#include "base/Log.h"
#include "platform/FileUtils.h"

namespace qz {

namespace {

using tinyxml2::XMLUtil;

// tinyxml2 compares every attribute it reads with all earlier ones of its element, so an element of n attributes
// costs n * n / 2 string comparisons (50,000 attributes took seconds). The parser therefore reads the tags'
// attributes itself, in one pass that checks duplicates by hash, and gives tinyxml2 the document with each tag cut
// to its name. The pass splits the document exactly as tinyxml2 does: declarations, comments, CDATA sections and
// other "<!" nodes are copied untouched, as is text; the line breaks of a cut tag stay in place, so the library's
// line numbers still hold.
class AttributeLifter {
public:
    // False, with the library's name of the fault and its line, for a tag the library would refuse too.
    bool lift(const char *xml, size_t length) {
        // The library reads up to the first zero byte.
        _end = xml + strnlen(xml, length);
        _text.reserve(static_cast<size_t>(_end - xml) + 1);
        const char *p = xml;
        while (p < _end) {
            const char *open = static_cast<const char *>(memchr(p, '<', static_cast<size_t>(_end - p)));
            if (!open) {
                copyText(p, _end);
                break;
            }
            copyText(p, open);
            p = open;
            if (startsWith(p, "<?")) {
                p = copyThrough(p, "?>");
            } else if (startsWith(p, "<!--")) {
                p = copyThrough(p, "-->");
            } else if (startsWith(p, "<![CDATA[")) {
                p = copyThrough(p, "]]>");
            } else if (startsWith(p, "<!")) {
                p = copyThrough(p, ">");
            } else {
                p = liftTag(p);
                if (!p) return false;
            }
        }
        return true;
    }

    const std::string &text() const { return _text; }
    const char *errorName() const { return _errorName; }
    int errorLine() const { return _errorLine; }

    // The attributes of the index-th element in document order, as the delegator takes them (name, value, ...,
    // null), or null when that element was not seen with that name.
    const char **attributesOf(size_t index, const char *elementName) {
        if (index >= _elements.size() || _elements[index].name != elementName) return nullptr;
        const Element &element = _elements[index];
        _list.clear();
        for (uint32_t i = element.first; i < element.last; ++i) {
            _list.push_back(_strings.data() + _offsets[2 * i]);
            _list.push_back(_strings.data() + _offsets[2 * i + 1]);
        }
        _list.push_back(nullptr);
        return _list.data();
    }

private:
    struct Element {
        std::string_view name; // in the caller's document, which outlives the walk
        uint32_t first;
        uint32_t last;
    };

    bool startsWith(const char *p, std::string_view prefix) const {
        return static_cast<size_t>(_end - p) >= prefix.size() && std::string_view(p, prefix.size()) == prefix;
    }
    static bool isSpace(char c) { return XMLUtil::IsWhiteSpace(c); }

    void copy(const char *from, const char *to) { _text.append(from, static_cast<size_t>(to - from)); }
    void copyText(const char *from, const char *to) {
        _line += static_cast<int>(std::count(from, to, '\n'));
        copy(from, to);
    }
    // Copies up to and including `close`, or the rest when it never comes (the library then reports it).
    const char *copyThrough(const char *p, std::string_view close) {
        const char *found = std::search(p, _end, close.begin(), close.end());
        const char *stop = found == _end ? _end : found + close.size();
        copyText(p, stop);
        return stop;
    }
    // The line breaks of a cut part of a tag, so that the library's line numbers after it stay right.
    void keepLineBreaks(const char *from, const char *to) {
        const auto breaks = std::count(from, to, '\n');
        _text.append(static_cast<size_t>(breaks), '\n');
        _line += static_cast<int>(breaks);
    }
    const char *fail(tinyxml2::XMLError error, int line) {
        _errorName = tinyxml2::XMLDocument::ErrorIDToName(error);
        _errorLine = line;
        return nullptr;
    }
    const char *skipSpace(const char *p) {
        const char *q = p;
        while (q < _end && isSpace(*q)) ++q;
        keepLineBreaks(p, q);
        return q;
    }
    const char *name(const char *p) const {
        if (p >= _end || !XMLUtil::IsNameStartChar(static_cast<unsigned char>(*p))) return p;
        ++p;
        while (p < _end && XMLUtil::IsNameChar(static_cast<unsigned char>(*p))) ++p;
        return p;
    }

    // One tag from its "<": its name and attributes are taken, and "<name" (or "</name") with the tag's line
    // breaks and its ">" or "/>" is written for the library. An end tag is an element to the library when it ends
    // in "/>", so its attributes are kept for it then, as a start tag's are.
    const char *liftTag(const char *p) {
        _text.push_back('<');
        p = skipSpace(p + 1);
        const bool closing = p < _end && *p == '/';
        if (closing) {
            _text.push_back('/');
            ++p;
        }
        const char *nameEnd = name(p);
        if (nameEnd == p) {
            // Not a tag to the library either: it refuses the rest itself.
            copy(p, _end);
            return _end;
        }
        const std::string_view tagName(p, static_cast<size_t>(nameEnd - p));
        _text.append(tagName);
        const int tagLine = _line;
        const auto first = static_cast<uint32_t>(_offsets.size() / 2);
        _names.clear();
        p = nameEnd;
        while (true) {
            p = skipSpace(p);
            if (p >= _end) return failInTag(tinyxml2::XML_ERROR_PARSING_ELEMENT, tagLine);
            if (*p == '>' || (*p == '/' && p + 1 < _end && p[1] == '>')) {
                const int repeated = duplicateLine();
                if (repeated != 0) return fail(tinyxml2::XML_ERROR_PARSING_ATTRIBUTE, repeated);
                const bool sealed = *p == '/';
                _text.append(sealed ? "/>" : ">");
                if (!closing || sealed) {
                    _elements.push_back({tagName, first, static_cast<uint32_t>(_offsets.size() / 2)});
                } else {
                    _offsets.resize(2 * static_cast<size_t>(first)); // an end tag's attributes reach nobody
                }
                return p + (sealed ? 2 : 1);
            }
            if (!XMLUtil::IsNameStartChar(static_cast<unsigned char>(*p))) {
                return failInTag(tinyxml2::XML_ERROR_PARSING_ELEMENT, tagLine);
            }
            p = attribute(p);
            if (!p) return nullptr;
        }
    }

    // name, optional blanks, "=", optional blanks, a quoted value; the value's entities are decoded and its line
    // ends normalised as the library does for attribute values.
    const char *attribute(const char *p) {
        const int line = _line;
        const char *nameEnd = name(p);
        const std::string_view attributeName(p, static_cast<size_t>(nameEnd - p));
        p = skipSpace(nameEnd);
        if (p >= _end || *p != '=') return failInTag(tinyxml2::XML_ERROR_PARSING_ATTRIBUTE, line);
        p = skipSpace(p + 1);
        if (p >= _end || (*p != '"' && *p != '\'')) return failInTag(tinyxml2::XML_ERROR_PARSING_ATTRIBUTE, line);
        const char *valueStart = p + 1;
        const auto *valueEnd =
            static_cast<const char *>(memchr(valueStart, *p, static_cast<size_t>(_end - valueStart)));
        if (!valueEnd) return failInTag(tinyxml2::XML_ERROR_PARSING_ATTRIBUTE, line);
        keepLineBreaks(valueStart, valueEnd);
        _names.push_back({std::hash<std::string_view>{}(attributeName), attributeName, line, _names.size()});
        _offsets.push_back(_strings.size());
        _strings.append(attributeName);
        _strings.push_back('\0');
        _offsets.push_back(_strings.size());
        _raw.assign(valueStart, static_cast<size_t>(valueEnd - valueStart));
        decodeValue(_raw);
        _strings.push_back('\0');
        return valueEnd + 1;
    }

    // The line of the tag's first attribute that repeats an earlier one's name (where the library stops), or 0.
    // Sorted, so that an element of many attributes costs n log n and not n * n comparisons.
    int duplicateLine() {
        if (_names.size() < 2) return 0;
        std::sort(_names.begin(), _names.end(), [](const Name &a, const Name &b) {
            if (a.hash != b.hash) return a.hash < b.hash;
            if (a.text != b.text) return a.text < b.text;
            return a.order < b.order;
        });
        size_t repeat = SIZE_MAX;
        int line = 0;
        for (size_t i = 1; i < _names.size(); ++i) {
            const Name &earlier = _names[i - 1];
            const Name &name = _names[i];
            if (earlier.hash == name.hash && earlier.text == name.text && name.order < repeat) {
                repeat = name.order;
                line = name.line;
            }
        }
        return line;
    }
    // A fault inside a tag; a repeated name before it is the library's fault to report.
    const char *failInTag(tinyxml2::XMLError error, int line) {
        const int repeated = duplicateLine();
        return repeated != 0 ? fail(tinyxml2::XML_ERROR_PARSING_ATTRIBUTE, repeated) : fail(error, line);
    }

    // Appends the value as the library reads it: CR LF, LF CR and a lone CR become LF; character references and
    // the five predefined entities are replaced; any other "&" stays as it is.
    void decodeValue(const std::string &raw) {
        static constexpr struct {
            std::string_view pattern;
            char value;
        } kEntities[] = {{"quot", '"'}, {"amp", '&'}, {"apos", '\''}, {"lt", '<'}, {"gt", '>'}};
        const char *p = raw.c_str(); // ends in a zero byte, as the library's own copy of the value does
        while (*p) {
            if (*p == '\r' || *p == '\n') {
                const char other = *p == '\r' ? '\n' : '\r';
                p += p[1] == other ? 2 : 1;
                _strings.push_back('\n');
            } else if (*p == '&' && p[1] == '#') {
                char buffer[10] = {};
                int length = 0;
                const char *after = XMLUtil::GetCharacterRef(p, buffer, &length);
                if (after) {
                    _strings.append(buffer, static_cast<size_t>(length));
                    p = after;
                } else {
                    _strings.push_back(*p++);
                }
            } else if (*p == '&') {
                bool replaced = false;
                for (const auto &entity : kEntities) {
                    const size_t n = entity.pattern.size();
                    if (strncmp(p + 1, entity.pattern.data(), n) == 0 && p[n + 1] == ';') {
                        _strings.push_back(entity.value);
                        p += n + 2;
                        replaced = true;
                        break;
                    }
                }
                if (!replaced) _strings.push_back(*p++);
            } else {
                _strings.push_back(*p++);
            }
        }
    }

    const char *_end{nullptr};
    std::string _text;
    int _line{1};
    const char *_errorName{nullptr};
    int _errorLine{0};
    std::vector<Element> _elements;
    std::string _strings;         // every attribute's name and value, each ended by a zero byte
    std::vector<size_t> _offsets; // name and value offsets into _strings, two per attribute
    struct Name {
        size_t hash;
        std::string_view text;
        int line;
        size_t order; // in the tag
    };
    std::vector<Name> _names; // the attribute names of the tag being read
    std::string _raw;
    std::vector<const char *> _list;
};

// The walk that turns a parsed document into delegator events; it never stops early.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    XmlSaxHander(SAXParser *parser, AttributeLifter *attributes) : _parser(parser), _attributes(attributes) {}

    bool VisitEnter(const tinyxml2::XMLElement &element, const tinyxml2::XMLAttribute * /*firstAttribute*/) override {
        static const char *none[] = {nullptr};
        const char **attributes = _attributes->attributesOf(_elementIndex++, element.Value());
        if (!attributes) {
            QZ_LOGE("SAXParser: the attributes of element '%s' were not found", element.Value());
            attributes = none;
        }
        _parser->getDelegator()->startElement(_parser, element.Value(), attributes);
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement &element) override {
        _parser->getDelegator()->endElement(_parser, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLText &text) override {
        const char *value = text.Value();
        _parser->getDelegator()->textHandler(_parser, value, static_cast<int32_t>(strlen(value)));
        return true;
    }

private:
    SAXParser *_parser;
    AttributeLifter *_attributes;
    size_t _elementIndex{0};
};

} // namespace

bool SAXParser::init(const char * /*encoding*/) { return true; }

bool SAXParser::parse(const std::string &filename) {
    FileUtils *files = FileUtils::getInstance();
    if (!files) return false;
    Data data = files->getDataFromFile(filename);
    if (data.isNull()) return false;
    return parse(reinterpret_cast<const char *>(data.getBytes()), data.getSize());
}

bool SAXParser::parse(const char *xmlData, size_t dataLength) {
    if (!xmlData || dataLength == 0 || !_delegator) return false;
    AttributeLifter attributes;
    if (!attributes.lift(xmlData, dataLength)) {
        QZ_LOGE("SAXParser: malformed XML (%s at line %d)", attributes.errorName(), attributes.errorLine());
        return false;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const std::string &text = attributes.text();
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        QZ_LOGE("SAXParser: malformed XML (%s at line %d)", document.ErrorName(), document.ErrorLineNum());
        return false;
    }
    XmlSaxHander handler(this, &attributes);
    document.Accept(&handler);
    return true;
}

} // namespace qz
