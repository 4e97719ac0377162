#pragma once

// The link between a settings record and the runtime settings object it was activated into. The record writes
// through it on every change; the runtime object lives in the pipeline's scene data (or in a script object), so
// either side may go first: the runtime object clears the links of every record attached to it when it goes,
// and a record unlinks itself when it goes or attaches elsewhere. Main thread only.

#include <algorithm>
#include <type_traits>
#include <vector>

namespace qz::scene {

template <typename Runtime>
class Attachment;

// Told of each runtime settings object the pipeline's scene data gives up, just before it goes, so that whatever
// views it from outside (a script object) lets go of it. Null: nobody is told.
using RuntimeReleasedCallback = void (*)(void *runtime);
inline RuntimeReleasedCallback &runtimeReleasedCallback() {
    static RuntimeReleasedCallback callback = nullptr;
    return callback;
}
inline void setRuntimeReleasedCallback(RuntimeReleasedCallback callback) { runtimeReleasedCallback() = callback; }
inline void notifyRuntimeReleased(void *runtime) {
    if (RuntimeReleasedCallback callback = runtimeReleasedCallback()) callback(runtime);
}

// Base of a runtime settings object: the records attached to it. A copy starts with none.
template <typename Runtime>
class Attachable {
public:
    Attachable() = default;
    Attachable(const Attachable & /*other*/) {}
    Attachable &operator=(const Attachable & /*other*/) { return *this; }
    ~Attachable() {
        for (Attachment<Runtime> *attachment : _attachments) attachment->_target = nullptr;
    }

private:
    friend class Attachment<Runtime>;
    std::vector<Attachment<Runtime> *> _attachments;
};

// A record's pointer to the runtime object it was activated into; null when none, or once that object is gone.
template <typename Runtime>
class Attachment {
public:
    Attachment() = default;
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;
    ~Attachment() { set(nullptr); }

    void set(Runtime *target) {
        if (_target == target) return;
        if (_target) std::erase(static_cast<Attachable<Runtime> *>(_target)->_attachments, this);
        _target = target;
        if (_target) static_cast<Attachable<Runtime> *>(_target)->_attachments.push_back(this);
    }
    Runtime *get() const { return _target; }
    // Links to `target` (unlinks, for null) and brings the target to the record's values.
    template <typename Record>
    void activate(Runtime *target, const Record &record) {
        set(target);
        if (target) target->initialize(record);
    }
    // Stores a record's new value and passes it on to the runtime object, where there is one: through a setter
    // of it, or straight into a field of it.
    template <typename Field, typename Value, typename Member>
    void write(Field &field, const Value &value, Member member) const {
        field = value;
        if (_target == nullptr) return;
        if constexpr (std::is_member_function_pointer_v<Member>) {
            (_target->*member)(value);
        } else {
            _target->*member = value;
        }
    }
    // As write, for a new value only: one equal to the field's changes nothing and answers false.
    template <typename Field, typename Value, typename Member>
    bool writeChanged(Field &field, const Value &value, Member member) const {
        if (field == value) return false;
        write(field, value, member);
        return true;
    }
    Runtime *operator->() const { return _target; }
    explicit operator bool() const { return _target != nullptr; }

private:
    friend class Attachable<Runtime>;
    Runtime *_target{nullptr};
};

} // namespace qz::scene
