#pragma once

#include <optional>
#include <string>

namespace qz {

// What went wrong, as the asset scripts report it: a message, or none.
struct Error {
    std::optional<std::string> msg;
};

} // namespace qz
