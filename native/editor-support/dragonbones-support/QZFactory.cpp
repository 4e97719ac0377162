/*
 * Loads DragonBones and atlas data, builds armatures from it and drives the clock they run on. All
 * factories share one runtime instance and one event manager through statics: the first
 * constructor makes them and destroyFactory ends them. The middleware manager calls a single
 * scheduled factory, which advances and renders the shared clock for all of them; when that
 * factory is destroyed, another takes its place. Loading from a file sets _prevPath before the
 * parse, because _buildTextureAtlasData, reached during the parse, takes the image folder from it.
 */
#include "editor-support/dragonbones-support/QZFactory.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "base/Data.h"
#include "editor-support/dragonbones/animation/WorldClock.h"
#include "editor-support/dragonbones/armature/Armature.h"
#include "editor-support/dragonbones/model/DragonBonesData.h"
#include "editor-support/dragonbones/parser/BinaryDataParser.h"
#include "editor-support/dragonbones-support/QZArmatureDisplay.h"
#include "editor-support/dragonbones-support/QZSlot.h"
#include "editor-support/dragonbones-support/QZTextureAtlasData.h"
#include "platform/FileUtils.h"

namespace dragonBones {

using qz::middleware::MiddlewareManager;

namespace {

// Names a file to the readers for the length of one parse, so that their error lines say which file failed.
class ReadingFile {
public:
    // Keeps plain pointers, so the parsers have to outlive this object. The destructor takes the
    // name back on every way out of the scope, early returns included.
    ReadingFile(std::initializer_list<DataParser *> parsers, const std::string &path) : _parsers(parsers) {
        for (DataParser *parser : _parsers) parser->setSourceName(path);
    }
    ~ReadingFile() {
        for (DataParser *parser : _parsers) parser->setSourceName(std::string());
    }
    // A copy's destructor would take the name away while the parse is still running.
    ReadingFile(const ReadingFile &) = delete;
    ReadingFile &operator=(const ReadingFile &) = delete;

private:
    std::vector<DataParser *> _parsers;
};

} // namespace

// Only a factory made here becomes s_factory; one made by calling the constructor does not, and
// destroyFactory does not delete it. After destroyFactory the next call starts over with a new
// runtime instance.
QZFactory *QZFactory::getFactory() {
    if (s_factory == nullptr) s_factory = new QZFactory();
    return s_factory;
}

void QZFactory::destroyFactory() {
    QZFactory *factory = s_factory;
    if (factory == nullptr) return;
    // The manager would otherwise keep calling a deleted player.
    factory->stopSchedule();
    // The statics are cleared before the factory is deleted, so its destructor finds itself
    // unscheduled and hands the schedule to nobody. If another factory is the scheduled one, it
    // stays in the manager's list, and its update and render do nothing while there is no
    // instance.
    s_factory = nullptr;
    if (s_scheduled == factory) s_scheduled = nullptr;
    delete s_dragonBones;
    s_dragonBones = nullptr;
    s_eventManager = nullptr;
    // Factories that script made share the instance just deleted: none may reach it again.
    for (QZFactory *live : s_factories) live->_dragonBones = nullptr;
    delete factory;
}

QZFactory::QZFactory() {
    if (s_dragonBones == nullptr) {
        // The event manager has to exist first, as the runtime instance is constructed with it.
        // The reference added here keeps it alive, since no armature holds it.
        s_eventManager = QZArmatureDisplay::create();
        s_eventManager->addRef();
        s_dragonBones = new DragonBones(s_eventManager);
    }
    // One factory drives the shared instance: the first, or the first made after the one that drove it went.
    if (s_scheduled == nullptr) {
        MiddlewareManager::getInstance()->addToUpdateList(this);
        s_scheduled = this;
    }
    _dragonBones = s_dragonBones;
    s_factories.push_back(this);
}

QZFactory::~QZFactory() {
    // Removed from the list before the hand-over below, so that front() cannot be the factory that
    // is going.
    s_factories.erase(std::remove(s_factories.begin(), s_factories.end(), this), s_factories.end());
    // A factory the manager drives that goes before destroyFactory (one script made and let go) leaves the list,
    // and another that shares the instance drives it on.
    if (s_scheduled == this) {
        stopSchedule();
        s_scheduled = nullptr;
        // Without a shared instance there is nothing to drive, so the schedule stays empty until a
        // new factory is constructed.
        if (s_dragonBones != nullptr && !s_factories.empty()) {
            s_scheduled = s_factories.front();
            MiddlewareManager::getInstance()->addToUpdateList(s_scheduled);
        }
    }
    clear(false);
    _prevPath.clear();
}

// The shared instance drives the frame, whichever factory the manager calls.
void QZFactory::update(float dt) {
    if (s_dragonBones != nullptr) s_dragonBones->advanceTime(dt);
}

void QZFactory::render(float /*dt*/) {
    if (s_dragonBones != nullptr && s_dragonBones->getClock() != nullptr) s_dragonBones->getClock()->render();
}

DragonBonesData *QZFactory::parseDragonBonesDataByPath(const std::string &filePath, const std::string &name,
                                                       float scale) {
    if (!name.empty()) {
        // The name alone decides: if "hero" was loaded at scale 1 and is asked for again with
        // another path or at scale 0.5, the data of scale 1 comes back.
        if (DragonBonesData *found = getDragonBonesData(name)) return found;
    }
    if (filePath.find(".dbbin") != std::string::npos) {
        qz::FileUtils *files = qz::FileUtils::getInstance();
        if (!files->isFileExist(filePath)) return nullptr;
        const std::string fullPath = files->fullPathForFilename(filePath);
        const qz::Data bytes = files->getDataFromFile(fullPath);
        if (bytes.getBytes() == nullptr) return nullptr;
        return parseFileData(reinterpret_cast<const char *>(bytes.getBytes()), bytes.getSize(), fullPath, name, scale);
    }
    // Here the argument is the JSON itself, so there is no file to name to the readers, and
    // _prevPath stays as it was: images of an atlas inside the text are looked for in the folder
    // of the atlas file read last.
    return parseDragonBonesData(filePath.c_str(), filePath.size(), name, scale);
}

// The two swaps lend _prevPath the data file's path for one parse. With _prevPath "b/tex.json" and
// fullPath "a/ske.json", the parse sees "a/ske.json" and "b/tex.json" is back afterwards.
DragonBonesData *QZFactory::parseFileData(const char *rawData, std::size_t length, const std::string &fullPath,
                                          const std::string &name, float scale) {
    // The images of atlases carried inside the data lie beside the data's file; the atlas file read last stays
    // the folder of atlases read later.
    std::string atlasPath = fullPath;
    _prevPath.swap(atlasPath);
    // Both readers get the name because it is not known here which of them the data will go to.
    const ReadingFile reading({_dataParser, _binaryParser}, fullPath);
    DragonBonesData *data = parseDragonBonesData(rawData, length, name, scale);
    _prevPath.swap(atlasPath);
    return data;
}

// Unlike parseDragonBonesDataByPath, this takes the argument as a file path in every case. A full
// path containing ".json" is read as text and any other file as bytes. A missing file gives null.
DragonBonesData *QZFactory::loadDragonBonesDataFromFile(const std::string &filePath, const std::string &name,
                                                        float scale) {
    if (!name.empty()) {
        if (DragonBonesData *found = getDragonBonesData(name)) return found;
    }
    qz::FileUtils *files = qz::FileUtils::getInstance();
    if (!files->isFileExist(filePath)) return nullptr;
    const std::string fullPath = files->fullPathForFilename(filePath);
    if (fullPath.find(".json") != std::string::npos) {
        const std::string text = files->getStringFromFile(fullPath);
        return parseFileData(text.c_str(), text.size(), fullPath, name, scale);
    }
    const qz::Data bytes = files->getDataFromFile(fullPath);
    if (bytes.getBytes() == nullptr) return nullptr;
    return parseFileData(reinterpret_cast<const char *>(bytes.getBytes()), bytes.getSize(), fullPath, name, scale);
}

TextureAtlasData *QZFactory::loadTextureAtlasDataFromFile(const std::string &filePath, const std::string &name,
                                                          float scale) {
    qz::FileUtils *files = qz::FileUtils::getInstance();
    // Set before the parse, which reads it, and kept afterwards for atlases that are parsed
    // without a file. It changes even when the file turns out to be empty and null is returned.
    _prevPath = files->fullPathForFilename(filePath);
    const std::string text = files->getStringFromFile(_prevPath);
    if (text.empty()) return nullptr;
    const ReadingFile reading({_dataParser}, _prevPath);
    // No texture is passed, so the atlas data has no render texture until one is set on it.
    return parseTextureAtlasData(text.c_str(), nullptr, name, scale);
}

// Null when the armature cannot be built. No reference is added for the caller: the display lives
// on the one its armature holds, so whoever keeps it longer has to add their own.
QZArmatureDisplay *QZFactory::buildArmatureDisplay(const std::string &armatureName, const std::string &dragonBonesName,
                                                   const std::string &skinName, const std::string &textureAtlasName) {
    Armature *armature = buildArmature(armatureName, dragonBonesName, skinName, textureAtlasName);
    return armature != nullptr ? dynamic_cast<QZArmatureDisplay *>(armature->getProxy()) : nullptr;
}

// Matches the uuid anywhere in the name, so "ab" finds both "ab" and "ab#1"; the first one met in
// the map is returned.
DragonBonesData *QZFactory::getDragonBonesDataByUUID(const std::string &uuid) const {
    for (const auto &[name, data] : _dragonBonesDataMap) {
        if (name.find(uuid) != std::string::npos) return data;
    }
    return nullptr;
}

// Removes every entry whose name contains the uuid, not just the first. With disposeData false the
// data is only forgotten, and the caller has to see to its end.
void QZFactory::removeDragonBonesDataByUUID(const std::string &uuid, bool disposeData) {
    for (auto it = _dragonBonesDataMap.begin(); it != _dragonBonesDataMap.end();) {
        if (it->first.find(uuid) == std::string::npos) {
            ++it;
            continue;
        }
        DragonBonesData *data = it->second;
        // erase returns the next entry, so the loop steps forward itself only when a name does not
        // match.
        it = _dragonBonesDataMap.erase(it);
        if (disposeData && data != nullptr) {
            if (_dragonBones != nullptr) {
                // The runtime queues the object and returns it to its pool during a later
                // advanceTime, so it is not reset in the middle of the current frame. After
                // destroyFactory there is no instance to queue it, and it goes back at once.
                _dragonBones->bufferObject(data);
            } else {
                data->returnToPool();
            }
        }
    }
}

QZTextureAtlasData *QZFactory::getTextureAtlasDataByIndex(const std::string &name, int textureIndex) const {
    const auto found = _textureAtlasDataMap.find(name);
    if (found == _textureAtlasDataMap.end()) return nullptr;
    for (TextureAtlasData *data : found->second) {
        // The cast holds because _buildTextureAtlasData creates atlas data of this class only.
        // Entries that have no render texture yet are passed over.
        auto *atlas = static_cast<QZTextureAtlasData *>(data);
        if (atlas->getRenderTexture() != nullptr && atlas->getRenderTexture()->getRealTextureIndex() == textureIndex) {
            return atlas;
        }
    }
    return nullptr;
}

// Drops the first atlas of that texture from the list, without returning the atlas data to its
// pool. An unknown name or index changes nothing.
void QZFactory::removeTextureAtlasDataByIndex(const std::string &name, int textureIndex) {
    const auto found = _textureAtlasDataMap.find(name);
    if (found == _textureAtlasDataMap.end()) return;
    auto &list = found->second;
    for (auto it = list.begin(); it != list.end(); ++it) {
        auto *atlas = static_cast<QZTextureAtlasData *>(*it);
        if (atlas->getRenderTexture() != nullptr && atlas->getRenderTexture()->getRealTextureIndex() == textureIndex) {
            list.erase(it);
            break;
        }
    }
    // An empty list is removed with its name, so a later lookup finds no entry instead of one
    // without atlases.
    if (list.empty()) _textureAtlasDataMap.erase(found);
}

namespace {
// Null before the first factory is made and after destroyFactory. The callers below check for it,
// so they do nothing then, and getTimeScale answers 1.
WorldClock *sharedClock() {
    DragonBones *shared = QZFactory::getSharedDragonBones();
    return shared != nullptr ? shared->getClock() : nullptr;
}
} // namespace

// The clock is shared, so the scale affects the armatures of every factory.
void QZFactory::setTimeScale(float scale) {
    if (WorldClock *clock = sharedClock()) clock->timeScale = scale;
}

float QZFactory::getTimeScale() const {
    const WorldClock *clock = sharedClock();
    return clock != nullptr ? clock->timeScale : 1.0F;
}

QZArmatureDisplay *QZFactory::getSoundEventManager() const { return s_eventManager; }

// Only leaves the manager's list: s_scheduled still names this factory, which is why
// destroyFactory and the destructor clear it themselves.
void QZFactory::stopSchedule() { MiddlewareManager::getInstance()->removeFromUpdateList(this); }

void QZFactory::add(Armature *armature) {
    WorldClock *clock = sharedClock();
    if (clock != nullptr && armature != nullptr) clock->add(armature);
}

void QZFactory::remove(Armature *armature) {
    WorldClock *clock = sharedClock();
    if (clock != nullptr && armature != nullptr) clock->remove(armature);
}

TextureAtlasData *QZFactory::_buildTextureAtlasData(TextureAtlasData *textureAtlasData, void *textureAtlas) const {
    // The parser's two steps meet in this method: a call with null asks for an empty object to
    // fill, and a later call with the filled object completes its path and texture.
    if (textureAtlasData == nullptr) return BaseObject::borrowObject<QZTextureAtlasData>();
    if (!_prevPath.empty()) {
        const std::size_t slash = _prevPath.rfind('/');
        if (slash != std::string::npos) {
            // With _prevPath "res/hero/tex.json", the image "hero.png" becomes
            // "res/hero/hero.png"; a path without a slash leaves it as it is. The folder is put in
            // front on each call, so the same data must not pass through here twice.
            textureAtlasData->imagePath = _prevPath.substr(0, slash + 1) + textureAtlasData->imagePath;
        }
    }
    if (textureAtlas != nullptr) {
        static_cast<QZTextureAtlasData *>(textureAtlasData)
            ->setRenderTexture(static_cast<qz::middleware::Texture2D *>(textureAtlas));
    }
    return textureAtlasData;
}

Armature *QZFactory::_buildArmature(const BuildArmaturePackage &dataPackage) const {
    auto *armature = BaseObject::borrowObject<Armature>();
    QZArmatureDisplay *display = QZArmatureDisplay::create();
    // The armature's reference, dropped when the armature goes back to its pool.
    display->addRef();
    // The display is given both as the proxy and as the armature's display, so dbInit finds itself
    // to be the proxy and does not list the armature as borrowed. The reference is added first
    // because dbClear gives one up.
    armature->init(dataPackage.armature, display, display, _dragonBones);
    return armature;
}

Slot *QZFactory::_buildSlot(const BuildArmaturePackage & /*dataPackage*/, const SlotData *slotData,
                            Armature *armature) const {
    auto *slot = BaseObject::borrowObject<QZSlot>();
    // The slot stands in for both its raw display and its mesh display, as no separate display
    // objects are made for it.
    slot->init(slotData, armature, slot, slot);
    return slot;
}

} // namespace dragonBones
