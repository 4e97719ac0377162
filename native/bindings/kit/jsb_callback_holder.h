#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bindings/jswrapper/SeApi.h"

namespace jsb {

// The script callback of one asynchronous operation (a file read, an image load or save). Script values and
// their reference counts belong to the main thread, so a holder let go anywhere else (a worker that finds no
// scheduler to answer through) is parked and released by the main thread at its next call or when the script
// engine tears down.
class CallbackHolder final {
public:
    explicit CallbackHolder(const se::Value &callback) : _callback(new se::Value(callback)) { ++s_live; }
    ~CallbackHolder();
    CallbackHolder(const CallbackHolder &) = delete;
    CallbackHolder &operator=(const CallbackHolder &) = delete;

    const se::Value &callback() const { return *_callback; }

    // Main thread: marks the thread that may release callbacks, and releases what was parked.
    static void adoptMainThread() { s_mainThread = std::this_thread::get_id(); }
    static void releaseParked();
    static size_t live() { return s_live; }

private:
    se::Value *_callback;
    static inline std::atomic<size_t> s_live{0};
    static inline std::thread::id s_mainThread;
    static inline std::mutex s_parkedMutex;
    static inline std::vector<se::Value *> s_parked;
};

inline CallbackHolder::~CallbackHolder() {
    if (std::this_thread::get_id() == s_mainThread) {
        delete _callback;
        --s_live;
        return;
    }
    std::lock_guard<std::mutex> lock(s_parkedMutex);
    s_parked.push_back(_callback);
}

inline void CallbackHolder::releaseParked() {
    std::vector<se::Value *> parked;
    {
        std::lock_guard<std::mutex> lock(s_parkedMutex);
        parked.swap(s_parked);
    }
    for (se::Value *callback : parked) {
        delete callback;
        --s_live;
    }
}

} // namespace jsb
