// Packs: the archives the scene publishes its art in (zip, 7z, rar, lha,
// tar and compressed tars, cab, iso), read as folders of their plain files.
// Nothing is ever extracted: an entry's bytes come into memory, and only as
// many as a picture reader keeps. libarchive does the reading; it is loaded
// the first time a pack is opened, so a run that meets no pack never loads
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What is kept of an entry: its first bytes (at least what the viewer reads
// of a file, and one more to tell a longer one) and its last bytes (at least
// a whole SAUCE block).
constexpr size_t PACK_ENTRY_HEAD_BYTES = 65536;
constexpr size_t PACK_ENTRY_TAIL_BYTES = 32768;
// An entry is decompressed to its end (for its last bytes) only up to this
// much; one that says it holds more, or turns out to, is read only as far as
// its head. A zip bomb costs no more than this.
constexpr uint64_t PACK_ENTRY_MOST_DECOMPRESSED = uint64_t{64} << 20;
// The longest name an entry is listed by: a whole path of the machine's. A
// longer one (a tar's extended header may spell a name of any length) is
// cut to this much, so that no name costs more.
constexpr size_t PACK_NAME_MOST_BYTES = 4096;
// What a pack's listing may hold in memory, its names and the bookkeeping
// of each entry: hundreds of thousands of files of short names, sixteen
// thousand of the longest. A pack that needs more is listed as far as this.
constexpr size_t PACK_LISTING_MOST_BYTES = size_t{64} << 20;

// Whether a name ends as a pack's does, letter case ignored: ".zip", ".7z",
// ".tar.gz" and the like. Packs are known by name, so that a folder search
// need not open every file to find them.
bool is_pack_name(std::string_view name);

// Whether a plain file named as a pack holds no pack at all (a text named
// "fake.zip"): libarchive read its first bytes and knew no format. False
// when it is a pack, or when that cannot be told (libarchive missing, the
// file unreadable): what is named as a pack is then taken for one.
bool is_no_pack(const std::string& path);

// Where a pack's bytes come from: a plain file, or memory (the fuzzer's).
struct pack_source {
    std::string path;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

struct pack_entry {
    std::string name;  // as the pack spells it, leading "/" and "./" left out
    uint64_t size = 0;  // what the pack says it holds
    bool encrypted = false;
};

// The plain files of a pack (no folders, links or devices), in name order,
// each name once (the first of several wins).
struct pack_listing {
    std::vector<pack_entry> entries;
    // Empty when every file is listed; otherwise one line saying where the
    // listing stopped and why.
    std::string cut_short;
};

// What was read of one entry.
struct pack_entry_bytes {
    std::vector<uint8_t> head;  // its first bytes, up to PACK_ENTRY_HEAD_BYTES
    std::vector<uint8_t> tail;  // its last bytes, up to PACK_ENTRY_TAIL_BYTES, when whole
    uint64_t size = 0;          // how many bytes it holds (as the pack says, when not whole)
    bool whole = false;         // decompressed to its end: `tail` is its last bytes
};

// The last `count` bytes of the entry, from its head or its tail; empty when
// they were not read (an entry past the bound) or it holds fewer.
std::vector<uint8_t> entry_last_bytes(const pack_entry_bytes& bytes, size_t count);

// False with a one-line problem when the pack cannot be read through: not
// an archive, damaged or cut short part way, encrypted headers, or
// libarchive missing. A listing past PACK_LISTING_MOST_BYTES is true, cut
// short and said to be.
bool list_pack(const pack_source& source, pack_listing& listing, std::string& problem);

// The entry of that name. False with a one-line problem when it is not
// there, is encrypted or is damaged.
bool read_pack_entry(const pack_source& source, const std::string& name, pack_entry_bytes& bytes,
                     std::string& problem);

// Every plain file of the pack in the pack's own order, each read once:
// what a command that takes a whole pack wants. The visitor gets the entry,
// and either its bytes or the problem that kept them back. False with a
// one-line problem when the pack cannot be read through.
using pack_visitor =
    std::function<void(const pack_entry& entry, const pack_entry_bytes* bytes, const std::string& problem)>;
bool read_every_entry(const pack_source& source, const pack_visitor& visit, std::string& problem);

// An entry's name as a file name of its own: folders joined by '_', and
// nothing that could reach outside a folder or act on a terminal ("..",
// '/', '\\', a drive's ':', control bytes each become '_').
std::string flat_entry_name(const std::string& name);
