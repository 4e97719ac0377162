/*
 * Turns atlas text into pages and regions. A Reader hands out the text line by line; a blank line
 * closes the current page, the next line with text names a new page whose settings follow, and
 * each later name line opens a region of that page. load() gathers everything in local lists and
 * passes them to the atlas only when the whole text was accepted, so a failure leaves an error
 * text and no pages. Textures are requested last, and the destructor gives them back before it
 * deletes the pages.
 */
#include "Atlas.h"

#include <cstdio>
#include <cstdlib>

namespace spine {

TextureLoader::TextureLoader() = default;
TextureLoader::~TextureLoader() = default;

namespace {

// One line or field of the atlas text, as a range of the input.
struct Str {
    // Both pointers lie inside the text being parsed, with end one past the last character. The
    // range has no terminating zero and is valid only while that text is.
    const char *begin;
    const char *end;
    size_t size() const { return static_cast<size_t>(end - begin); }
    // Compares the lengths first, so memcmp() never reads past the range and a prefix does not
    // count: "xy" is not equal to "x".
    bool equals(const char *text) const {
        size_t n = std::strlen(text);
        return size() == n && std::memcmp(begin, text, n) == 0;
    }
};

// Narrows the range without touching the text. Dropping '\r' lets files with Windows line ends
// parse the same way, and a line of blanks ends up with size 0, which load() takes as a blank
// line.
void trim(Str &s) {
    while (s.begin < s.end && (*s.begin == ' ' || *s.begin == '\t' || *s.begin == '\r')) ++s.begin;
    while (s.end > s.begin && (s.end[-1] == ' ' || s.end[-1] == '\t' || s.end[-1] == '\r')) --s.end;
}

// A cursor over the text. The line number counts the lines consumed so far, so right after a read
// it is the one-based number of the line just read.
class Reader {
public:
    Reader(const char *begin, const char *end) : _pos(begin), _end(end), _line(0) {}

    // False only at the end of the text; a blank line is true with an empty range. A last line
    // without a newline is still returned, while a newline at the very end adds no extra line:
    // "a\n" gives "a" and then false.
    bool readLine(Str &out) {
        if (_pos >= _end) return false;
        out.begin = _pos;
        while (_pos < _end && *_pos != '\n') ++_pos;
        out.end = _pos;
        if (_pos < _end) ++_pos;
        ++_line;
        trim(out);
        return true;
    }

    // "key: value"; false when the line is missing or has no colon.
    bool readEntry(Str &key, Str &value) {
        Str line;
        if (!readLine(line)) return false;
        // Splits at the first colon, so the value may contain further ones. A line without a colon
        // has been consumed by the time this returns false.
        const char *colon = line.begin;
        while (colon < line.end && *colon != ':') ++colon;
        if (colon == line.end) return false;
        key = {line.begin, colon};
        value = {colon + 1, line.end};
        trim(key);
        trim(value);
        return true;
    }

    // Looks at the next line without consuming it.
    bool peekEntryKey(Str &key) {
        // Reads the entry for real and then puts the position and the line count back. Restoring
        // both keeps the numbers in error messages right when the line is read again.
        const char *savedPos = _pos;
        int savedLine = _line;
        Str value;
        bool ok = readEntry(key, value);
        _pos = savedPos;
        _line = savedLine;
        return ok;
    }

    int line() const { return _line; }

private:
    const char *_pos;
    const char *_end;
    int _line;
};

// Splits "a, b, c" into at most 4 trimmed fields; the count found.
int splitTuple(const Str &value, Str tuple[4]) {
    // An empty value still counts as one empty field, and so does the gap after a trailing comma:
    // "1, 2," gives 3. Callers compare the count exactly and so refuse both where they want two
    // numbers.
    int count = 0;
    const char *p = value.begin;
    while (count < 4) {
        const char *start = p;
        while (p < value.end && *p != ',') ++p;
        tuple[count] = {start, p};
        trim(tuple[count]);
        ++count;
        // Stops with p at the end of the value, which is how the return below tells a complete
        // split from one with text left over.
        if (p >= value.end) break;
        ++p;
    }
    // Text after a fourth comma means more fields than the tuple holds; -1 matches no count a
    // caller asks for.
    return p < value.end ? -1 : count;
}

// The range is copied because strtol() needs a terminated string. The whole field must be a
// number, so "12x" fails, and out is written only on success. The limit of a billion either way
// fits an int and also leaves room for the sum of two such numbers, which readRegion() relies on
// when it adds a size to a position.
bool toInt(const Str &s, int &out) {
    if (s.size() == 0 || s.size() > 15) return false;
    char buf[16];
    std::memcpy(buf, s.begin, s.size());
    buf[s.size()] = 0;
    char *endp = nullptr;
    long v = std::strtol(buf, &endp, 10);
    if (*endp != 0 || v < -1000000000L || v > 1000000000L) return false;
    out = static_cast<int>(v);
    return true;
}

int indexOf(const char *const *names, int count, const Str &s) {
    for (int i = 0; i < count; ++i)
        if (s.equals(names[i])) return i;
    return -1;
}

// The position in each table is the numeric value of the enumerator: "RGB565" at 4 is
// Format_RGB565, and "Linear" at 2 is TextureFilter_Linear. The results of indexOf() are cast
// straight to the enums, so tables and enums must change together. Slot 0 is no usable setting,
// and callers refuse it along with -1.
const char *const formatNames[] = {"", "Alpha", "Intensity", "LuminanceAlpha", "RGB565", "RGBA4444", "RGB888",
                                   "RGBA8888"};
const char *const filterNames[] = {"",
                                   "Nearest",
                                   "Linear",
                                   "MipMap",
                                   "MipMapNearestNearest",
                                   "MipMapLinearNearest",
                                   "MipMapNearestLinear",
                                   "MipMapLinearLinear"};

} // namespace

Atlas::Atlas(const String &path, TextureLoader *textureLoader, bool createTexture) : _textureLoader(textureLoader) {
    // Takes whichever separator comes last, so both path styles work: "a/b/hero.atlas" gives the
    // directory "a/b", and a bare file name gives an empty one.
    int dirLength = path.lastIndexOf('/');
    int backslash = path.lastIndexOf('\\');
    if (backslash > dirLength) dirLength = backslash;
    String dir = dirLength >= 0 ? path.substring(0, dirLength) : String("");
    int length = 0;
    char *data = SpineExtension::readFile(path, &length);
    // An empty file counts as unreadable here, whereas the constructor that takes text lets a
    // length of 0 through to load(), which reports that there is no page.
    if (!data || length <= 0) {
        _error = String("Unable to read atlas file: ").append(path.buffer() ? path.buffer() : "");
    } else {
        load(data, length, dir.buffer(), createTexture);
    }
    // Frees the buffer on both paths, since an empty file may still have produced one.
    if (data) SpineExtension::free(data, __FILE__, __LINE__);
}

Atlas::Atlas(const char *data, int length, const char *dir, TextureLoader *textureLoader, bool createTexture)
    : _textureLoader(textureLoader) {
    if (!data || length < 0) {
        _error = "Invalid atlas: no data";
        return;
    }
    load(data, length, dir, createTexture);
}

Atlas::~Atlas() {
    // Has to come before the pages are deleted, because the texture handles are read from them.
    // The loader must therefore outlive the atlas. Every page is passed to unload(), whatever
    // createTexture was.
    if (_textureLoader) {
        for (size_t i = 0; i < _pages.size(); ++i) _textureLoader->unload(_pages[i]->getRendererObject());
    }
    deleteAll(_pages);
    deleteAll(_regions);
}

// Mirrors the regions vertically: a v of 0.25 becomes 0.75, and a second call turns it back.
// Attachments created earlier hold their own coordinates and do not follow, so flip before
// creating them.
void Atlas::flipV() {
    for (size_t i = 0; i < _regions.size(); ++i) {
        AtlasRegion &region = *_regions[i];
        region.v = 1 - region.v;
        region.v2 = 1 - region.v2;
    }
}

AtlasRegion *Atlas::findRegion(const String &name) {
    for (size_t i = 0; i < _regions.size(); ++i)
        if (_regions[i]->name == name) return _regions[i];
    return nullptr;
}

namespace {

// Reads a page's settings after its name line; the failure's text, or null.
const char *readPageSettings(Reader &reader, AtlasPage &page) {
    Str key, value, tuple[4];
    // The settings come in a fixed order: size, format, filter, repeat. Only size may be left out,
    // so the key is looked at first and the line consumed only if it is that one. Without it the
    // page keeps a width and height of 0, and readRegion() refuses any region on it.
    if (!reader.peekEntryKey(key)) return "page without settings";
    if (key.equals("size")) {
        reader.readEntry(key, value);
        if (splitTuple(value, tuple) != 2 || !toInt(tuple[0], page.width) || !toInt(tuple[1], page.height) ||
            page.width <= 0 || page.height <= 0) {
            return "bad page size";
        }
    }
    if (!reader.readEntry(key, value) || !key.equals("format")) return "expected \"format:\"";
    int format = indexOf(formatNames, 8, value);
    if (format <= 0) return "unknown format";
    page.format = static_cast<Format>(format);
    if (!reader.readEntry(key, value) || !key.equals("filter") || splitTuple(value, tuple) != 2) {
        return "expected \"filter: min, mag\"";
    }
    int minFilter = indexOf(filterNames, 8, tuple[0]), magFilter = indexOf(filterNames, 8, tuple[1]);
    if (minFilter <= 0 || magFilter <= 0) return "unknown filter";
    page.minFilter = static_cast<TextureFilter>(minFilter);
    page.magFilter = static_cast<TextureFilter>(magFilter);
    if (!reader.readEntry(key, value) || !key.equals("repeat")) return "expected \"repeat:\"";
    // Starts with both axes clamped, so the branches below only switch on the repeating ones and
    // "none" needs no action.
    page.uWrap = TextureWrap_ClampToEdge;
    page.vWrap = TextureWrap_ClampToEdge;
    if (value.equals("x"))
        page.uWrap = TextureWrap_Repeat;
    else if (value.equals("y"))
        page.vWrap = TextureWrap_Repeat;
    else if (value.equals("xy"))
        page.uWrap = page.vWrap = TextureWrap_Repeat;
    else if (!value.equals("none"))
        return "unknown repeat";
    return nullptr;
}

// The optional "split" and, only after it, "pad" lines; false for a malformed one.
bool readSplitsAndPads(Reader &reader, AtlasRegion &region) {
    Str key, value, tuple[4];
    for (Vector<int> *target : {&region.splits, &region.pads}) {
        if (!reader.peekEntryKey(key)) break; // reported as the missing "orig" by the caller
        if (!key.equals(target == &region.splits ? "split" : "pad")) {
            if (target == &region.splits) continue; // no split: no pad either, checked by the caller
            break;
        }
        reader.readEntry(key, value);
        int v[4];
        if (splitTuple(value, tuple) != 4 || !toInt(tuple[0], v[0]) || !toInt(tuple[1], v[1]) ||
            !toInt(tuple[2], v[2]) || !toInt(tuple[3], v[3])) {
            return false;
        }
        // Reached only when all four numbers parsed, so a list ends up either empty or with
        // exactly four values.
        for (int i = 0; i < 4; ++i) target->add(v[i]);
    }
    return true;
}

// Reads a region's lines after its name line; the failure's text, or null.
const char *readRegion(Reader &reader, AtlasRegion &region, const AtlasPage &page) {
    Str key, value, tuple[4];
    // The lines of a region come in a fixed order as well: rotate, xy, size, the optional ones,
    // orig, offset, index. A failure can leave the region half filled; load() then deletes it.
    if (!reader.readEntry(key, value) || !key.equals("rotate")) return "expected \"rotate:\"";
    if (value.equals("true"))
        region.degrees = 90;
    else if (value.equals("false"))
        region.degrees = 0;
    else if (!toInt(value, region.degrees))
        return "bad rotate";
    // The flag stands for exactly 90 degrees. Other angles are kept in degrees alone.
    region.rotate = region.degrees == 90;

    int x, y, w, h;
    if (!reader.readEntry(key, value) || !key.equals("xy") || splitTuple(value, tuple) != 2 || !toInt(tuple[0], x) ||
        !toInt(tuple[1], y)) {
        return "expected \"xy: x, y\"";
    }
    if (!reader.readEntry(key, value) || !key.equals("size") || splitTuple(value, tuple) != 2 ||
        !toInt(tuple[0], w) || !toInt(tuple[1], h) || w < 0 || h < 0) {
        return "expected \"size: width, height\"";
    }
    region.x = x;
    region.y = y;
    region.width = w;
    region.height = h;
    // Guards the divisions below, since the size line of a page is optional.
    if (page.width <= 0 || page.height <= 0) return "region on a page without size";
    float pw = static_cast<float>(page.width), ph = static_cast<float>(page.height);
    region.u = x / pw;
    region.v = y / ph;
    // At 90 degrees the region lies on its side, so its height runs along the page's x axis. A
    // region of 30 by 10 at (5, 5) on a page of 100 by 100 ends at u2 = 0.15 and v2 = 0.35,
    // against 0.35 and 0.15 upright.
    if (region.rotate) {
        region.u2 = (x + h) / pw;
        region.v2 = (y + w) / ph;
    } else {
        region.u2 = (x + w) / pw;
        region.v2 = (y + h) / ph;
    }

    if (!readSplitsAndPads(reader, region)) return "bad split or pad";
    int ow, oh, ox, oy;
    if (!reader.readEntry(key, value) || !key.equals("orig") || splitTuple(value, tuple) != 2 ||
        !toInt(tuple[0], ow) || !toInt(tuple[1], oh)) {
        return "expected \"orig: width, height\"";
    }
    if (!reader.readEntry(key, value) || !key.equals("offset") || splitTuple(value, tuple) != 2 ||
        !toInt(tuple[0], ox) || !toInt(tuple[1], oy)) {
        return "expected \"offset: x, y\"";
    }
    region.originalWidth = ow;
    region.originalHeight = oh;
    region.offsetX = static_cast<float>(ox);
    region.offsetY = static_cast<float>(oy);
    if (!reader.readEntry(key, value) || !key.equals("index") || !toInt(value, region.index)) {
        return "expected \"index:\"";
    }
    return nullptr;
}

} // namespace

void Atlas::load(const char *begin, int length, const char *dir, bool createTexture) {
    Reader reader(begin, begin + length);
    AtlasPage *page = nullptr;
    Vector<AtlasPage *> newPages;
    Vector<AtlasRegion *> newRegions;
    Str line;
    // Doubles as the failure flag: an empty message means all is well so far, and the loop stops
    // as soon as there is text in it.
    char message[160];
    message[0] = 0;

    // Reports the last line consumed. When a peek fails, that is the line before the missing one.
    auto fail = [&](const char *what) {
        std::snprintf(message, sizeof(message), "Invalid atlas: line %d: %s", reader.line(), what);
    };

    while (!message[0] && reader.readLine(line)) {
        // The only thing that ends a page. Extra blank lines before or between pages do no harm,
        // but one inside a region's block breaks the expected order and fails.
        if (line.size() == 0) {
            page = nullptr;
            continue;
        }
        if (!page) {
            String name(line.begin, line.size());
            page = new (__FILE__, __LINE__) AtlasPage(name);
            // Listed before its settings are read, so the cleanup below finds it if they are
            // refused. The same goes for regions.
            newPages.add(page);
            // Joins with one slash: "a/b" and "hero.png" give "a/b/hero.png". A null or empty
            // directory leaves the name as it is.
            String path(dir ? dir : "");
            if (path.length() > 0 && path.buffer()[path.length() - 1] != '/') path.append("/");
            path.append(name);
            page->texturePath = path;
            if (const char *failure = readPageSettings(reader, *page)) fail(failure);
            continue;
        }

        // A region of the current page.
        AtlasRegion *region = new (__FILE__, __LINE__) AtlasRegion();
        newRegions.add(region);
        region->page = page;
        region->name = String(line.begin, line.size());
        if (const char *failure = readRegion(reader, *region, *page)) fail(failure);
    }

    if (!message[0] && newPages.size() == 0) std::snprintf(message, sizeof(message), "Invalid atlas: no page");
    if (message[0]) {
        deleteAll(newPages);
        deleteAll(newRegions);
        _error = message;
        return;
    }
    // From here on the atlas owns the objects, and its destructor deletes them.
    _pages.addAll(newPages);
    _regions.addAll(newRegions);
    // Waits until the whole text was accepted, so the loader never receives a page that is about
    // to be deleted.
    if (createTexture && _textureLoader) {
        for (size_t i = 0; i < _pages.size(); ++i) _textureLoader->load(*_pages[i], _pages[i]->texturePath);
    }
}

} // namespace spine
