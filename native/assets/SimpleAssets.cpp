/*
 * Sets a buffer asset's native buffer from a type-erased value.
 */
#include "assets/SimpleAssets.h"

namespace qz {

void BufferAsset::setNativeAsset(const boost::any &value) {
    _nativeAsset = boost::any_cast<IntrusivePtr<ArrayBuffer>>(value);
}

} // namespace qz
