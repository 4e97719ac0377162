#pragma once

// The JSON parse the skeletal readers share: RapidJSON's descent recurses once per nesting level, so a hostile file
// of a few hundred thousand brackets would exhaust the stack. Parsing goes through a handler that refuses nesting
// deeper than the limit; skeleton and atlas data never nest more than a dozen levels.

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>

namespace skeletaljson {

// The deepest nesting of arrays and objects a skeletal reader accepts.
constexpr std::uint32_t MAX_NESTING_DEPTH = 512;

// What a depth-limited parse gives: RapidJSON's result, and whether it stopped at the depth limit.
struct ParseOutcome {
    rapidjson::ParseResult result;
    bool tooDeep = false;

    bool ok() const { return !result.IsError(); }
};

namespace detail {

// Hands every parse event to the document and counts the nesting on the way.
class DepthLimitedHandler {
public:
    explicit DepthLimitedHandler(rapidjson::Document &document) : _document(document) {}
    bool Null() { return _document.Null(); }
    bool Bool(bool b) { return _document.Bool(b); }
    bool Int(int i) { return _document.Int(i); }
    bool Uint(unsigned u) { return _document.Uint(u); }
    bool Int64(int64_t i) { return _document.Int64(i); }
    bool Uint64(uint64_t u) { return _document.Uint64(u); }
    bool Double(double d) { return _document.Double(d); }
    bool RawNumber(const char *str, rapidjson::SizeType length, bool copy) {
        return _document.RawNumber(str, length, copy);
    }
    bool String(const char *str, rapidjson::SizeType length, bool copy) { return _document.String(str, length, copy); }
    bool Key(const char *str, rapidjson::SizeType length, bool copy) { return _document.Key(str, length, copy); }
    bool StartObject() { return enter() && _document.StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        --_depth;
        return _document.EndObject(count);
    }
    bool StartArray() { return enter() && _document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        --_depth;
        return _document.EndArray(count);
    }
    bool tooDeep() const { return _tooDeep; }

private:
    bool enter() {
        if (++_depth <= MAX_NESTING_DEPTH) return true;
        _tooDeep = true;
        return false;
    }

    rapidjson::Document &_document;
    std::uint32_t _depth{0};
    bool _tooDeep{false};
};

} // namespace detail

// Parses length bytes of text into the document as its own Parse(text, length) does, with the default flags,
// stopping at the depth limit (the document is then left empty).
inline ParseOutcome parse(rapidjson::Document &document, const char *text, std::size_t length) {
    ParseOutcome outcome;
    rapidjson::MemoryStream memory(text, length);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    auto generate = [&](rapidjson::Document &target) {
        rapidjson::Reader reader;
        detail::DepthLimitedHandler handler(target);
        outcome.result = reader.Parse<rapidjson::kParseDefaultFlags>(stream, handler);
        outcome.tooDeep = handler.tooDeep();
        return outcome.ok();
    };
    document.Populate(generate);
    return outcome;
}

} // namespace skeletaljson
