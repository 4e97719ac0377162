#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qz {

class SAXParser;

// Receives the events of one parse in document order: element start, its text runs and nested elements, end.
class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    // attributes: name, value, name, value ... in document order, ended by a null entry.
    virtual void startElement(void *parser, const char *name, const char **attributes) = 0;
    virtual void endElement(void *parser, const char *name) = 0;
    virtual void textHandler(void *parser, const char *text, int32_t length) = 0;
};

// Event front end over tinyxml2: parses one document (entities processed, whitespace preserved) and walks it,
// turning every element start, element end and text node into a call on the delegator.
class SAXParser {
public:
    SAXParser() = default;

    bool init(const char *encoding);
    void setDelegator(SAXDelegator *delegator) { _delegator = delegator; }
    SAXDelegator *getDelegator() const { return _delegator; }

    // Reads the file through the file utilities (search paths apply); false when it cannot be read or is malformed.
    bool parse(const std::string &filename);
    // False, with an error line and no events delivered, when the XML is malformed.
    bool parse(const char *xmlData, size_t dataLength);

private:
    SAXDelegator *_delegator{nullptr};
};

} // namespace qz
