/*
 * Keeps one registry for the whole process, made on the first call.
 */
#include "application/ApplicationRegistry.h"

namespace qz {

ApplicationRegistry *ApplicationRegistry::getInstance() {
    static ApplicationRegistry registry;
    return &registry;
}

} // namespace qz
