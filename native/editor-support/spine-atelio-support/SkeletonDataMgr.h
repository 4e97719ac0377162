#pragma once

// The loaded skeleton data of the process, keyed by the scripts' asset uuid. An entry owns the data, its atlas, its
// attachment loader, the texture indices the scripts gave its atlas and the render-ready vertices of every region
// and mesh attachment of every skin. Renderers bound by uuid keep their entry alive: a released entry is gone from
// the registry at once (and the scripts told its texture indices), but its objects are deleted only when the last
// renderer over it goes. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor-support/spine/SpineForward.h"

namespace qz {

class AttachmentVertices;
class Nerova2dAtlasAttachmentLoader;

class SkeletonDataInfo {
public:
    SkeletonDataInfo() = default;
    ~SkeletonDataInfo();
    SkeletonDataInfo(const SkeletonDataInfo &) = delete;
    SkeletonDataInfo &operator=(const SkeletonDataInfo &) = delete;

    // A renderer starts or stops using the entry; the last one gone deletes an entry already released.
    void retain() { ++_users; }
    void release();
    int32_t users() const { return _users; }
    bool isReleased() const { return _released; }

    spine::SkeletonData *data{nullptr};
    spine::Atlas *atlas{nullptr};
    Nerova2dAtlasAttachmentLoader *attachmentLoader{nullptr};
    std::vector<int32_t> texturesIndex;
    std::unordered_map<spine::Attachment *, AttachmentVertices *> attachmentVerticesMap;

private:
    friend class SkeletonDataMgr;
    // Out of the registry: deleted now when unused, else by the last release.
    void drop();

    int32_t _users{0};
    bool _released{false};
};

class SkeletonDataMgr {
public:
    using DestroyCallback = std::function<void(int32_t)>;

    static SkeletonDataMgr *getInstance();
    static void destroyInstance();
    // The shared instance, or null when none was made since the last destroyInstance.
    static SkeletonDataMgr *existingInstance() { return s_instance; }

    SkeletonDataMgr() = default;
    ~SkeletonDataMgr();
    SkeletonDataMgr(const SkeletonDataMgr &) = delete;
    SkeletonDataMgr &operator=(const SkeletonDataMgr &) = delete;

    // Takes ownership of the three objects; an entry already under the uuid is released first.
    void setSkeletonData(const std::string &uuid, spine::SkeletonData *data, spine::Atlas *atlas,
                         Nerova2dAtlasAttachmentLoader *attachmentLoader, const std::vector<int32_t> &texturesIndex);
    bool hasSkeletonData(const std::string &uuid) const { return _data.count(uuid) != 0; }
    spine::SkeletonData *findSkeletonData(const std::string &uuid) const;
    SkeletonDataInfo *findSkeletonDataInfo(const std::string &uuid) const;
    // Every entry, in uuid order.
    std::vector<SkeletonDataInfo *> getSkeletonDataInfos() const;
    // Removes the entry and calls the destroy callback once per texture index, in order.
    void releaseSkeletonData(const std::string &uuid);
    void setDestroyCallback(DestroyCallback callback) { _destroyCallback = std::move(callback); }

    // The names the script bindings use.
    void storeData(const std::string &uuid, spine::SkeletonData *data, spine::Atlas *atlas,
                   Nerova2dAtlasAttachmentLoader *loader, const std::vector<int32_t> &texturesIndex) {
        setSkeletonData(uuid, data, atlas, loader, texturesIndex);
    }
    bool hasData(const std::string &uuid) const { return hasSkeletonData(uuid); }
    spine::SkeletonData *findData(const std::string &uuid) const { return findSkeletonData(uuid); }
    void releaseData(const std::string &uuid) { releaseSkeletonData(uuid); }
    void dropSkeletonData(const std::string &uuid) { releaseSkeletonData(uuid); }

    // The vertices of an attachment in any entry's table, or null.
    AttachmentVertices *findAttachmentVertices(spine::Attachment *attachment) const;

private:
    std::map<std::string, SkeletonDataInfo *> _data;
    DestroyCallback _destroyCallback;
    static inline SkeletonDataMgr *s_instance = nullptr;
};

} // namespace qz
