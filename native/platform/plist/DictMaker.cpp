#include "platform/plist/DictMaker.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/Log.h"

namespace qz {

namespace {

// Leading blanks, an optional sign, digits up to the first other character; 0 without digits. Values beyond 32
// bits keep their low 32 bits instead of being undefined.
int32_t parseInteger(const std::string &text) {
    return static_cast<int32_t>(static_cast<uint32_t>(strtoll(text.c_str(), nullptr, 10)));
}

const char *rootName(DictMaker::ResultKind kind) { return kind == DictMaker::ResultKind::Dictionary ? "dict" : "array"; }

} // namespace

void DictMaker::reset(ResultKind kind) {
    _resultKind = kind;
    _rootDict.clear();
    _rootArray.clear();
    _curKey.clear();
    _curValue.clear();
    _state = ElementKind::None;
    _curDict = nullptr;
    _curArray = nullptr;
    _dictStack = {};
    _arrayStack = {};
    _stateStack = {};
    _strayContent = false;
}

bool DictMaker::finish(bool parsed) {
    _curDict = nullptr;
    _curArray = nullptr;
    if (parsed && _strayContent) {
        QZ_LOGE("DictMaker: the property list's content is not inside one root %s", rootName(_resultKind));
    }
    if (!parsed || _strayContent) {
        _rootDict.clear();
        _rootArray.clear();
        return false;
    }
    return true;
}

void DictMaker::parseFile(ResultKind kind, const std::string &fullPath) {
    reset(kind);
    SAXParser parser;
    parser.setDelegator(this);
    finish(parser.parse(fullPath));
}

void DictMaker::parseData(ResultKind kind, const char *filedata, int32_t filesize) {
    reset(kind);
    SAXParser parser;
    parser.setDelegator(this);
    finish(filesize > 0 && parser.parse(filedata, static_cast<size_t>(filesize)));
}

ValueMap DictMaker::dictionaryWithContentsOfFile(const std::string &fullPath) {
    parseFile(ResultKind::Dictionary, fullPath);
    return std::move(_rootDict);
}

ValueMap DictMaker::dictionaryWithDataOfFile(const char *filedata, int32_t filesize) {
    parseData(ResultKind::Dictionary, filedata, filesize);
    return std::move(_rootDict);
}

ValueVector DictMaker::arrayWithContentsOfFile(const std::string &fullPath) {
    parseFile(ResultKind::Array, fullPath);
    return std::move(_rootArray);
}

ValueVector DictMaker::arrayWithDataOfFile(const char *filedata, int32_t filesize) {
    parseData(ResultKind::Array, filedata, filesize);
    return std::move(_rootArray);
}

// The dictionary or array an opening element starts: at the top level the root, when it is of the kind asked for;
// inside another container a new empty one, put at the end of the enclosing array or under the current key of the
// enclosing dictionary. Null, with the content marked stray, where it has nowhere to go.
template <typename Container>
Container *DictMaker::openContainer(ResultKind kind, Container &root) {
    Container *opened = nullptr;
    if (_stateStack.empty()) {
        opened = _resultKind == kind ? &root : nullptr;
    } else {
        Value *slot = nullptr;
        if (_stateStack.top() == ElementKind::Array) {
            if (_curArray) slot = &_curArray->emplace_back();
        } else if (_curDict) {
            slot = &(*_curDict)[_curKey];
        }
        if (slot) {
            *slot = Value(Container());
            if constexpr (std::is_same_v<Container, ValueMap>) {
                opened = &slot->asValueMap();
            } else {
                opened = &slot->asValueVector();
            }
        }
    }
    if (!opened) _strayContent = true;
    return opened;
}

void DictMaker::startElement(void * /*parser*/, const char *name, const char ** /*attributes*/) {
    if (strcmp(name, "dict") == 0) {
        _state = ElementKind::Dictionary;
        _curDict = openContainer(ResultKind::Dictionary, _rootDict);
        _stateStack.push(ElementKind::Dictionary);
        _dictStack.push(_curDict);
    } else if (strcmp(name, "key") == 0) {
        _state = ElementKind::Key;
    } else if (strcmp(name, "integer") == 0) {
        _state = ElementKind::Integer;
    } else if (strcmp(name, "real") == 0) {
        _state = ElementKind::Real;
    } else if (strcmp(name, "string") == 0) {
        _state = ElementKind::String;
    } else if (strcmp(name, "array") == 0) {
        _state = ElementKind::Array;
        _curArray = openContainer(ResultKind::Array, _rootArray);
        _stateStack.push(ElementKind::Array);
        _arrayStack.push(_curArray);
    } else {
        _state = ElementKind::None;
    }
}

void DictMaker::store(ElementKind parent, Value &&value) {
    if (parent == ElementKind::Array) {
        if (_curArray) {
            _curArray->push_back(std::move(value));
            return;
        }
    } else if (_curDict) {
        (*_curDict)[_curKey] = std::move(value);
        return;
    }
    // Nothing to store into: the document's container is not the kind asked for, or the value stands outside.
    _strayContent = true;
}

void DictMaker::endElement(void * /*parser*/, const char *name) {
    const ElementKind parent = _stateStack.empty() ? ElementKind::Dictionary : _stateStack.top();
    if (strcmp(name, "dict") == 0) {
        if (!_stateStack.empty()) _stateStack.pop();
        if (!_dictStack.empty()) _dictStack.pop();
        // A container that was closed may be replaced (and freed) by a later value of its key, so nothing may
        // keep pointing at it: back at the top level only the root remains.
        _curDict = _dictStack.empty() ? (_resultKind == ResultKind::Dictionary ? &_rootDict : nullptr) : _dictStack.top();
    } else if (strcmp(name, "array") == 0) {
        if (!_stateStack.empty()) _stateStack.pop();
        if (!_arrayStack.empty()) _arrayStack.pop();
        _curArray = _arrayStack.empty() ? (_resultKind == ResultKind::Array ? &_rootArray : nullptr) : _arrayStack.top();
    } else if (strcmp(name, "true") == 0) {
        store(parent, Value(true));
    } else if (strcmp(name, "false") == 0) {
        store(parent, Value(false));
    } else if (strcmp(name, "string") == 0 || strcmp(name, "integer") == 0 || strcmp(name, "real") == 0) {
        if (name[0] == 's') {
            store(parent, Value(_curValue));
        } else if (name[0] == 'i') {
            store(parent, Value(parseInteger(_curValue)));
        } else {
            store(parent, Value(strtod(_curValue.c_str(), nullptr)));
        }
        _curValue.clear();
    }
    _state = ElementKind::None;
}

void DictMaker::textHandler(void * /*parser*/, const char *text, int32_t length) {
    if (length < 0) return;
    switch (_state) {
        case ElementKind::Key: _curKey.assign(text, static_cast<size_t>(length)); break;
        case ElementKind::Integer:
        case ElementKind::Real:
        case ElementKind::String: _curValue.append(text, static_cast<size_t>(length)); break;
        default: break;
    }
}

} // namespace qz
