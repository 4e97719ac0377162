#pragma once

// The one-line descriptions of the script API, read from the binding sources: the `///` line directly above the
// line that declares a member (a row's first line, or the line of a hand-written registration naming the member).
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace api {

struct Site {
    std::string file; // relative to the source root, for the messages ("native/bindings/...")
    int line{0};
    std::string description; // empty when the line above is no description
    std::string above;       // the line above as written, for the check of its form
    bool declares{false};    // the line is the member's own declaration (not a line of that number elsewhere)
};

class SourceIndex {
public:
    // `root` is the source root; hand-written registrations are searched for in the sources under
    // native/bindings/.
    explicit SourceIndex(std::filesystem::path root);

    // The declaration at `line` (1-based) of the member `name` (empty for a constructor) of the unit `unitPath`
    // (relative to native/, as the binding kit names its units), and the description above it. A unit's rows may
    // stand in files of its own beside the one it is named after (jsb_x_auto_part.cpp): the first of those whose
    // line declares the member is the one; `className` (the script class's name) finds a constructor's row.
    // `written` is the file the row records it is written in, as its compiler named it (absolute, or relative to
    // the build folder): when it names a binding source, that file is read and no other.
    Site at(const std::string &unitPath, int line, const std::string &name, const std::string &className = {},
            const char *written = nullptr);
    // A record field's description: only one written above the field's own declaration (a record's header is
    // often no file of the unit, whose files then have unrelated lines of that number); else none.
    Site field(const std::string &unitPath, int line, const std::string &name);
    // The hand-written registration of `name`: among the lines that name it in quotes, one described if any, then
    // the one that names `holder` (the class or object it is registered on) most closely. Its line is 0 when no
    // source names it.
    Site registration(const std::string &name, const std::string &holder);

private:
    // The binding source `written` names (the path from its native/bindings/ on), or empty when it names none.
    std::string sourceNamed(const char *written) const;
    // Rows one line makes (a macro's, or several written on one line) are described one by one, by named lines:
    // a run of `/// name: Description.` lines directly above the line, or above the definition of a macro the
    // line invokes. Such a run gives `name` its line, or none when it names only other members; false when
    // there is no such run, and the site keeps the line directly above.
    bool describeNamed(Site &site, const std::vector<std::string> &lines, int above, const std::string &name,
                       const std::string &declaring);
    // Whether a line declares a record field: JSB_FIELD, the kit's field(), or a macro defined as JSB_FIELD.
    bool declaresField(const std::string &text);
    struct Candidate {
        std::string file;
        int line;
        const std::string *text;
        std::string above;
    };
    const std::vector<std::string> &linesOf(const std::string &file);
    std::filesystem::path _root;
    std::vector<std::string> _sources; // below native/bindings, sorted
    std::map<std::string, std::vector<std::string>> _files; // relative path -> lines
    std::map<std::string, std::vector<Candidate>> _byName;  // quoted name -> lines naming it
    std::map<std::string, std::vector<std::pair<std::string, int>>> _defines; // macro -> (file, line) defining it
};

// The member a named description line is for ("/// setMat4: Sets the named matrix." is for setMat4), with the
// description after the name in `text`; empty for any other line.
std::string namedOn(const std::string &line, std::string *text);

// The description on a `///` line (the text after "/// "), or empty for any other line.
std::string descriptionOn(const std::string &line);
// What is wrong with a description line as written (one line of at most 120 columns ending with a full stop),
// or empty.
std::string descriptionFault(const std::string &line);

} // namespace api
