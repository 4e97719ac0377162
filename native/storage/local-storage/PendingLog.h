#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qz::storage {

// One change of the local store: set a key to a value, remove a key, or clear the table.
struct StoreChange {
    enum class Kind : uint8_t { Set = 'S', Remove = 'R', Clear = 'C' };
    Kind kind{Kind::Set};
    std::string key;
    std::string value;
};

// The store's changes that have not reached the database yet, in an append-only file beside it ("<database>
// .pending-XXXXXX"). A change is in the file once append() returned, so it survives the end of the process
// however the process ends; the database gets the changes in batches, one transaction each, and the file is
// emptied after every batch. The owner holds an exclusive lock on its file while it is open: a file whose lock
// can be taken belongs to a process that ended before its last batch, and the next store to open replays it.
//
// Record: kind (1 byte), key length and value length (32 bits each, little-endian), key, value, and the CRC-32 of
// all of it. A record cut short or damaged ends the file's valid part: its change had not been reported done.
class PendingLog final {
public:
    PendingLog() = default;
    ~PendingLog() { close(); }
    PendingLog(const PendingLog &) = delete;
    PendingLog &operator=(const PendingLog &) = delete;

    // Makes and locks a new file beside the database; false when it cannot (the store then writes directly).
    bool create(const std::string &databasePath);
    bool isOpen() const { return _fd >= 0; }
    // Writes the change whole with one write; false when it did not get into the file whole, and then the file
    // is cut back to where it was, so that no half record stands before the later ones.
    bool append(const StoreChange &change);
    // Empties the file once its changes are in the database.
    bool clear();
    // Removes the file, then closes it; adopted files stay as they are.
    void discard();
    // Closes the file, and the adopted ones, and leaves them for the next store that opens to replay.
    void close();

    // Every file beside the database whose owner ended: `replay` gets its changes in order and answers true
    // once they are in the database, and the file is then removed. A file whose changes the database cannot take
    // now (its disk is full) is adopted: it stays, locked by this log, and `adopt` gets its changes, which the
    // owner keeps until releaseAdopted(). Files of open stores are left alone.
    using Replay = std::function<bool(const std::vector<StoreChange> &changes)>;
    using Adopt = std::function<void(std::vector<StoreChange> &&changes)>;
    void recoverAbandoned(const std::string &databasePath, const Replay &replay, const Adopt &adopt);
    // Removes the adopted files once their changes are in the database.
    void releaseAdopted();

    // Exposed for tests: the records of a file's bytes, up to the first one that is cut short or damaged.
    static std::vector<StoreChange> parse(const std::string &bytes);
    static std::string encode(const StoreChange &change);

private:
    int _fd{-1};
    std::string _path;
    uint64_t _size{0}; // the bytes of whole records in the file
    std::string _record; // reused between appends
    struct Adopted {
        int fd;
        std::string path;
    };
    std::vector<Adopted> _adopted; // abandoned files whose changes the owner holds, locked until written
};

} // namespace qz::storage
