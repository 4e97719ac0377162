#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/Asset.h"
#include "math/Mat4.h"

namespace qz {

// The skeleton of skinned meshes: joint paths and one bind pose per joint. Its hash keys the meshes' bone-space
// bounds. Main thread only.
class Skeleton final : public Asset {
public:
    Skeleton() = default;
    ~Skeleton() override = default;

    bool validate() const override { return !_joints.empty() && !_bindposes.empty(); }

    const std::vector<std::string> &getJoints() const { return _joints; }
    void setJoints(const std::vector<std::string> &joints) { _joints = joints; }
    const std::vector<Mat4> &getBindposes() const { return _bindposes; }
    // The hash and the inverse cache are kept as they are.
    void setBindposes(const std::vector<Mat4> &bindposes) { _bindposes = bindposes; }

    // The inverses of the bind poses, computed on first use and kept.
    const std::vector<Mat4> &getInverseBindposes();
    // Folded from the bind poses written as text with two decimals; computed when 0.
    uint32_t getHash();
    void setHash(uint32_t hash) { _hash = hash; }

    std::vector<std::string> _joints;

private:
    std::vector<Mat4> _bindposes;
    std::optional<std::vector<Mat4>> _invBindposes;
    uint32_t _hash{0};
};

} // namespace qz
