#pragma once

#include <memory>
#include <vector>

#include "application/BaseApplication.h"

namespace qz {

// Process-wide holder of the applications; keeps the most recent one weakly as the current application, which
// is how bindings and workers reach the engine.
class ApplicationRegistry {
public:
    static ApplicationRegistry *getInstance();

    template <class T>
    std::shared_ptr<T> createApplication(int argc, const char **argv) {
        auto app = std::make_shared<T>();
        app->setArgumentsInternal(argc, argv);
        applications.push_back(app);
        current = app;
        return app;
    }

    std::shared_ptr<BaseApplication> getCurrentApp() const { return current.lock(); }
    // Releases the applications; the last reference of each destroys its engine.
    void destroyApplications() { applications.clear(); }

private:
    std::weak_ptr<BaseApplication> current;
    std::vector<std::shared_ptr<BaseApplication>> applications;
};

} // namespace qz
