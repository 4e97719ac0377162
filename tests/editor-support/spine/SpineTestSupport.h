#pragma once

// Fixtures and helpers shared by the skeletal-runtime tests.

#include "editor-support/spine/spine.h"

#include <rapidjson/document.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace spinetest {

inline std::string fixturePath(const std::string &name) {
    return std::string(QZ_SOURCE_DIR) + "/tests/editor-support/spine/fixtures/" + name;
}

inline std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Hands out a distinct token per page and counts what it loaded and released.
class CountingTextureLoader : public spine::TextureLoader {
public:
    void load(spine::AtlasPage &page, const spine::String &path) override {
        ++loads;
        lastPath = path.buffer() ? path.buffer() : "";
        page.setRendererObject(&token);
    }
    void unload(void *texture) override {
        if (texture == &token) ++unloads;
    }
    int loads = 0, unloads = 0;
    std::string lastPath;
    int token = 0;
};

// An atlas, a loaded skeleton data and the reader's error, for one fixture.
struct Loaded {
    CountingTextureLoader loader;
    std::unique_ptr<spine::Atlas> atlas;
    std::unique_ptr<spine::SkeletonData> data;
    std::string error;
};

// An empty Loaded holding the fixtures' atlas.
inline std::unique_ptr<Loaded> withFixtureAtlas() {
    auto loaded = std::make_unique<Loaded>();
    loaded->atlas.reset(new spine::Atlas(spine::String(fixturePath("fixtures.atlas").c_str()), &loaded->loader));
    return loaded;
}

inline std::unique_ptr<Loaded> loadFixture(const std::string &name, bool binary) {
    auto loaded = withFixtureAtlas();
    if (binary) {
        spine::SkeletonBinary reader(loaded->atlas.get());
        std::string bytes = readText(fixturePath(name + ".skel"));
        loaded->data.reset(reader.readSkeletonData(reinterpret_cast<const unsigned char *>(bytes.data()),
                                                   static_cast<int>(bytes.size())));
        if (reader.getError().buffer()) loaded->error = reader.getError().buffer();
    } else {
        spine::SkeletonJson reader(loaded->atlas.get());
        loaded->data.reset(reader.readSkeletonDataFile(spine::String(fixturePath(name + ".json").c_str())));
        if (reader.getError().buffer()) loaded->error = reader.getError().buffer();
    }
    return loaded;
}

// Skeleton data read from the JSON text `json`, with the fixtures' atlas.
inline std::unique_ptr<Loaded> loadJson(const std::string &json) {
    auto loaded = withFixtureAtlas();
    spine::SkeletonJson reader(loaded->atlas.get());
    loaded->data.reset(reader.readSkeletonData(json.c_str()));
    if (reader.getError().buffer()) loaded->error = reader.getError().buffer();
    return loaded;
}

} // namespace spinetest
