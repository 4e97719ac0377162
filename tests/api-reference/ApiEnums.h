#pragma once

// The engine's enumerations as its headers declare them, for the reference's lists of names and values: scripts
// pass and get plain numbers, so the names are only documentation. A header's own macros are expanded first (the
// device enumerations are written as lists of (name, value) pairs that a macro turns into the enum), then each
// enum's enumerators are read: explicit values, the implicit increment, integer literals in every base, constant
// expressions over them and over enumerators read before (of the same enum or another), and static_cast.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace api {

struct Enumerator {
    std::string name;
    std::optional<long long> value; // empty: an expression the reader cannot compute
};

struct Enumeration {
    std::string name; // fully qualified, as the compiler names it ("qz::gfx::Format")
    std::vector<Enumerator> values;
    std::string file; // the header, relative to the folder read
};

class EnumTable {
public:
    // Reads every enumeration declared in `text`, the contents of `file`.
    void readText(const std::string &text, const std::string &file);
    // Reads every header (.h) below `root`, in path order.
    void readTree(const std::string &root);
    // The enumeration of that fully qualified name, or null.
    const Enumeration *find(const std::string &qualified) const;

private:
    std::map<std::string, Enumeration> _enums;
    std::map<std::string, long long> _unscoped; // the enumerators of unscoped enums, by qualified name
};

// Flag sets by the engine's naming (`…Bit`, `…Flags`, `…Mask`): their values combine with `|`.
bool isFlagSet(const std::string &qualified);

} // namespace api
