/*
 * Registers loaded skeleton data by uuid and settles when it is deleted. setSkeletonData stores an
 * entry and builds vertices for the attachments of its skins; releaseSkeletonData takes the entry
 * out and drops it. An entry dies when it is both dropped and without users, whichever comes last,
 * so drop and release each test for the other condition.
 */
#include "editor-support/spine-atelio-support/SkeletonDataMgr.h"

#include "editor-support/spine-atelio-support/AttachmentVertices.h"
#include "editor-support/spine-atelio-support/SpineGlue.h"
#include "editor-support/spine/Data.h"

namespace qz {

SkeletonDataInfo::~SkeletonDataInfo() {
    delete data;
    delete atlas;
    delete attachmentLoader;
    // Only the values are touched here: the keys are attachments that may have gone with the data
    // above.
    for (auto &[attachment, vertices] : attachmentVerticesMap) delete vertices;
    attachmentVerticesMap.clear();
    texturesIndex.clear();
}

void SkeletonDataInfo::release() {
    // With two users, drop merely sets the flag, the first release leaves one user and the second
    // deletes the entry. The caller must not touch the entry after this call.
    if (--_users <= 0 && _released) delete this;
}

void SkeletonDataInfo::drop() {
    _released = true;
    if (_users <= 0) delete this;
}

SkeletonDataMgr *SkeletonDataMgr::getInstance() {
    if (s_instance == nullptr) s_instance = new SkeletonDataMgr();
    return s_instance;
}

void SkeletonDataMgr::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

SkeletonDataMgr::~SkeletonDataMgr() {
    _destroyCallback = nullptr;
    std::map<std::string, SkeletonDataInfo *> entries;
    // The map is emptied before the entries are dropped, so a lookup made during deletion finds
    // nothing. Entries still in use outlive the manager.
    entries.swap(_data);
    for (auto &[uuid, info] : entries) info->drop();
    if (s_instance == this) s_instance = nullptr;
}

void SkeletonDataMgr::setSkeletonData(const std::string &uuid, spine::SkeletonData *data, spine::Atlas *atlas,
                                      Nerova2dAtlasAttachmentLoader *attachmentLoader,
                                      const std::vector<int32_t> &texturesIndex) {
    if (hasSkeletonData(uuid)) releaseSkeletonData(uuid);
    auto *info = new SkeletonDataInfo();
    info->data = data;
    info->atlas = atlas;
    info->attachmentLoader = attachmentLoader;
    info->texturesIndex = texturesIndex;
    _data[uuid] = info;
    // The entry stays registered even with null data: hasSkeletonData is then true while
    // findSkeletonData gives null.
    if (data == nullptr) return;
    spine::Vector<spine::Skin *> &skins = data->getSkins();
    for (size_t i = 0; i < skins.size(); ++i) {
        spine::Skin::AttachmentMap::Entries entries = skins[i]->getAttachments();
        while (entries.hasNext()) {
            spine::Attachment *attachment = entries.next()._attachment;
            // Several skins can hold the same attachment; it gets a single set of vertices.
            if (attachment == nullptr || info->attachmentVerticesMap.count(attachment)) continue;
            if (AttachmentVertices *vertices = makeAttachmentVertices(attachment)) {
                info->attachmentVerticesMap.emplace(attachment, vertices);
            }
        }
    }
}

spine::SkeletonData *SkeletonDataMgr::findSkeletonData(const std::string &uuid) const {
    SkeletonDataInfo *info = findSkeletonDataInfo(uuid);
    return info ? info->data : nullptr;
}

SkeletonDataInfo *SkeletonDataMgr::findSkeletonDataInfo(const std::string &uuid) const {
    auto it = _data.find(uuid);
    return it == _data.end() ? nullptr : it->second;
}

std::vector<SkeletonDataInfo *> SkeletonDataMgr::getSkeletonDataInfos() const {
    std::vector<SkeletonDataInfo *> infos;
    infos.reserve(_data.size());
    for (const auto &[uuid, info] : _data) infos.push_back(info);
    return infos;
}

void SkeletonDataMgr::releaseSkeletonData(const std::string &uuid) {
    auto it = _data.find(uuid);
    if (it == _data.end()) return;
    SkeletonDataInfo *info = it->second;
    // Erased first, so the callback no longer finds the uuid, and dropped last, since the loop
    // still reads the entry's indices.
    _data.erase(it);
    if (_destroyCallback) {
        for (int32_t index : info->texturesIndex) _destroyCallback(index);
    }
    info->drop();
}

AttachmentVertices *SkeletonDataMgr::findAttachmentVertices(spine::Attachment *attachment) const {
    for (const auto &[uuid, info] : _data) {
        auto found = info->attachmentVerticesMap.find(attachment);
        if (found != info->attachmentVerticesMap.end()) return found->second;
    }
    return nullptr;
}

} // namespace qz
