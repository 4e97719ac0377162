#pragma once

namespace qz::middleware {

// The one instance of T that the process shares, for T to derive from: made on first request, deleted by
// destroyInstance, after which the next request makes a fresh one. Main thread only.
template <typename T>
class SharedInstance {
public:
    static T *getInstance() {
        if (s_instance == nullptr) s_instance = new T();
        return s_instance;
    }
    // The shared instance, or null when none was made since the last destroyInstance.
    static T *existingInstance() { return s_instance; }
    // The instance is forgotten before it is deleted, so that nothing its deletion runs finds it.
    static void destroyInstance() {
        T *instance = s_instance;
        s_instance = nullptr;
        delete instance;
    }

protected:
    static inline T *s_instance = nullptr;
};

} // namespace qz::middleware
