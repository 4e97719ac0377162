// The cluster light culling on the machine's GL compute shaders: spot lights at known places in front of a
// perspective camera, the build and culling programs run through the frame graph, and the light grid and index
// list read back from GL, against the clusters this test computes itself the way the programs define them
// (16 x 8 screen tiles of the viewport, 24 slices spaced geometrically from the near to the far plane, each light
// tested against the box around its cluster with the cone test). Clusters whose test is too close to call in
// single precision are left out of the comparison. Once more after the camera and a spot moved between two
// cullings.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "assets/BuiltinResMgr.h"
#include "core/QZObject.h"
#include "renderer/core/ProgramLib.h"
#include "renderer/frame-graph/FrameGraph.h"
#include "renderer/gfx-gles3/GLES3TestDevice.h"
#include "renderer/pipeline/BoxSceneParts.h"
#include "renderer/pipeline/PipelineStateManager.h"
#include "renderer/pipeline/PipelineUBO.h"
#include "renderer/pipeline/deferred/ClusterLightCulling.h"
#include "renderer/pipeline/deferred/DeferredPipeline.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/RenderScene.h"
#include "scene/Root.h"

namespace qz::pipeline {
namespace {

using V3 = std::array<double, 3>;
using CL = ClusterLightCulling;

// Column-major, as the engine's matrices are kept.
std::array<double, 4> times(const Mat4 &m, const std::array<double, 4> &v) {
    std::array<double, 4> out{};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) out[row] += static_cast<double>(m.m[col * 4 + row]) * v[col];
    }
    return out;
}
double dot(const V3 &a, const V3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct Box {
    V3 min;
    V3 max;
};

// The box of cluster (x, y, z) in view space, as the build program makes it.
Box clusterBox(const scene::Camera &camera, double width, double height, uint32_t x, uint32_t y, uint32_t z) {
    const double near = camera.getNearClip(), far = camera.getFarClip();
    const double sizeX = std::ceil(width / CL::CLUSTERS_X), sizeY = std::ceil(height / CL::CLUSTERS_Y);
    const auto eye = [&](double sx, double sy) {
        const std::array<double, 4> e = times(camera.getMatProjInv(), {2 * sx / width - 1, 2 * sy / height - 1, 1, 1});
        return V3{e[0] / e[3], e[1] / e[3], e[2] / e[3]};
    };
    const V3 minEye = eye(x * sizeX, y * sizeY), maxEye = eye((x + 1) * sizeX, (y + 1) * sizeY);
    const double sliceNear = -near * std::pow(far / near, z / 24.0);
    const double sliceFar = -near * std::pow(far / near, (z + 1) / 24.0);
    Box box{{1e30, 1e30, 1e30}, {-1e30, -1e30, -1e30}};
    for (const V3 &corner : {minEye, maxEye}) {
        for (double depth : {sliceNear, sliceFar}) {
            for (int c = 0; c < 3; ++c) {
                const double p = corner[c] * depth / corner[2];
                box.min[c] = std::min(box.min[c], p);
                box.max[c] = std::max(box.max[c], p);
            }
        }
    }
    return box;
}

enum class Touch { NO, YES, TOO_CLOSE };

// The culling program's cone test of a spot light against a cluster box, with its margins.
Touch spotTouches(const scene::Camera &camera, const scene::SpotLight &light, const Box &box) {
    const Vec3 &p = light.getPosition();
    const Vec3 &d = light.getDirection();
    const std::array<double, 4> pv = times(camera.getMatView(), {p.x, p.y, p.z, 1});
    const std::array<double, 4> dv = times(camera.getMatView(), {d.x, d.y, d.z, 0});
    const V3 position{pv[0], pv[1], pv[2]};
    V3 direction{dv[0], dv[1], dv[2]};
    const double length = std::sqrt(dot(direction, direction));
    for (double &c : direction) c /= length;
    V3 half{}, centre{}, v{};
    for (int c = 0; c < 3; ++c) {
        half[c] = (box.max[c] - box.min[c]) * 0.5;
        centre[c] = (box.max[c] + box.min[c]) * 0.5;
        v[c] = centre[c] - position[c];
    }
    const double radius = std::sqrt(dot(half, half));
    const double lenSq = dot(v, v), v1 = dot(v, direction);
    const double cosAngle = light.getSpotAngle(), sinAngle = std::sqrt(1 - cosAngle * cosAngle);
    const double closest = cosAngle * std::sqrt(std::max(lenSq - v1 * v1, 0.0)) - v1 * sinAngle;
    // Each test's distance from its threshold, relative to the sizes involved.
    const double scale = std::max({1.0, radius, std::sqrt(lenSq)});
    const double margins[] = {closest - radius, v1 - (radius + light.getRange()), -radius - v1};
    bool missed = false;
    for (double margin : margins) {
        if (std::abs(margin) < 1e-3 * scale) return Touch::TOO_CLOSE;
        missed = missed || margin > 0;
    }
    return missed ? Touch::NO : Touch::YES;
}

class DeferredClusterGLES3Test : public gfx::testing_gles3::GLES3DeviceTest {
protected:
    void SetUp() override {
        GLES3DeviceTest::SetUp();
        if (!device->hasFeature(gfx::Feature::COMPUTE_SHADER)) GTEST_SKIP() << "no compute shaders";
        root = std::make_unique<Root>(device);
        root->initialize();
        builtins.initBuiltinRes();
        pipeline = new DeferredPipeline();
        ASSERT_TRUE(pipeline->initialize({}));
        pipeline->setClusterEnabled(true);
        ASSERT_TRUE(root->setRenderPipeline(pipeline));
        scene = root->createScene({"clusters"});
        window = qz::test::boxWindow(*root, "clusters");
        cameraNode = new Node("camera");
        cameraNode->setPosition(Vec3(0.0F, 0.0F, 5.0F));
        camera = qz::test::perspectiveCamera(device, window, cameraNode.get(), "clusters");
        camera->setNearClip(0.5F);
        camera->setFarClip(40.0F);
        camera->attachToScene(scene);
        camera->update(true);
    }
    void TearDown() override {
        for (const auto &light : spots) scene->removeSpotLight(light.get());
        spots.clear();
        nodes.clear();
        camera = nullptr;
        cameraNode = nullptr;
        root.reset();
        pipeline = nullptr;
        PipelineStateManager::destroyAll();
        framegraph::FrameGraph::gc(0);
        QZObject::deferredDestroy();
        GLES3DeviceTest::TearDown();
    }

    void addSpot(const Vec3 &at, const Quaternion &turn, float range, float angle) {
        IntrusivePtr<Node> node(new Node("spot"));
        node->setPosition(at);
        node->setRotation(turn);
        node->updateWorldTransform();
        IntrusivePtr<scene::SpotLight> light(new scene::SpotLight());
        light->initialize();
        light->setNode(node.get());
        light->setRange(range);
        light->setSpotAngle(angle);
        light->update();
        scene->addSpotLight(light.get());
        nodes.push_back(node);
        spots.push_back(light);
    }

    // One run of the culling for the camera; the grid (four words per cluster) and the index list read back.
    void cull(std::vector<uint32_t> &grid, std::vector<uint32_t> &indices) {
        gfx::CommandBuffer *cmd = pipeline->getCommandBuffers()[0];
        cmd->begin();
        pipeline->getPipelineUBO()->updateCameraBlocks(pipeline->getGlobalDSManager(), {camera.get()});
        ClusterLightCulling *culling = pipeline->getClusterLightCulling();
        culling->clusterLightCulling(camera.get());
        framegraph::FrameGraph &graph = pipeline->getFrameGraph();
        using BufferHandle = framegraph::TypedHandle<framegraph::Buffer>;
        struct Grab {
            BufferHandle grid;
            BufferHandle indices;
        };
        gfx::Buffer *gridBuffer = nullptr;
        gfx::Buffer *indexBuffer = nullptr;
        const framegraph::NameHandle gridName = framegraph::intern("lightGridBuffer");
        const framegraph::NameHandle indexName = framegraph::intern("lightIndexBuffer");
        graph.addPass<Grab>(
            82, framegraph::intern("clusterReadBack"),
            [&](framegraph::PassRecordBuilder &builder, Grab &data) {
                data.grid = builder.read(BufferHandle(builder.readFromTable(gridName)));
                data.indices = builder.read(BufferHandle(builder.readFromTable(indexName)));
                builder.sideEffect();
            },
            [&](const Grab &data, const framegraph::PassResourceTable &table) {
                gridBuffer = table.getRead(data.grid);
                indexBuffer = table.getRead(data.indices);
            });
        graph.compile();
        graph.execute();
        graph.reset();
        cmd->end();
        device->flushCommands({cmd});
        device->getQueue()->submit({cmd});
        ASSERT_NE(gridBuffer, nullptr);
        ASSERT_NE(indexBuffer, nullptr);
        gfx::glMemoryBarrier(GL_ALL_BARRIER_BITS);
        const auto readBack = [&](gfx::Buffer *buffer, std::vector<uint32_t> &out) {
            const uint32_t name = static_cast<gfx::GLES3Buffer *>(buffer)->gpuBuffer()->glBuffer;
            gfx::glBindBuffer(GL_SHADER_STORAGE_BUFFER, name);
            device->stateCache()->glShaderStorageBuffer = name;
            const auto *words = static_cast<const uint32_t *>(
                gfx::glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, buffer->getSize(), GL_MAP_READ_BIT));
            ASSERT_NE(words, nullptr);
            out.assign(words, words + buffer->getSize() / 4);
            gfx::glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
        };
        readBack(gridBuffer, grid);
        readBack(indexBuffer, indices);
    }

    // Every clear-cut cluster of the grid lists the spots whose cone reaches its box, in scene order; how many were
    // compared and how many of them some spot reaches.
    void expectGridIsTheComputedClusters(const std::vector<uint32_t> &grid, const std::vector<uint32_t> &indices,
                                         size_t &compared, size_t &touched) {
        ASSERT_EQ(grid.size(), CL::CLUSTER_COUNT * 4U);
        const double width = window->getWidth(), height = window->getHeight();
        for (uint32_t z = 0; z < CL::CLUSTERS_Z; ++z) {
            for (uint32_t y = 0; y < CL::CLUSTERS_Y; ++y) {
                for (uint32_t x = 0; x < CL::CLUSTERS_X; ++x) {
                    const uint32_t cluster = (z * CL::CLUSTERS_Y + y) * CL::CLUSTERS_X + x;
                    const Box box = clusterBox(*camera, width, height, x, y, z);
                    std::vector<uint32_t> expected;
                    bool decided = true;
                    for (uint32_t k = 0; k < spots.size(); ++k) {
                        const Touch t = spotTouches(*camera, *spots[k], box);
                        decided = decided && t != Touch::TOO_CLOSE;
                        if (t == Touch::YES) expected.push_back(k);
                    }
                    if (!decided) continue;
                    ++compared;
                    touched += !expected.empty();
                    const uint32_t offset = grid[cluster * 4], count = grid[cluster * 4 + 1];
                    ASSERT_LE(offset + count, indices.size());
                    const std::vector<uint32_t> listed(indices.begin() + offset, indices.begin() + offset + count);
                    EXPECT_EQ(listed, expected) << "cluster " << x << " " << y << " " << z;
                }
            }
        }
    }

    std::unique_ptr<Root> root;
    BuiltinResMgr builtins;
    IntrusivePtr<DeferredPipeline> pipeline;
    scene::RenderScene *scene{nullptr};
    scene::RenderWindow *window{nullptr};
    IntrusivePtr<Node> cameraNode;
    IntrusivePtr<scene::Camera> camera;
    std::vector<IntrusivePtr<Node>> nodes;
    std::vector<IntrusivePtr<scene::SpotLight>> spots;
};

TEST_F(DeferredClusterGLES3Test, TheLightGridReadBackIsTheComputedClusters) {
    ClusterLightCulling *culling = pipeline->getClusterLightCulling();
    ASSERT_NE(culling, nullptr);
    ASSERT_TRUE(culling->isInitialized());
    // Three cones in front of the camera: one down the view axis, one turned left, one turned up and further off.
    addSpot(Vec3(0.0F, 0.0F, 2.0F), Quaternion(0.0F, 0.0F, 0.0F, 1.0F), 3.0F, 0.6F);
    addSpot(Vec3(1.5F, -0.5F, 0.0F), Quaternion(0.0F, 0.38268343F, 0.0F, 0.92387953F), 4.0F, 0.8F);
    addSpot(Vec3(-1.0F, 1.0F, -6.0F), Quaternion(0.25881905F, 0.0F, 0.0F, 0.96592583F), 6.0F, 0.5F);
    std::vector<uint32_t> grid;
    std::vector<uint32_t> indices;
    cull(grid, indices);
    ASSERT_EQ(grid.size(), CL::CLUSTER_COUNT * 4U);
    ASSERT_EQ(culling->getVisibleLights().size(), spots.size());

    size_t compared = 0, touched = 0;
    expectGridIsTheComputedClusters(grid, indices, compared, touched);
    // Most clusters are clear-cut, and the cones reach a fair number of them.
    EXPECT_GT(compared, CL::CLUSTER_COUNT * 9 / 10);
    EXPECT_GT(touched, 50U);
    EXPECT_LT(touched, compared / 2);
}

// Between two cullings the camera turns and steps aside and a spot moves: the second grid is the clusters of the
// camera and the spot where they stand then.
TEST_F(DeferredClusterGLES3Test, ACameraAndASpotMovedBetweenFramesReachTheNextGrid) {
    ASSERT_NE(pipeline->getClusterLightCulling(), nullptr);
    ASSERT_TRUE(pipeline->getClusterLightCulling()->isInitialized());
    addSpot(Vec3(0.0F, 0.0F, 2.0F), Quaternion(0.0F, 0.0F, 0.0F, 1.0F), 3.0F, 0.6F);
    addSpot(Vec3(1.5F, -0.5F, 0.0F), Quaternion(0.0F, 0.38268343F, 0.0F, 0.92387953F), 4.0F, 0.8F);
    std::vector<uint32_t> grid;
    std::vector<uint32_t> indices;
    cull(grid, indices);
    const std::vector<uint32_t> before = grid;

    // A tenth of a turn about y, a step to the right; the first spot a step down and further off.
    cameraNode->setPosition(Vec3(1.0F, 0.0F, 5.0F));
    cameraNode->setRotation(Quaternion(0.0F, 0.15643447F, 0.0F, 0.98768834F));
    cameraNode->updateWorldTransform();
    camera->update(true);
    nodes[0]->setPosition(Vec3(0.0F, -1.0F, -1.0F));
    nodes[0]->updateWorldTransform();
    spots[0]->update();
    cull(grid, indices);
    EXPECT_NE(grid, before) << "the moves change the grid";
    size_t compared = 0, touched = 0;
    expectGridIsTheComputedClusters(grid, indices, compared, touched);
    EXPECT_GT(compared, CL::CLUSTER_COUNT * 9 / 10);
    EXPECT_GT(touched, 20U);
}

} // namespace
} // namespace qz::pipeline
