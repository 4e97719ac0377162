#pragma once

namespace qz {

// Base of every operating-system interface the platform keeps in its list. Users look an interface up by type
// through BasePlatform::getInterface each time they need it and keep no pointer.
class OSInterface {
public:
    virtual ~OSInterface() = default;
};

} // namespace qz
