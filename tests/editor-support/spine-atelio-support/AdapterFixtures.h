#pragma once

// The Spine adapters' world in a test: a booted script engine (the middleware's buffers are script typed arrays),
// the root with its batcher on the recording device behind the stand-in pipeline (from the 2D tests), a sprite
// material, and skeleton data made from small atlas and JSON texts registered under a uuid, its one atlas page
// backed by a middleware texture over an engine texture of the atlas's size.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "2d/Batcher2dFixtures.h"
#include "2d/renderer/RenderDrawInfo.h"
#include "2d/renderer/RenderEntity.h"
#include "assets/Texture2D.h"
#include "base/Scheduler.h"
#include "bindings/jswrapper/SeApi.h"
#include "editor-support/middleware/BootedScriptEngine.h"
#include "editor-support/middleware/MiddlewareManager.h"
#include "editor-support/middleware/Texture2D.h"
#include "editor-support/spine-atelio-support/SkeletonCache.h"
#include "editor-support/spine-atelio-support/SkeletonDataMgr.h"
#include "editor-support/spine-atelio-support/SpineGlue.h"
#include "editor-support/spine/spine.h"

namespace qz::test {

// A folder of the test's own under /tmp, removed with all it holds when the test ends: tests run side by side, in
// this suite and in other clones, and none may write or remove a file another is reading.
struct ScratchFolder {
    ScratchFolder() {
        char pattern[] = "/tmp/qz-adapter-XXXXXX";
        if (mkdtemp(pattern)) path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    std::string path;
};

// One page of 64 x 64 with four 16 x 16 regions in a row.
constexpr const char *kAdapterAtlas = R"(
adapter.png
size: 64,64
format: RGBA8888
filter: Linear,Linear
repeat: none
red
  rotate: false
  xy: 0, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
green
  rotate: false
  xy: 16, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
blue
  rotate: false
  xy: 32, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
white
  rotate: false
  xy: 48, 0
  size: 16, 16
  orig: 16, 16
  offset: 0, 0
  index: -1
)";

// A skeleton JSON text: one root bone and the given slots and default-skin attachments (JSON fragments).
inline std::string skeletonJson(const std::string &bones, const std::string &slots, const std::string &skin,
                                const std::string &animations = "{}", const std::string &extraSkins = "") {
    return R"({"skeleton":{"spine":"3.8.99","width":64,"height":64},"bones":[{"name":"root"})" + bones +
           R"(],"slots":[)" + slots + R"(],"skins":[{"name":"default","attachments":{)" + skin + "}}" + extraSkins +
           R"(],"animations":)" + animations + "}";
}

// A region of `width` x `height` centred at (x, y) in the slot's bone.
inline std::string regionJson(const char *name, const char *path, float x = 0, float y = 0, float width = 16,
                              float height = 16, const char *color = "ffffffff") {
    return std::string("\"") + name + R"(":{"path":")" + path + R"(","x":)" + std::to_string(x) + R"(,"y":)" +
           std::to_string(y) + R"(,"width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) +
           R"(,"color":")" + color + "\"}";
}

inline std::string slotJson(const char *name, const char *attachment, const char *blend = "normal",
                            const char *bone = "root") {
    return std::string(R"({"name":")") + name + R"(","bone":")" + bone + R"(","attachment":")" + attachment +
           R"(","blend":")" + blend + "\"}";
}

// Skeleton data read from the JSON text over kAdapterAtlas, whose page `page` backs, with the atlas and the
// attachment loader; on an error the data is null and the test fails with the reader's error text.
struct SkeletonRead {
    spine::SkeletonData *data{nullptr};
    spine::Atlas *atlas{nullptr};
    Nerova2dAtlasAttachmentLoader *loader{nullptr};
};
inline SkeletonRead readSkeleton(const std::string &json, middleware::Texture2D *page) {
    static middleware::Texture2D *atlasPage = nullptr;
    atlasPage = page;
    Nerova2dTextureLoader::setTextureGetter([](const char *, spine::AtlasPage &) { return atlasPage; });
    auto *atlas = new spine::Atlas(kAdapterAtlas, static_cast<int>(std::strlen(kAdapterAtlas)), "",
                                   Nerova2dTextureLoader::scriptLoader());
    Nerova2dTextureLoader::setTextureGetter(nullptr);
    auto *loader = new Nerova2dAtlasAttachmentLoader(atlas);
    spine::SkeletonJson reader(loader);
    spine::SkeletonData *data = reader.readSkeletonData(json.c_str());
    EXPECT_NE(data, nullptr) << (reader.getError().buffer() ? reader.getError().buffer() : "");
    return SkeletonRead{data, atlas, loader};
}

class AdapterFixture : public Batcher2dFixture {
protected:
    void SetUp() override {
        engine = qz::test::bootedScriptEngine();
        ASSERT_NE(engine, nullptr);
        Batcher2dFixture::SetUp();
        pageTexture = new Texture2D();
        ITexture2DCreateInfo info;
        info.width = 64;
        info.height = 64;
        pageTexture->reset(info);
        middlewarePage = new middleware::Texture2D();
        middlewarePage->setPixelsWide(64);
        middlewarePage->setPixelsHigh(64);
        middlewarePage->setRealTextureIndex(7);
        middlewarePage->setRealTexture(pageTexture.get());
        spriteMaterial = material();
        node = new Node("skeleton");
        activate(node.get());
        rootNode->addChild(node.get());
        entity = new RenderEntity(RenderEntityType::DYNAMIC);
        entity->setNode(node.get());
        entity->attrs().flags |= EntityAttrs::ENABLED;
    }
    void TearDown() override {
        SkeletonCacheMgr::destroyInstance();
        PendingReleaseList::releaseAll();
        middleware::MiddlewareManager::destroyInstance();
        SkeletonDataMgr::destroyInstance();
        middlewarePage = nullptr;
        entity = nullptr;
        node = nullptr;
        pageTexture = nullptr;
        Batcher2dFixture::TearDown();
        engine.reset();
    }

    using Read = SkeletonRead;
    // Skeleton data read from the JSON text over the fixture's atlas (its page backed by middlewarePage).
    Read readData(const std::string &json) { return readSkeleton(json, middlewarePage.get()); }
    // The same, registered under the uuid.
    spine::SkeletonData *registerData(const std::string &uuid, const std::string &json,
                                      const std::vector<int32_t> &textureIndices = {7}) {
        Read read = readData(json);
        SkeletonDataMgr::getInstance()->setSkeletonData(uuid, read.data, read.atlas, read.loader, textureIndices);
        return read.data;
    }

    middleware::MiddlewareManager *manager() { return middleware::MiddlewareManager::getInstance(); }
    // The manager's frame: update then render.
    void step(float dt = 1.0F / 60) {
        manager()->update(dt);
        manager()->render(dt);
    }
    const std::vector<RenderDrawInfo *> &draws() const { return entity->getDynamicRenderDrawInfos(); }
    // Floats of the format's vertex buffer (segment 0) as written this frame.
    const float *vertexFloats(int format) { return reinterpret_cast<const float *>(manager()->getMeshBuffer(format)->getVB().getBuffer()); }
    const uint16_t *indices(int format) { return reinterpret_cast<const uint16_t *>(manager()->getMeshBuffer(format)->getIB().getBuffer()); }

    static middleware::Texture2D *pageGetter(const char *, spine::AtlasPage &) { return s_page; }
    static inline middleware::Texture2D *s_page = nullptr;

    std::unique_ptr<se::ScriptEngine> engine;
    IntrusivePtr<Texture2D> pageTexture;
    IntrusivePtr<middleware::Texture2D> middlewarePage;
    Material *spriteMaterial{nullptr};
    IntrusivePtr<Node> node;
    IntrusivePtr<RenderEntity> entity;
};

} // namespace qz::test
