#include "platform/SAXParser.h"

#include <cstring>
#include <tinyxml2.h>
#include <vector>

#include "base/Log.h"
#include "platform/FileUtils.h"

namespace qz {

namespace {

// The walk that turns a parsed document into delegator events; it never stops early.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser *parser) : _parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement &element, const tinyxml2::XMLAttribute *firstAttribute) override {
        std::vector<const char *> attributes;
        for (const tinyxml2::XMLAttribute *a = firstAttribute; a; a = a->Next()) {
            attributes.push_back(a->Name());
            attributes.push_back(a->Value());
        }
        attributes.push_back(nullptr);
        _parser->getDelegator()->startElement(_parser, element.Value(), attributes.data());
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
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
        QZ_LOGE("SAXParser: malformed XML (%s at line %d)", document.ErrorName(), document.ErrorLineNum());
        return false;
    }
    XmlSaxHander handler(this);
    document.Accept(&handler);
    return true;
}

} // namespace qz
