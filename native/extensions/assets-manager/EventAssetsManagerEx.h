#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/RefCounted.h"

namespace qz::extension {

class AssetsManagerEx;

// One outcome of an assets manager, handed to its event callback. The progress getters read the manager's
// counters at the moment they are called; the event does not keep its manager alive, and once the manager is
// gone they answer 0 (and the manager getter null).
class EventAssetsManagerEx : public RefCounted {
public:
    enum EventCode : int32_t {
        LOCAL_MANIFEST_MISSING = 0,
        MANIFEST_DOWNLOAD_FAILED = 1,
        MANIFEST_PARSE_FAILED = 2,
        NEWER_VERSION_FOUND = 3,
        ALREADY_CURRENT = 4,
        PROGRESS = 5,
        ASSET_DONE = 6,
        ASSET_FAILED = 7,
        UPDATE_DONE = 8,
        UPDATE_HAD_FAILURES = 9,
        UNZIP_FAILED = 10,
    };

    // The event name is accepted and not kept.
    EventAssetsManagerEx(const std::string &eventName, AssetsManagerEx *manager, int32_t code,
                         std::string assetId = "", std::string message = "", int32_t curleCode = 0,
                         int32_t curlmCode = 0);
    ~EventAssetsManagerEx() override;
    EventAssetsManagerEx(const EventAssetsManagerEx &) = delete;
    EventAssetsManagerEx &operator=(const EventAssetsManagerEx &) = delete;

    int32_t getEventCode() const { return _code; }
    const std::string &getMessage() const { return _message; }
    const std::string &getAssetId() const { return _assetId; }
    int32_t getCURLECode() const { return _curleCode; }
    int32_t getCURLMCode() const { return _curlmCode; }
    // Null once the manager is gone.
    AssetsManagerEx *getAssetsManagerEx() const;

    double getDownloadedBytes() const;
    double getTotalBytes() const;
    // Fractions between 0 and 1; with nothing to count they divide 0 by 0.
    float getPercent() const;
    float getPercentByFile() const;
    int32_t getDownloadedFiles() const;
    int32_t getTotalFiles() const;
    bool isResuming() const;

private:
    int32_t _code;
    std::weak_ptr<AssetsManagerEx *const> _manager; // expires with the manager
    std::string _message;
    std::string _assetId;
    int32_t _curleCode;
    int32_t _curlmCode;
};

} // namespace qz::extension
