#include <string>
#include <tinyxml2.h>

#include "base/Log.h"
#include "platform/FileUtils.h"
#include "platform/plist/DictMaker.h"

namespace qz {

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

constexpr const char *kDocumentType =
    "!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"";

XMLElement *textElement(XMLDocument *doc, const char *name, const std::string &text) {
    XMLElement *element = doc->NewElement(name);
    element->LinkEndChild(doc->NewText(text.c_str()));
    return element;
}

// The element for one value, or null (with a DEBUG line) for a type a property list cannot hold.
XMLElement *elementForValue(const Value &value, XMLDocument *doc) {
    switch (value.getType()) {
        case Value::Type::STRING: return textElement(doc, "string", value.asString());
        case Value::Type::INTEGER: return textElement(doc, "integer", value.asString());
        // Unsigned and byte values are integers to a property list; their decimal form is written so that a key
        // never loses its value.
        case Value::Type::UNSIGNED:
        case Value::Type::BYTE: return textElement(doc, "integer", std::to_string(value.asUnsignedInt()));
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE: return textElement(doc, "real", value.asString());
        case Value::Type::BOOLEAN: return doc->NewElement(value.asString().c_str());
        case Value::Type::VECTOR: {
            XMLElement *array = doc->NewElement("array");
            for (const Value &item : value.asValueVector()) {
                if (XMLElement *child = elementForValue(item, doc)) array->LinkEndChild(child);
            }
            return array;
        }
        case Value::Type::MAP: {
            XMLElement *dict = doc->NewElement("dict");
            for (const auto &[key, item] : value.asValueMap()) {
                dict->LinkEndChild(textElement(doc, "key", key));
                if (XMLElement *child = elementForValue(item, doc)) dict->LinkEndChild(child);
            }
            return dict;
        }
        case Value::Type::NONE:
        case Value::Type::INT_KEY_MAP: break;
    }
    QZ_LOGD("This type cannot appear in property list");
    return nullptr;
}

// The reader's XML library refuses documents whose elements nest deeper than its limit; counted from the "plist"
// element (1), its deepest accepted element is two short of it.
constexpr int kMaxReadableDepth = TINYXML2_MAX_ELEMENT_DEPTH - 2;

// Whether the elements written for `value` nest at most `room` deep. It stops as soon as the room runs out, so a
// value of any depth is measured within the limit's own recursion.
bool fitsWithin(const Value &value, int room) {
    switch (value.getType()) {
        case Value::Type::VECTOR:
            if (room < 1) return false;
            for (const Value &item : value.asValueVector()) {
                if (!fitsWithin(item, room - 1)) return false;
            }
            return true;
        case Value::Type::MAP:
            if (room < 1) return false;
            if (!value.asValueMap().empty() && room < 2) return false; // the key elements
            for (const auto &entry : value.asValueMap()) {
                if (!fitsWithin(entry.second, room - 1)) return false;
            }
            return true;
        case Value::Type::NONE:
        case Value::Type::INT_KEY_MAP: return true; // written as nothing
        default: return room >= 1;
    }
}

bool writeValueToPlist(const Value &root, const std::string &path) {
    // A file the reader would refuse is not written at all.
    if (!fitsWithin(root, kMaxReadableDepth - 1)) {
        QZ_LOGE("Property list not written to %s: its values nest deeper than a property list can be read back (%d "
                "elements)",
                path.c_str(), kMaxReadableDepth);
        return false;
    }
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    doc.LinkEndChild(doc.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\""));
    doc.LinkEndChild(doc.NewElement(kDocumentType));
    XMLElement *plist = doc.NewElement("plist");
    plist->SetAttribute("version", "1.0");
    doc.LinkEndChild(plist);
    if (XMLElement *content = elementForValue(root, &doc)) plist->LinkEndChild(content);
    return doc.SaveFile(path.c_str(), false) == tinyxml2::XML_SUCCESS;
}

} // namespace

ValueMap FileUtils::getValueMapFromFile(const std::string &filename) {
    const std::string full = fullPathForFilename(filename);
    if (full.empty()) return {};
    DictMaker maker;
    return maker.dictionaryWithContentsOfFile(full);
}

ValueMap FileUtils::getValueMapFromData(const char *filedata, int32_t filesize) {
    DictMaker maker;
    return maker.dictionaryWithDataOfFile(filedata, filesize);
}

ValueVector FileUtils::getValueVectorFromFile(const std::string &filename) {
    const std::string full = fullPathForFilename(filename);
    if (full.empty()) return {};
    DictMaker maker;
    return maker.arrayWithContentsOfFile(full);
}

bool FileUtils::writeToFile(const ValueMap &dict, const std::string &fullPath) { return writeValueMapToFile(dict, fullPath); }

bool FileUtils::writeValueMapToFile(const ValueMap &dict, const std::string &fullPath) {
    return writeValueToPlist(Value(dict), getSuitableFOpen(fullPath));
}

bool FileUtils::writeValueVectorToFile(const ValueVector &vecData, const std::string &fullPath) {
    return writeValueToPlist(Value(vecData), getSuitableFOpen(fullPath));
}

} // namespace qz
