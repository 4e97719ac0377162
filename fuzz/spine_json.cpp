// Skeleton JSON from arbitrary bytes: either data, which is then posed, or nothing and an error line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SpineFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    spinefuzz::AnyRegionLoader loader;
    spine::SkeletonJson reader(&loader);
    spine::SkeletonData *skeletonData = reader.readSkeletonData(text.c_str());
    if (!skeletonData) {
        if (!reader.getError().buffer()) abort();
        return 0;
    }
    spinefuzz::workout(*skeletonData);
    delete skeletonData;
    return 0;
}
