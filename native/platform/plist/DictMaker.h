#pragma once

#include <cstdint>
#include <stack>
#include <string>

#include "base/Value.h"
#include "platform/SAXParser.h"

namespace qz {

// Builds a ValueMap or a ValueVector from the events of a property-list document. Element names compare exactly
// and attributes are ignored; "date" and "data" elements are skipped.
class DictMaker : public SAXDelegator {
public:
    enum class ResultKind : int32_t { Dictionary = 1, Array = 2 };
    enum class ElementKind : int32_t { None = 0, Key = 1, Dictionary = 2, Integer = 3, Real = 4, String = 5, Array = 6 };

    // Both return an empty result, with an error line, for malformed XML and for a root of the other kind.
    ValueMap dictionaryWithContentsOfFile(const std::string &fullPath);
    ValueMap dictionaryWithDataOfFile(const char *filedata, int32_t filesize);
    ValueVector arrayWithContentsOfFile(const std::string &fullPath);
    ValueVector arrayWithDataOfFile(const char *filedata, int32_t filesize);

    void startElement(void *parser, const char *name, const char **attributes) override;
    void endElement(void *parser, const char *name) override;
    void textHandler(void *parser, const char *text, int32_t length) override;

    // True once an event asked to store into a container that the document never opened (a root of the other
    // kind, or a value outside every container).
    bool strayContent() const { return _strayContent; }

private:
    void reset(ResultKind kind);
    bool finish(bool parsed);
    // Reads the file, or `filesize` bytes of data (none when not positive), into the root of the kind.
    void parseFile(ResultKind kind, const std::string &fullPath);
    void parseData(ResultKind kind, const char *filedata, int32_t filesize);
    void store(ElementKind parent, Value &&value);
    template <typename Container>
    Container *openContainer(ResultKind kind, Container &root);

    ResultKind _resultKind{ResultKind::Dictionary};
    ValueMap _rootDict;
    ValueVector _rootArray;
    std::string _curKey;
    std::string _curValue;
    ElementKind _state{ElementKind::None};
    ValueMap *_curDict{nullptr};
    ValueVector *_curArray{nullptr};
    std::stack<ValueMap *> _dictStack;
    std::stack<ValueVector *> _arrayStack;
    std::stack<ElementKind> _stateStack;
    bool _strayContent{false};
};

} // namespace qz
