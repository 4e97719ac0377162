#pragma once

// The layout graph's binary archive: little-endian doubles for numbers, texts as a length and their bytes, no
// header. The reader checks what it is given: a count, length or parent the data cannot hold, a number outside the
// integers, a vertex of unknown kind or an id that names nothing ends the load with a LayoutGraphError, and the
// graph is left as far as it was read.

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string_view>

#include "renderer/pipeline/custom/LayoutGraphTypes.h"

namespace qz::render {

// Why a load stopped. A vertex of unknown kind gives exactly "load graph failed".
class LayoutGraphError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InputArchive {
public:
    virtual ~InputArchive() = default;
    virtual bool readBool() = 0;
    virtual double readNumber() = 0;
    // A view of the text read, valid until the next read.
    virtual std::string_view readString() = 0;
    virtual PmrResource *getMemoryResource() const = 0;
    // Bytes not read yet.
    virtual uint64_t bytesLeft() const = 0;
};

// Reads from a stream it does not own, from its current position to its end; texts land in one scratch buffer.
class BinaryInputArchive final : public InputArchive {
public:
    BinaryInputArchive(std::istream &in, PmrResource *scratch);
    bool readBool() override;
    double readNumber() override;
    std::string_view readString() override;
    PmrResource *getMemoryResource() const override { return _text.get_allocator().resource(); }
    uint64_t bytesLeft() const override { return _left; }

private:
    void readBytes(char *out, uint64_t n);

    std::istream &_in;
    uint64_t _left{0};
    PmrString _text;
};

// Reads one whole layout graph into an empty graph. Raises LayoutGraphError.
void loadLayoutGraph(InputArchive &ar, LayoutGraphData &g);

// Adds one vertex during loading under the parent (kNullId for a root) and enters its path; returns its id.
uint32_t addVertex(std::string_view name, UpdateFrequency rate, PipelineLayoutData &&layout, RenderStageData &&stage,
                   LayoutGraphData &g, uint32_t parent);
uint32_t addVertex(std::string_view name, UpdateFrequency rate, PipelineLayoutData &&layout, RenderPhaseData &&phase,
                   LayoutGraphData &g, uint32_t parent);

} // namespace qz::render
