/*
 * Keeps linked GL programs on disk and loads them back. Saving and loading build the same header
 * from the driver text and the stages: its hash names the file, and its full bytes are compared on
 * loading, so two programs with the same hash cannot be mistaken for each other. The size, header,
 * length and checksum are checked before the binary reaches GL, and a failed check makes load
 * return false. Saving writes a temporary file and renames it into place. Both directions call GL,
 * so they need a current context.
 */
#include "renderer/gfx-gles3/GLES3ProgramCache.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/Log.h"
#include "renderer/gfx-gles3/GLES3Loader.h"

namespace qz::gfx {

namespace {

using Stages = std::vector<std::pair<uint32_t, std::string>>;

constexpr char kMagic[4] = {'Q', 'Z', 'P', 'B'};
// Part of the header, which is hashed for the file name as well as compared, so changing it makes
// load look under other names.
constexpr uint32_t kVersion = 1;

// 64-bit FNV-1a; the product wraps on overflow, as the hash expects, and empty input returns the
// starting value.
uint64_t fnv1a(const void *data, size_t size, uint64_t hash = 14695981039346656037ULL) {
    const auto *bytes = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ULL;
    return hash;
}

// The header every entry starts with: the driver, then every stage's GL type and text, exactly as compiled.
std::string header(const std::string &driver, const Stages &stages) {
    std::string out(kMagic, sizeof(kMagic));
    auto put = [&out](const void *data, size_t size) { out.append(static_cast<const char *>(data), size); };
    // The length before each text keeps the boundaries: without it, characters moved from the end
    // of one text to the start of the next could yield the same bytes.
    auto putText = [&](const std::string &text) {
        const uint64_t length = text.size();
        put(&length, sizeof(length));
        out += text;
    };
    put(&kVersion, sizeof(kVersion));
    putText(driver);
    const auto count = static_cast<uint32_t>(stages.size());
    put(&count, sizeof(count));
    // Order counts: the same stages listed differently give another header and so another entry.
    for (const auto &[type, text] : stages) {
        put(&type, sizeof(type));
        putText(text);
    }
    return out;
}

// What follows the header: the binary's format, length and checksum, then the binary.
struct BinaryRecord {
    // Fields of 4, 4 and 8 bytes leave no padding, so the struct is written and read back as 16
    // raw bytes.
    uint32_t format;
    uint32_t length;
    uint64_t checksum;
};

} // namespace

GLES3ProgramCache::GLES3ProgramCache(std::string folder, std::string driver)
: _folder(std::move(folder)), _driver(std::move(driver)) {
    if (!_folder.empty() && _folder.back() != '/') _folder += '/';
}

std::string GLES3ProgramCache::entryPath(const Stages &stages) const {
    const std::string key = header(_driver, stages);
    // Sixteen hex digits, ".bin" and the terminator take 21 of the 32 characters.
    char name[32];
    std::snprintf(name, sizeof(name), "%016llx.bin", static_cast<unsigned long long>(fnv1a(key.data(), key.size())));
    return _folder + name;
}

bool GLES3ProgramCache::load(uint32_t program, const Stages &stages) const {
    const std::string path = entryPath(stages);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false; // never kept: compiled without a word
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An entry that is there but not used says why: the program is compiled again and its entry rewritten.
    auto ignored = [&path](const char *why) {
        QZ_LOGI("Kept program %s not used: %s; compiling it again.", path.c_str(), why);
        return false;
    };
    const std::string expected = header(_driver, stages);
    // This check comes first because the copy of the record and the subtraction below rely on both
    // header and record being present.
    if (content.size() < expected.size() + sizeof(BinaryRecord)) {
        // Shorter than its own header: cut, or of another driver whose strings are shorter.
        if (content.compare(0, std::string::npos, expected, 0, content.size()) == 0) return ignored("cut short");
        return ignored("written for another driver or other stage texts");
    }
    if (content.compare(0, expected.size(), expected) != 0) {
        return ignored("written for another driver or other stage texts");
    }
    BinaryRecord record{};
    // Copied rather than cast, since the header's length can leave the record at an unaligned
    // offset.
    std::memcpy(&record, content.data() + expected.size(), sizeof(record));
    const size_t start = expected.size() + sizeof(record);
    if (content.size() - start != record.length) return ignored("cut short");
    const char *binary = content.data() + start;
    if (fnv1a(binary, record.length) != record.checksum) return ignored("damaged (its checksum does not hold)");

    glProgramBinary(program, record.format, binary, static_cast<GLsizei>(record.length));
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // The driver may reject a binary it wrote itself, for instance after an update, and only the
    // link status tells.
    if (linked != GL_TRUE) return ignored("the driver refused the binary");
    return true;
}

void GLES3ProgramCache::store(uint32_t program, const Stages &stages) const {
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    // GL reports a length of zero for a program that is not linked, so nothing is written for it.
    if (length <= 0) return;
    std::string binary(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &written, &format, binary.data());
    if (written <= 0) return;
    // The driver may write less than it announced; trimming keeps the stored length and checksum
    // to the real bytes.
    binary.resize(static_cast<size_t>(written));

    std::error_code error;
    // An error here is not examined: without the folder the stream below fails to open and the
    // write is given up there.
    std::filesystem::create_directories(_folder, error);
    const std::string path = entryPath(stages);
    // Written beside the entry and moved over it, so that a reader (another process of the game) never sees half.
    static std::atomic<uint32_t> serial{0};
    // The process id separates processes and the counter separates calls within one, so no two
    // writers share a temporary file.
    const std::string temporary = path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    {
        // The enclosing block ends before the rename, so the stream has been flushed and closed by
        // then.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string head = header(_driver, stages);
        const BinaryRecord record{format, static_cast<uint32_t>(binary.size()), fnv1a(binary.data(), binary.size())};
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
        out.write(reinterpret_cast<const char *>(&record), sizeof(record));
        out.write(binary.data(), static_cast<std::streamsize>(binary.size()));
        if (!out.good()) {
            out.close();
            std::filesystem::remove(temporary, error);
            return;
        }
    }
    // Replaces an existing entry; with the error code passed in, failure does not throw and the
    // temporary file is removed.
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
}

} // namespace qz::gfx
