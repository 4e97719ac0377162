// The layout-graph archive reader on arbitrary bytes: a load either gives a whole graph or stops with its error,
// and a whole graph answers look-ups of every vertex it holds.
#include <cstdint>
#include <sstream>
#include <string>

#include "renderer/pipeline/custom/LayoutGraphArchive.h"
#include "renderer/pipeline/custom/LayoutGraphUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1u << 20) return 0;
    qz::render::PmrResource *mr = qz::render::defaultResource();
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    qz::render::BinaryInputArchive archive(in, mr);
    qz::render::LayoutGraphData graph;
    try {
        qz::render::loadLayoutGraph(archive, graph);
    } catch (const qz::render::LayoutGraphError &) {
        return 0;
    }
    for (uint32_t v = 0; v < graph.numVertices(); ++v) {
        (void)qz::render::lookupLayoutID(graph.parentOf(v), graph.names[v], graph);
        (void)graph.pathOf(v);
    }
    return 0;
}
