#pragma once

#include <boost/any.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "core/QZObject.h"

namespace qz {

// Base of every asset. The scripts construct an asset, fill its fields and call onLoaded; subclasses then build
// their device objects. Main thread only.
class Asset : public QZObject {
public:
    // The native dependency record; the scripts see it as { uuid, ext, __isNative__ }. Only a record made from
    // its three values is valid.
    struct NativeDep {
        std::string uuid;
        std::string ext;
        bool isNative{false};
        bool valid{false};

        bool isValid() const { return valid; }
    };

    Asset() = default;
    ~Asset() override = default;

    void destruct() override;
    std::string toString() const override { return _nativeUrl; }

    // The generic native payload, copied on read and on write.
    virtual boost::any getNativeAsset() const { return _nativeAsset; }
    virtual void setNativeAsset(const boost::any &value) { _nativeAsset = value; }
    virtual void onLoaded() {}
    virtual void initDefault(const std::optional<std::string> &uuid);
    void initDefault() { initDefault(std::nullopt); }
    virtual bool validate() const { return true; }
    virtual boost::any serialize(const boost::any & /*context*/) { return {}; }
    virtual void deserialize(const boost::any & /*data*/, const boost::any & /*handle*/) {}

    void addAssetRef() { ++_assetRefCount; }
    // The flag is accepted for the scripts' sake and has no effect.
    void decAssetRef(bool autoRelease = true);
    uint32_t getAssetRefCount() const { return _assetRefCount; }

    // _nativeUrl when set; otherwise _native without its leading '/' when it has one; otherwise empty.
    std::string getNativeUrl() const;
    NativeDep getNativeDep() const;

    const std::string &getUuid() const { return _uuid; }
    void setUuid(const std::string &uuid) { _uuid = uuid; }
    bool isDefault() const { return _isDefault; }
    bool isLoaded() const { return _loaded; }

    std::string _native;    // file name or extension of the native payload
    std::string _nativeUrl; // resolved address of the payload, when the scripts set one
    std::string _uuid;

protected:
    // Textures set it again once an image was uploaded.
    void setLoaded(bool loaded) { _loaded = loaded; }

private:
    boost::any _nativeAsset;
    uint32_t _assetRefCount{0};
    bool _loaded{true};
    bool _isDefault{false};
};

using NativeDep = Asset::NativeDep;

} // namespace qz
