/*
 * Keeps an asset's identity and reference count and derives its native address and dependency
 * record on request.
 */
#include "assets/Asset.h"

namespace qz {

void Asset::destruct() {
    QZObject::destruct();
    _native.clear();
    _nativeUrl.clear();
}

void Asset::initDefault(const std::optional<std::string> &uuid) {
    if (uuid.has_value()) _uuid = *uuid;
    _isDefault = true;
}

void Asset::decAssetRef(bool /*autoRelease*/) {
    // An extra release stops at zero; the unsigned count would otherwise wrap to 4294967295.
    if (_assetRefCount > 0) --_assetRefCount;
}

std::string Asset::getNativeUrl() const {
    if (!_nativeUrl.empty()) return _nativeUrl;
    if (!_native.empty() && _native[0] == '/') return _native.substr(1);
    return {};
}

Asset::NativeDep Asset::getNativeDep() const {
    if (_native.empty()) return {};
    return {_uuid, _native, true};
}

} // namespace qz
