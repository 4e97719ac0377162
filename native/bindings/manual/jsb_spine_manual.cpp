#include "bindings/manual/jsb_spine_manual.h"

#include <map>
#include <string>
#include <vector>

#include "bindings/auto/jsb_spine_3_8_auto.h"
#include "bindings/jswrapper/SeApi.h"
#include "bindings/manual/jsb_kit.h"
#include "editor-support/middleware/Texture2D.h"
#include "editor-support/spine-atelio-support/SkeletonDataMgr.h"
#include "editor-support/spine-atelio-support/SkeletonRenderer.h"
#include "editor-support/spine-atelio-support/SpineGlue.h"
#include "editor-support/spine/spine.h"
#include "platform/FileUtils.h"

namespace {

using qz::SkeletonDataMgr;
using qz::middleware::Texture2D;

constexpr const char *kUnit = "bindings/manual/jsb_spine_manual.cpp";

// ---- conversions ------------------------------------------------------------------------------------------------

// A text argument (uuid, path, atlas): strings copied, numbers printed, undefined and null empty; false for
// anything else, after the failure line `reason` under `function`.
bool textOf(const se::Value &v, const char *function, const char *reason, std::string &out) {
    if (!v.isObject() && jsb::kit::Conv<std::string>::from(v, out)) return true;
    SE_PRECONDITION_FAIL(kUnit, function, reason);
    return false;
}

// The textures of one atlas by page name, each with one counted reference for as long as the map lives.
class TextureMap {
public:
    TextureMap() = default;
    TextureMap(const TextureMap &) = delete;
    TextureMap &operator=(const TextureMap &) = delete;
    ~TextureMap() {
        for (auto &[name, texture] : _textures) texture->release();
    }

    // Only properties named like an image file are textures; each must hold a texture object. False (the map
    // then holds what it took so far, released with it) for a value that is no object or a property that
    // holds no texture.
    bool read(const se::Value &v) {
        if (!v.isObject()) return false;
        std::vector<std::string> names;
        if (!v.asObject()->ownPropertyNames(&names)) return false;
        for (const std::string &name : names) {
            if (name.find(".png") == std::string::npos && name.find(".jpg") == std::string::npos) continue;
            se::Value value;
            if (!v.asObject()->readProperty(name.c_str(), &value) || !value.isObject()) return false;
            bool foreign = false;
            Texture2D *texture = se::nativeOf<Texture2D>(value.asObject(), &foreign);
            if (foreign || !texture) return false;
            texture->addRef();
            auto [at, added] = _textures.emplace(name, texture);
            if (!added) {
                at->second->release();
                at->second = texture;
            }
        }
        return true;
    }
    Texture2D *find(const char *name) const {
        auto at = _textures.find(name);
        return at == _textures.end() ? nullptr : at->second;
    }
    std::vector<int32_t> realIndices() const {
        std::vector<int32_t> indices;
        indices.reserve(_textures.size());
        for (const auto &[name, texture] : _textures) indices.push_back(texture->getRealTextureIndex());
        return indices;
    }

private:
    std::map<std::string, Texture2D *> _textures;
};

// The map an atlas under construction takes its page textures from; set only for that construction.
const TextureMap *g_lookUpMap = nullptr;

Texture2D *lookUpAtlasTexture(const char *path, spine::AtlasPage & /*page*/) {
    return g_lookUpMap ? g_lookUpMap->find(path) : nullptr;
}

bool endsWith(const std::string &text, const char *suffix) {
    const std::string tail(suffix);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The registry's data for script: its script object (a view, never owning the data).
bool wrapData(spine::SkeletonData *data, se::Value &out) {
    if (!data) return true;
    return jsb::kit::wrap(data, out);
}

// ---- the namespace functions ------------------------------------------------------------------------------------

bool js_register_spine_initSkeletonData(se::CallState &s) {
    constexpr const char *kName = "js_register_spine_initSkeletonData";
    if (s.argc() != 5) {
        SE_REPORT_ARG_COUNT(kUnit, s.argc(), 5);
        return false;
    }
    const se::ValueArray &args = s.args();
    std::string uuid;
    if (!textOf(args[0], kName, "Invalid uuid content!", uuid)) return false;
    SkeletonDataMgr *registry = SkeletonDataMgr::getInstance();
    // A known uuid gives its data again: nothing else is read.
    if (registry->hasData(uuid)) return wrapData(registry->findData(uuid), s.rval());

    std::string path;
    std::string atlasText;
    if (!textOf(args[1], kName, "Invalid json path!", path)) return false;
    if (!textOf(args[2], kName, "Invalid atlas content!", atlasText)) return false;
    TextureMap textures;
    if (!textures.read(args[3])) {
        SE_PRECONDITION_FAIL(kUnit, kName, "Invalid textures!");
        return false;
    }
    float scale = 1.0F;
    jsb::kit::Conv<float>::from(args[4], scale);

    g_lookUpMap = &textures;
    const auto previousGetter = qz::Nerova2dTextureLoader::getTextureGetter();
    qz::Nerova2dTextureLoader::setTextureGetter(&lookUpAtlasTexture);
    auto *atlas = new spine::Atlas(atlasText.c_str(), static_cast<int>(atlasText.size()), "",
                                   qz::Nerova2dTextureLoader::scriptLoader(), true);
    qz::Nerova2dTextureLoader::setTextureGetter(previousGetter);
    g_lookUpMap = nullptr;
    auto *loader = new qz::Nerova2dAtlasAttachmentLoader(atlas);

    spine::SkeletonData *data = nullptr;
    if (endsWith(path, ".skel") || endsWith(path, ".bin")) {
        qz::FileUtils *files = qz::FileUtils::getInstance();
        if (files && files->isFileExist(path)) {
            const qz::Data bytes = files->getDataFromFile(files->fullPathForFilename(path));
            spine::SkeletonBinary reader(loader);
            reader.setScale(scale);
            data = reader.readSkeletonData(bytes.getBytes(), static_cast<int>(bytes.getSize()));
        }
    } else {
        spine::SkeletonJson reader(loader);
        reader.setScale(scale);
        data = reader.readSkeletonDataFile(path.c_str());
    }
    if (!data) {
        // A load that gives nothing is no failure of the call: undefined, and no record.
        delete loader;
        delete atlas;
        return true;
    }
    registry->storeData(uuid, data, atlas, loader, textures.realIndices());
    return wrapData(data, s.rval());
}
SE_BIND_FUNC(js_register_spine_initSkeletonData);

bool js_register_spine_retainSkeletonData(se::CallState &s) {
    if (s.argc() != 1) {
        SE_REPORT_ARG_COUNT(kUnit, s.argc(), 1);
        return false;
    }
    std::string uuid;
    if (!textOf(s.args()[0], "js_register_spine_retainSkeletonData", "Invalid uuid content!", uuid)) return false;
    SkeletonDataMgr *registry = SkeletonDataMgr::getInstance();
    if (!registry->hasData(uuid)) return true;
    return wrapData(registry->findData(uuid), s.rval());
}
SE_BIND_FUNC(js_register_spine_retainSkeletonData);

bool js_register_spine_disposeSkeletonData(se::CallState &s) {
    if (s.argc() != 1) {
        SE_REPORT_ARG_COUNT(kUnit, s.argc(), 1);
        return false;
    }
    std::string uuid;
    if (!textOf(s.args()[0], "js_register_spine_disposeSkeletonData", "Invalid uuid content!", uuid)) return false;
    SkeletonDataMgr *registry = SkeletonDataMgr::getInstance();
    if (registry->hasData(uuid)) registry->releaseData(uuid);
    return true;
}
SE_BIND_FUNC(js_register_spine_disposeSkeletonData);

bool js_register_spine_initSkeletonRenderer(se::CallState &s) {
    constexpr const char *kName = "js_register_spine_initSkeletonRenderer";
    if (s.argc() != 2) {
        SE_REPORT_ARG_COUNT(kUnit, s.argc(), 2);
        return false;
    }
    const se::Value &target = s.args()[0];
    qz::SkeletonRenderer *renderer = nullptr;
    if (target.isObject()) {
        bool foreign = false;
        renderer = se::nativeOf<qz::SkeletonRenderer>(target.asObject(), &foreign);
        if (foreign || !renderer) {
            SE_PRECONDITION_FAIL(kUnit, kName, "Converting SpineRenderer failed!");
            return false;
        }
    } else if (!target.isNullOrUndefined()) {
        SE_PRECONDITION_FAIL(kUnit, kName, "Converting SpineRenderer failed!");
        return false;
    }
    std::string uuid;
    if (!textOf(s.args()[1], kName, "Invalid uuid content!", uuid)) return false;
    // A known uuid binds the renderer; with no renderer there is nothing to bind, whatever the uuid.
    if (renderer && SkeletonDataMgr::getInstance()->hasData(uuid)) renderer->initWithUUID(uuid);
    return true;
}
SE_BIND_FUNC(js_register_spine_initSkeletonRenderer);

// ---- lifetime ---------------------------------------------------------------------------------------------------

// The runtime is about to free `memory`: its script objects stop naming it, so that an object later made at the
// same address gets a script object of its own.
void forgetFreedSpineObject(void *memory, const char * /*file*/, int /*line*/) {
    se::NativePtrToSeObjectMap::forgetNative(memory);
}

// Before the script engine goes, the registry and its data go, and the registry's views with them.
void destroySkeletonDataMgr() {
    if (SkeletonDataMgr *registry = SkeletonDataMgr::existingInstance()) jsb::kit::detachViews(registry);
    SkeletonDataMgr::destroyInstance();
}

} // namespace

bool register_all_spine_manual(se::Object *global) {
    se::Value nsValue;
    se::Object *ns = nullptr;
    if (global->readProperty("spine", &nsValue, true) && nsValue.isObject()) {
        ns = nsValue.asObject();
        se::takeReference(ns);
    } else {
        ns = se::Object::newPlainObject();
        global->writeProperty("spine", se::Value(ns));
    }
    ns->attachFunction("initSkeletonRenderer", _SE(js_register_spine_initSkeletonRenderer));
    ns->attachFunction("initSkeletonData", _SE(js_register_spine_initSkeletonData));
    ns->attachFunction("retainSkeletonData", _SE(js_register_spine_retainSkeletonData));
    ns->attachFunction("disposeSkeletonData", _SE(js_register_spine_disposeSkeletonData));
    se::dropReference(ns);

    qz::Nerova2dExtension::setFreeCallback(&forgetFreedSpineObject);
    if (se::ScriptEngine *engine = se::ScriptEngine::instance()) engine->queueBeforeCleanupHook(&destroySkeletonDataMgr);
    return true;
}
