#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "editor-support/dragonbones/core/BaseObject.h"

namespace dragonBones {

class ArmatureData;
class UserData;

// One parsed DragonBones file: its armatures and the arrays their meshes and timelines point into.
class DragonBonesData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(DragonBonesData)

public:
    bool autoSearch = false;
    unsigned frameRate = 0;
    std::string version;
    std::string name;
    std::vector<unsigned> frameIndices;
    std::vector<float> cachedFrames;
    std::vector<std::string> armatureNames;
    std::map<std::string, ArmatureData*> armatures;
    std::vector<int16_t> intArray;
    std::vector<float> floatArray;
    std::vector<int16_t> frameIntArray;
    std::vector<float> frameFloatArray;
    std::vector<int16_t> frameArray;
    std::vector<uint16_t> timelineArray;
    UserData* userData = nullptr;

    DragonBonesData() = default;
    ~DragonBonesData() override { _onClear(); }
    void _onClear() override;

    // Adds the armature data unless one of its name is there already.
    void addArmature(ArmatureData* value);
    ArmatureData* getArmature(const std::string& armatureName) const;

    std::vector<unsigned>* getFrameIndices() { return &frameIndices; }
    const std::vector<std::string>& getArmatureNames() const { return armatureNames; }
};

}  // namespace dragonBones
