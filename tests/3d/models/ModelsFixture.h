#pragma once

// The deforming models' tests: a root on the recording device behind the stand-in pipeline (whose activation
// fixes the joint uniform capacity from the device's vertex uniform vectors), an unlit material, skeletons of
// chained joint nodes and meshes built byte by byte, skinned or morphed.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/MeshFixtures.h"

#include "3d/models/MorphRendering.h"
#include "assets/EffectAsset.h"
#include "assets/Skeleton.h"
#include "core/QZObject.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/pipeline/PipelineTestSupport.h"
#include "scene/MacroPatch.h"
#include "scene/Material.h"
#include "scene/Node.h"
#include "scene/PassFixtures.h"

namespace qz::test {

// The vertex uniform vectors that give a joint capacity: 38 reserved, three per joint.
constexpr uint32_t vectorsForJoints(uint32_t joints) { return 38 + 3 * joints; }

class ModelsTest : public pipeline::test::RootWithPipeline {
protected:
    // What the device offers: its vertex uniform vectors (the joint capacity) and whether it samples RGBA32F.
    uint32_t jointCapacity = 4;
    bool floatTextures = true;

    void SetUp() override {
        device.chosenCaps.maxVertexUniformVectors = vectorsForJoints(jointCapacity);
        const auto sampled = floatTextures ? gfx::FormatFeatureBit::SAMPLED_TEXTURE : gfx::FormatFeatureBit::NONE;
        device.chosenFormatFeatures = {{gfx::Format::RGBA32F, sampled},
                                       {gfx::Format::RGBA8, gfx::FormatFeatureBit::SAMPLED_TEXTURE}};
        RootWithPipeline::SetUp();
        pipeline->prepare(&device);
        installMorphRendering();
        library.define(programWithBlocks("skinned", {}));
        effect = new EffectAsset();
        effect->setName("models-effect");
    }
    void TearDown() override {
        // A CPU morph instance's destroy hands its textures to the deferred destroy, which the frame loop runs.
        QZObject::deferredDestroy();
        materials.clear();
        EffectAsset::remove(effect.get());
        effect = nullptr;
        pipeline->releaseDeviceObjects();
        RootWithPipeline::TearDown();
    }

    Material *material() {
        std::vector<IPassInfoFull> passes(1);
        passes[0].program = "skinned";
        effect->setTechniques({ITechniqueInfo{std::move(passes), {}}});
        return qz::test::keptMaterial(effect.get(), materials);
    }

    // A chain of `count` joints below a new root: "j0", "j0/j1", ... each one unit along x from its parent.
    struct Rig {
        IntrusivePtr<Node> root;
        std::vector<Node *> joints;
        IntrusivePtr<Skeleton> skeleton;
    };
    static Rig chain(uint32_t count, const std::string &name = "rig") {
        Rig rig;
        rig.root = new Node(name);
        rig.skeleton = new Skeleton();
        rig.skeleton->setName(name);
        std::vector<std::string> paths;
        std::vector<Mat4> bindposes;
        Node *parent = rig.root.get();
        std::string path;
        for (uint32_t i = 0; i < count; ++i) {
            auto *joint = new Node("j" + std::to_string(i));
            joint->setPosition(Vec3(i == 0 ? 0.0F : 1.0F, 0.0F, 0.0F));
            parent->addChild(joint);
            path += (i == 0 ? "" : "/") + joint->getName();
            paths.push_back(path);
            Mat4 inverse;
            inverse.m[12] = -static_cast<float>(i); // the joint sits at x = i in the bind pose
            bindposes.push_back(inverse);
            rig.joints.push_back(joint);
            parent = joint;
        }
        rig.skeleton->setJoints(paths);
        rig.skeleton->setBindposes(bindposes);
        return rig;
    }

    // One vertex per joint, at the joint, weighted wholly to it (joint indices are the skeleton's); joint maps
    // when given.
    static IntrusivePtr<Mesh> skinnedMesh(uint32_t joints,
                                         std::optional<std::vector<std::vector<uint32_t>>> jointMaps = std::nullopt) {
        Bytes bytes;
        for (uint32_t v = 0; v < joints; ++v) {
            append(bytes, std::vector<float>{static_cast<float>(v), 0.0F, 0.0F, static_cast<float>(v), 0.0F, 0.0F,
                                             0.0F, 1.0F, 0.0F, 0.0F, 0.0F});
        }
        Mesh::IStruct structure;
        structure.vertexBundles.push_back(bundle({0, static_cast<uint32_t>(bytes.size()), joints, 44},
                                                 {attribute("a_position", gfx::Format::RGB32F),
                                                  attribute("a_joints", gfx::Format::RGBA32F),
                                                  attribute("a_weights", gfx::Format::RGBA32F)}));
        structure.primitives.push_back(primitive({0}));
        if (jointMaps) {
            structure.jointMaps = jointMaps;
            if (!jointMaps->empty()) structure.primitives[0].jointMapIndex = 0;
        }
        IntrusivePtr<Mesh> mesh(new Mesh());
        mesh->reset(Mesh::ICreateInfo{structure, dataOf(bytes)});
        mesh->initialize();
        return mesh;
    }

    // A mesh of `vertices` vertices whose one primitive has `targets` morph targets over the given attributes:
    // target t moves vertex v by (t + 1, v, attribute index) in every attribute.
    static IntrusivePtr<Mesh> morphedMesh(uint32_t vertices, uint32_t targets,
                                         const std::vector<std::string> &attributes = {"a_position"}) {
        Bytes bytes;
        for (uint32_t v = 0; v < vertices; ++v) append(bytes, std::vector<float>{static_cast<float>(v), 0.0F, 0.0F});
        SubMeshMorph morph;
        morph.attributes = attributes;
        for (uint32_t t = 0; t < targets; ++t) {
            MorphTarget target;
            for (size_t a = 0; a < attributes.size(); ++a) {
                const auto offset = static_cast<uint32_t>(bytes.size());
                for (uint32_t v = 0; v < vertices; ++v) {
                    append(bytes, std::vector<float>{static_cast<float>(t + 1), static_cast<float>(v),
                                                     static_cast<float>(a)});
                }
                target.displacements.push_back({offset, 12 * vertices, 3 * vertices, 12});
            }
            morph.targets.push_back(std::move(target));
        }
        Mesh::IStruct structure;
        structure.vertexBundles.push_back(bundle({0, 12 * vertices, vertices, 12},
                                                 {attribute("a_position", gfx::Format::RGB32F)}));
        structure.primitives.push_back(primitive({0}));
        structure.morph = Morph{};
        structure.morph->subMeshMorphs.emplace_back(std::move(morph));
        IntrusivePtr<Mesh> mesh(new Mesh());
        mesh->reset(Mesh::ICreateInfo{structure, dataOf(bytes)});
        mesh->initialize();
        return mesh;
    }

    static std::vector<float> floatsOf(const std::vector<uint8_t> &bytes) { return valuesOf<float>(bytes); }

    ProgramLib library;
    IntrusivePtr<EffectAsset> effect;
    std::vector<IntrusivePtr<Material>> materials;
};

// The log's lines without their time of day ("hh:mm:ss ").
inline std::string withoutTimes(const std::string &log) {
    std::string out;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        end = end == std::string::npos ? log.size() : end + 1;
        const std::string line = log.substr(at, end - at);
        const bool timed = line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ';
        out += timed ? line.substr(9) : line;
        at = end;
    }
    return out;
}

// Patch names in order.
inline std::vector<std::string> namesOf(const std::vector<scene::IMacroPatch> &patches) {
    std::vector<std::string> names;
    for (const scene::IMacroPatch &patch : patches) names.push_back(patch.name);
    return names;
}

} // namespace qz::test
