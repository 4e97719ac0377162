// Atlas text from arbitrary bytes: either pages and regions whose coordinates are finite, or nothing and an error.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "editor-support/spine/Atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    spine::Atlas atlas(reinterpret_cast<const char *>(data), static_cast<int>(size), "dir", nullptr);
    if (atlas.getPages().size() == 0 && !atlas.getError().buffer()) abort();
    for (size_t i = 0; i < atlas.getRegions().size(); ++i) {
        spine::AtlasRegion &region = *atlas.getRegions()[i];
        if (!region.page || !std::isfinite(region.u) || !std::isfinite(region.v2)) abort();
    }
    atlas.flipV();
    return 0;
}
