/*
 * Computes the inverse bind poses and the pose hash on first request, then hands out the kept
 * results.
 */
#include "assets/Skeleton.h"

#include <iomanip>
#include <sstream>

#include "renderer/gfx-device/Hash.h"

namespace qz {

const std::vector<Mat4> &Skeleton::getInverseBindposes() {
    if (!_invBindposes) {
        _invBindposes.emplace();
        for (const Mat4 &pose : _bindposes) _invBindposes->push_back(pose.getInversed());
    }
    return *_invBindposes;
}

uint32_t Skeleton::getHash() {
    if (_hash != 0) return _hash;
    std::ostringstream text;
    // With two fixed decimals 0.001 and 0.004 both print as 0.00, so poses that differ only that
    // finely share a hash.
    text << std::fixed << std::setprecision(2);
    for (const Mat4 &pose : _bindposes) {
        for (int i = 0; i < 16; ++i) text << pose.m[i] << (i < 15 ? ' ' : '\n');
    }
    uint32_t h = 666;
    for (const char c : text.str()) {
        h = gfx::hashCombine(h, static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c))));
    }
    _hash = h;
    return _hash;
}

} // namespace qz
