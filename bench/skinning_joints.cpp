// What the joint updates of skinned models cost the main thread per frame: 100 models of 64 joints each (a spine
// of 8 joints, each carrying a limb of 7) brought up to date by their per-frame transform update, which walks
// every joint's chain to the skinning root and moves the bounds. Side by side in one run: a frame in which no
// joint moved (every chain reuses last frame's matrices) against one in which every joint moved (every chain is
// recomputed from its first unchanged link), in interleaved pairs. Marking the joints moved is done outside the
// timed region. The medians and the median of the per-pair ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "3d/models/SkinningModel.h"
#include "Interleaved.h"
#include "assets/Mesh.h"
#include "assets/Skeleton.h"
#include "renderer/core/BuiltinUniforms.h"
#include "renderer/gfx-empty/EmptyDevice.h"
#include "scene/Node.h"
#include "scene/Root.h"

namespace {

using namespace qz;

constexpr int kModels = 100;
constexpr int kSpine = 8;
constexpr int kLimb = 7;
constexpr int kJoints = kSpine * (1 + kLimb);

struct Rig {
    IntrusivePtr<Node> root;
    std::vector<Node *> joints;
    IntrusivePtr<Skeleton> skeleton;
};

Rig makeRig() {
    Rig rig;
    rig.root = new Node("rig");
    rig.skeleton = new Skeleton();
    std::vector<std::string> paths;
    Node *spine = rig.root.get();
    std::string spinePath;
    for (int s = 0; s < kSpine; ++s) {
        auto *joint = new Node("s" + std::to_string(s));
        joint->setPosition(Vec3(0.0F, 0.1F, 0.0F));
        spine->addChild(joint);
        spinePath += (s == 0 ? "" : "/") + joint->getName();
        paths.push_back(spinePath);
        rig.joints.push_back(joint);
        Node *limb = joint;
        std::string limbPath = spinePath;
        for (int l = 0; l < kLimb; ++l) {
            auto *bone = new Node("l" + std::to_string(l));
            bone->setPosition(Vec3(0.1F, 0.0F, 0.0F));
            limb->addChild(bone);
            limbPath += "/" + bone->getName();
            paths.push_back(limbPath);
            rig.joints.push_back(bone);
            limb = bone;
        }
        spine = joint;
    }
    rig.skeleton->setJoints(paths);
    rig.skeleton->setBindposes(std::vector<Mat4>(paths.size()));
    return rig;
}

// One vertex per joint, weighted wholly to it, so that every joint has a bound.
IntrusivePtr<Mesh> makeMesh() {
    std::vector<float> floats;
    for (int v = 0; v < kJoints; ++v) {
        const float vertex[11] = {0.0F, 0.0F, 0.0F, static_cast<float>(v), 0.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F};
        floats.insert(floats.end(), vertex, vertex + 11);
    }
    const auto bytes = static_cast<uint32_t>(floats.size() * sizeof(float));
    Mesh::IStruct structure;
    Mesh::IVertexBundle bundle;
    bundle.view = {0, bytes, static_cast<uint32_t>(kJoints), 44};
    bundle.attributes = {{"a_position", gfx::Format::RGB32F}, {"a_joints", gfx::Format::RGBA32F},
                         {"a_weights", gfx::Format::RGBA32F}};
    structure.vertexBundles.push_back(bundle);
    Mesh::ISubMesh primitive;
    primitive.vertexBundelIndices = {0};
    primitive.primitiveMode = gfx::PrimitiveMode::TRIANGLE_LIST;
    structure.primitives.push_back(primitive);
    IntrusivePtr<Mesh> mesh(new Mesh());
    mesh->reset(Mesh::ICreateInfo{structure, Uint8Array(IntrusivePtr<ArrayBuffer>(new ArrayBuffer(
                                                 reinterpret_cast<const uint8_t *>(floats.data()), bytes)))});
    return mesh;
}

struct Setup {
    gfx::EmptyDevice *device{nullptr};
    std::unique_ptr<Root> root;
    IntrusivePtr<Mesh> mesh;
    std::vector<Rig> rigs;
    std::vector<IntrusivePtr<SkinningModel>> models;
    uint32_t stamp{0};

    Setup() {
        device = new gfx::EmptyDevice();
        device->initialize(gfx::DeviceInfo{});
        root = std::make_unique<Root>(device);
        pipeline::SkinningJointCapacity::jointUniformCapacity = 256;
        pipeline::UBOSkinning::initLayout(256);
        mesh = makeMesh();
        for (int i = 0; i < kModels; ++i) {
            rigs.push_back(makeRig());
            models.emplace_back(new SkinningModel());
            models.back()->bindSkeleton(rigs.back().skeleton.get(), rigs.back().root.get(), mesh.get());
            models.back()->createBoundingShape(Vec3(-1, -1, -1), Vec3(1, 1, 1));
        }
        frame(false); // every chain computed once
        frame(false);
    }
    void markEveryJointMoved() {
        for (Rig &rig : rigs) {
            for (Node *joint : rig.joints) joint->setChangedFlags(1);
        }
    }
    void frame(bool moved) {
        Node::resetHasChangedFlags();
        if (moved) markEveryJointMoved();
        ++stamp;
        for (const auto &model : models) model->updateTransform(stamp);
    }
};

Setup &setup() {
    static Setup *instance = new Setup();
    return *instance;
}

// Nothing moved against every joint moved, in interleaved pairs (Interleaved.h): a sample is one frame's
// transform updates by the wall clock, the marking of the joints before it untimed.
void BM_JointUpdatesNothingVsEveryJointMoved(benchmark::State &state) {
    Setup &s = setup();
    const auto frame = [&s](bool moved) {
        Node::resetHasChangedFlags();
        if (moved) s.markEveryJointMoved();
        ++s.stamp;
        return bench::timed([&s] {
            for (const auto &model : s.models) model->updateTransform(s.stamp);
        });
    };
    bench::interleave(
        state, "nothing moved", [&] { return frame(false); }, "every joint moved", [&] { return frame(true); }, 1e6);
    state.counters["joints"] = static_cast<double>(kModels * kJoints);
}

BENCHMARK(BM_JointUpdatesNothingVsEveryJointMoved)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return bench::runInterleaved(argc, argv, "us per frame of 100 models of 64 joints");
}
