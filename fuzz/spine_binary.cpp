// Skeleton binaries from arbitrary bytes: either data, which is then posed, or nothing and an error line.
#include <cstdint>
#include <cstdlib>

#include "SpineFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    spinefuzz::AnyRegionLoader loader;
    spine::SkeletonBinary reader(&loader);
    spine::SkeletonData *skeletonData = reader.readSkeletonData(data, static_cast<int>(size));
    if (!skeletonData) {
        if (!reader.getError().buffer()) abort();
        return 0;
    }
    spinefuzz::workout(*skeletonData);
    delete skeletonData;
    return 0;
}
