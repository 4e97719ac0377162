#pragma once

#include <string>
#include <vector>

#include "editor-support/dragonbones/core/BaseObject.h"
#include "editor-support/dragonbones/core/DragonBones.h"

namespace dragonBones {

class BoneData;
class SlotData;

// Custom values an author attached to an object or an event.
class UserData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(UserData)

public:
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::string> strings;

    UserData() = default;
    ~UserData() override { _onClear(); }
    void _onClear() override {
        ints.clear();
        floats.clear();
        strings.clear();
    }

    int getInt(unsigned index = 0) const { return index < ints.size() ? ints[index] : 0; }
    float getFloat(unsigned index = 0) const { return index < floats.size() ? floats[index] : 0.0f; }
    std::string getString(unsigned index = 0) const { return index < strings.size() ? strings[index] : std::string(); }
};

// An action of the data: an animation to play (default actions), or a frame or sound event of an animation.
class ActionData : public BaseObject {
    DRAGONBONES_POOLED_CLASS(ActionData)

public:
    ActionType type = ActionType::Play;
    std::string name;
    const BoneData* bone = nullptr;
    const SlotData* slot = nullptr;
    UserData* data = nullptr;

    ActionData() = default;
    ~ActionData() override { _onClear(); }
    void _onClear() override {
        if (data != nullptr) {
            data->returnToPool();
        }
        type = ActionType::Play;
        name.clear();
        bone = nullptr;
        slot = nullptr;
        data = nullptr;
    }
};

}  // namespace dragonBones
