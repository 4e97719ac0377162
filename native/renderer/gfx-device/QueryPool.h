#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "renderer/gfx-device/Object.h"
#include "renderer/gfx-device/Records.h"

namespace qz::gfx {

// Occlusion queries. Owned by whoever created it. The backend holds the mutex while it stores results on the
// device thread; hasResult/getResult take no lock and are read after the device fetched the frame's results.
class QueryPool : public GFXObject {
public:
    QueryPool();
    ~QueryPool() override;

    void initialize(const QueryPoolInfo &info);
    void destroy();

    bool hasResult(uint32_t id) { return _results.count(id) != 0; }
    // An identifier without a result gets 0 stored and returned.
    uint64_t getResult(uint32_t id) { return _results[id]; }

    QueryType getType() const { return _type; }
    uint32_t getMaxQueryObjects() const { return _maxQueryObjects; }
    bool getForceWait() const { return _forceWait; }

protected:
    virtual void doInit(const QueryPoolInfo &info) = 0;
    virtual void doDestroy() = 0;

    QueryType _type{QueryType::OCCLUSION};
    uint32_t _maxQueryObjects{0};
    bool _forceWait{true};
    std::mutex _mutex;
    std::unordered_map<uint32_t, uint64_t> _results;
};

} // namespace qz::gfx
