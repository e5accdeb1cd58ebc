#include "packs/pack_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// ------------------------------------------------------- loading libarchive

constexpr const char* LIBARCHIVE_SONAME = "libarchive.so.13";

// The few calls of libarchive the reader makes, looked up once. Each member
// has the type of the function of the same name.
struct libarchive_calls {
    decltype(&archive_read_new) read_new = nullptr;
    decltype(&archive_read_support_format_all) support_format_all = nullptr;
    decltype(&archive_read_support_filter_gzip) support_filter_gzip = nullptr;
    decltype(&archive_read_support_filter_bzip2) support_filter_bzip2 = nullptr;
    decltype(&archive_read_support_filter_xz) support_filter_xz = nullptr;
    decltype(&archive_read_support_filter_lzma) support_filter_lzma = nullptr;
    decltype(&archive_read_support_filter_lzip) support_filter_lzip = nullptr;
    decltype(&archive_read_support_filter_zstd) support_filter_zstd = nullptr;
    decltype(&archive_read_support_filter_compress) support_filter_compress = nullptr;
    decltype(&archive_read_support_filter_lz4) support_filter_lz4 = nullptr;
    decltype(&archive_read_set_options) set_options = nullptr;
    decltype(&archive_read_open_fd) open_fd = nullptr;
    decltype(&archive_read_open_memory) open_memory = nullptr;
    decltype(&archive_read_next_header) next_header = nullptr;
    decltype(&archive_read_data) read_data = nullptr;
    decltype(&archive_read_free) read_free = nullptr;
    decltype(&archive_error_string) error_string = nullptr;
    decltype(&archive_entry_pathname) entry_pathname = nullptr;
    decltype(&archive_entry_filetype) entry_filetype = nullptr;
    decltype(&archive_entry_hardlink) entry_hardlink = nullptr;
    decltype(&archive_entry_size) entry_size = nullptr;
    decltype(&archive_entry_is_encrypted) entry_is_encrypted = nullptr;
};

template <typename Call>
bool look_up(void* library, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

bool look_up_all(void* library, libarchive_calls& calls)
{
    return look_up(library, "archive_read_new", calls.read_new) &&
           look_up(library, "archive_read_support_format_all", calls.support_format_all) &&
           look_up(library, "archive_read_support_filter_gzip", calls.support_filter_gzip) &&
           look_up(library, "archive_read_support_filter_bzip2", calls.support_filter_bzip2) &&
           look_up(library, "archive_read_support_filter_xz", calls.support_filter_xz) &&
           look_up(library, "archive_read_support_filter_lzma", calls.support_filter_lzma) &&
           look_up(library, "archive_read_support_filter_lzip", calls.support_filter_lzip) &&
           look_up(library, "archive_read_support_filter_zstd", calls.support_filter_zstd) &&
           look_up(library, "archive_read_support_filter_compress", calls.support_filter_compress) &&
           look_up(library, "archive_read_support_filter_lz4", calls.support_filter_lz4) &&
           look_up(library, "archive_read_set_options", calls.set_options) &&
           look_up(library, "archive_read_open_fd", calls.open_fd) &&
           look_up(library, "archive_read_open_memory", calls.open_memory) &&
           look_up(library, "archive_read_next_header", calls.next_header) &&
           look_up(library, "archive_read_data", calls.read_data) &&
           look_up(library, "archive_read_free", calls.read_free) &&
           look_up(library, "archive_error_string", calls.error_string) &&
           look_up(library, "archive_entry_pathname", calls.entry_pathname) &&
           look_up(library, "archive_entry_filetype", calls.entry_filetype) &&
           look_up(library, "archive_entry_hardlink", calls.entry_hardlink) &&
           look_up(library, "archive_entry_size", calls.entry_size) &&
           look_up(library, "archive_entry_is_encrypted", calls.entry_is_encrypted);
}

// Null when libarchive is not on the machine; loaded once, on first use, and
// kept for the rest of the run.
const libarchive_calls* libarchive()
{
    static std::once_flag loaded;
    static libarchive_calls calls;
    static bool usable = false;
    std::call_once(loaded, [] {
        void* library = dlopen(LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
        usable = library != nullptr && look_up_all(library, calls);
    });
    return usable ? &calls : nullptr;
}

// ------------------------------------------------------------ entry names

// libarchive gives a name in the character set of the calling thread's
// locale, and gives none at all for a name it cannot convert to it: in the
// C locale the program runs in, every name that is not ASCII. A reading
// runs in a UTF-8 locale of its thread's own, so every name comes as UTF-8,
// the program's spelling of names that are not plain ASCII.
constexpr const char* UTF8_LOCALE_NAME = "C.UTF-8";

// Null when the machine has no UTF-8 locale (names that are not ASCII then
// take stand-in names); made once, kept for the rest of the run.
locale_t utf8_locale()
{
    static locale_t made = newlocale(LC_CTYPE_MASK, UTF8_LOCALE_NAME, static_cast<locale_t>(0));
    return made;
}

// The UTF-8 locale on this thread while it lives.
class utf8_names {
public:
    utf8_names()
        : previous_(utf8_locale() != static_cast<locale_t>(0) ? uselocale(utf8_locale())
                                                              : static_cast<locale_t>(0))
    {
    }
    utf8_names(const utf8_names&) = delete;
    utf8_names& operator=(const utf8_names&) = delete;
    ~utf8_names()
    {
        if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
    }

private:
    locale_t previous_;
};

// A zip name not flagged as UTF-8 is in the code page of the DOS that
// wrote it, as the zip format has it; a flagged one is UTF-8 whatever this
// says.
constexpr const char* READ_OPTIONS = "zip:hdrcharset=CP437";

// ------------------------------------------------------------ one reading

constexpr size_t READ_CHUNK_BYTES = 65536;
// libarchive reads a file descriptor in blocks of this size.
constexpr size_t FILE_BLOCK_BYTES = 65536;

// One pass over a pack: the open archive and the file under it.
class pack_reading {
public:
    pack_reading() = default;
    pack_reading(const pack_reading&) = delete;
    pack_reading& operator=(const pack_reading&) = delete;
    ~pack_reading()
    {
        if (archive_ != nullptr) calls_->read_free(archive_);
        if (descriptor_ >= 0) close(descriptor_);
    }

    bool open(const pack_source& source, std::string& problem);
    // After a failed open: libarchive read the bytes and knew no format.
    bool format_unknown() const { return format_unknown_; }
    // ARCHIVE_OK with the next entry, ARCHIVE_EOF at the end, or a failure
    // (the problem said).
    int next(archive_entry** entry, std::string& problem);
    bool read(uint64_t claimed_size, pack_entry_bytes& bytes, std::string& problem);
    const libarchive_calls& calls() const { return *calls_; }

private:
    bool open_file(const std::string& path, std::string& problem);
    std::string last_error() const;

    // First, so that the locale is the reading's from its open to its free.
    utf8_names names_;
    const libarchive_calls* calls_ = nullptr;
    archive* archive_ = nullptr;
    int descriptor_ = -1;
    bool format_unknown_ = false;
};

std::string pack_reading::last_error() const
{
    const char* text = calls_->error_string(archive_);
    std::string said = text != nullptr ? text : "no reason given";
    // libarchive may quote a name of the pack's: no byte of it may act on a
    // terminal.
    for (char& byte : said) {
        auto code = static_cast<unsigned char>(byte);
        if (code < ' ' || code >= 0x7F) byte = '?';
    }
    return said;
}

// Only a plain file is read: a FIFO or a device could keep a read waiting
// for ever, so the open does not block and anything else is refused.
bool pack_reading::open_file(const std::string& path, std::string& problem)
{
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "not a plain file";
        return false;
    }
    fcntl(descriptor_, F_SETFL, fcntl(descriptor_, F_GETFL) & ~O_NONBLOCK);
    return true;
}

// The decompressors built into libarchive only: the filters that would run
// an outside program on the pack's bytes are never enabled.
void enable_formats(const libarchive_calls& calls, archive* reader)
{
    calls.support_format_all(reader);
    calls.support_filter_gzip(reader);
    calls.support_filter_bzip2(reader);
    calls.support_filter_xz(reader);
    calls.support_filter_lzma(reader);
    calls.support_filter_lzip(reader);
    calls.support_filter_zstd(reader);
    calls.support_filter_compress(reader);
    calls.support_filter_lz4(reader);
}

bool pack_reading::open(const pack_source& source, std::string& problem)
{
    calls_ = libarchive();
    if (calls_ == nullptr) {
        problem = "packs need libarchive (" + std::string(LIBARCHIVE_SONAME) + "), which is missing";
        return false;
    }
    if (source.bytes == nullptr && !open_file(source.path, problem)) return false;
    archive_ = calls_->read_new();
    if (archive_ == nullptr) {
        problem = std::strerror(ENOMEM);
        return false;
    }
    enable_formats(*calls_, archive_);
    calls_->set_options(archive_, READ_OPTIONS);
    int status = source.bytes != nullptr
                     ? calls_->open_memory(archive_, source.bytes, source.size)
                     : calls_->open_fd(archive_, descriptor_, FILE_BLOCK_BYTES);
    if (status == ARCHIVE_OK) return true;
    format_unknown_ = true;
    problem = "not a pack that can be read (" + last_error() + ")";
    return false;
}

int pack_reading::next(archive_entry** entry, std::string& problem)
{
    int status = calls_->next_header(archive_, entry);
    if (status == ARCHIVE_WARN) status = ARCHIVE_OK;
    if (status != ARCHIVE_OK && status != ARCHIVE_EOF) problem = "a damaged pack (" + last_error() + ")";
    return status;
}

// Keeps the first PACK_ENTRY_HEAD_BYTES and the last PACK_ENTRY_TAIL_BYTES of
// what is decompressed, and stops at the bound.
bool pack_reading::read(uint64_t claimed_size, pack_entry_bytes& bytes, std::string& problem)
{
    bool head_only = claimed_size > PACK_ENTRY_MOST_DECOMPRESSED;
    std::vector<uint8_t> chunk(READ_CHUNK_BYTES);
    uint64_t total = 0;
    for (;;) {
        la_ssize_t got = calls_->read_data(archive_, chunk.data(), chunk.size());
        if (got < 0) {
            problem = "a damaged entry (" + last_error() + ")";
            return false;
        }
        if (got == 0) break;
        auto count = static_cast<size_t>(got);
        size_t to_head = std::min(count, PACK_ENTRY_HEAD_BYTES - bytes.head.size());
        bytes.head.insert(bytes.head.end(), chunk.begin(), chunk.begin() + to_head);
        bytes.tail.insert(bytes.tail.end(), chunk.begin(), chunk.begin() + count);
        if (bytes.tail.size() > PACK_ENTRY_TAIL_BYTES)
            bytes.tail.erase(bytes.tail.begin(), bytes.tail.end() - PACK_ENTRY_TAIL_BYTES);
        total += count;
        bool head_full = bytes.head.size() == PACK_ENTRY_HEAD_BYTES;
        if ((head_only && head_full) || total > PACK_ENTRY_MOST_DECOMPRESSED) {
            bytes.tail.clear();
            bytes.size = std::max(claimed_size, total);
            bytes.whole = false;
            return true;
        }
    }
    bytes.size = total;
    bytes.whole = true;
    return true;
}

// ------------------------------------------------------------ the entries

// How much of a name is kept: all of it up to PACK_NAME_MOST_BYTES, else
// as much as ends on a whole UTF-8 character.
size_t longest_name_within(std::string_view name)
{
    constexpr unsigned char CONTINUATION_MASK = 0xC0;
    constexpr unsigned char CONTINUATION = 0x80;
    if (name.size() <= PACK_NAME_MOST_BYTES) return name.size();
    size_t kept = PACK_NAME_MOST_BYTES;
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & CONTINUATION_MASK) == CONTINUATION)
        --kept;
    return kept;
}

// Leading "/" and "./" say nothing about where an entry stands in its pack.
std::string entry_name_of(const char* spelt)
{
    std::string_view name = spelt;
    for (;;) {
        if (!name.empty() && name.front() == '/') {
            name.remove_prefix(1);
        } else if (name.substr(0, 2) == "./") {
            name.remove_prefix(2);
        } else {
            break;
        }
    }
    return std::string(name.substr(0, longest_name_within(name)));
}

// What an entry whose name libarchive cannot give (bytes its character set
// has no characters for) is listed as: by its place among the pack's
// headers, which is the same at every reading.
std::string stand_in_name(size_t header)
{
    return "(entry " + std::to_string(header + 1) + ", its name unreadable)";
}

// A plain file: folders, links, devices and a tar's second name for a file
// already read are no pictures of their own. `header` counts the pack's
// headers from 0.
bool is_plain_entry(const libarchive_calls& calls, archive_entry* entry, size_t header,
                    std::string& name)
{
    if (calls.entry_filetype(entry) != AE_IFREG || calls.entry_hardlink(entry) != nullptr)
        return false;
    const char* spelt = calls.entry_pathname(entry);
    name = spelt != nullptr ? entry_name_of(spelt) : stand_in_name(header);
    return !name.empty();
}

pack_entry describe_entry(const libarchive_calls& calls, archive_entry* entry, const std::string& name)
{
    pack_entry described;
    described.name = name;
    int64_t size = calls.entry_size(entry);
    described.size = size > 0 ? static_cast<uint64_t>(size) : 0;
    described.encrypted = calls.entry_is_encrypted(entry) != 0;
    return described;
}

bool read_entry_data(pack_reading& reading, const pack_entry& entry, pack_entry_bytes& bytes,
                     std::string& problem)
{
    if (entry.encrypted) {
        problem = "an encrypted entry";
        return false;
    }
    return reading.read(entry.size, bytes, problem);
}

// Hands each plain file to `take`, in the pack's order, until it returns
// false or the pack ends. False, with the problem, when the pack cannot be
// read through.
template <typename Take>
bool each_plain_entry(pack_reading& reading, Take take, std::string& problem)
{
    archive_entry* entry = nullptr;
    for (size_t seen = 0;; ++seen) {
        int status = reading.next(&entry, problem);
        if (status == ARCHIVE_EOF) return true;
        if (status != ARCHIVE_OK) return false;
        std::string name;
        if (is_plain_entry(reading.calls(), entry, seen, name) &&
            !take(describe_entry(reading.calls(), entry, name)))
            return true;
    }
}

// What an entry costs a listing at most: its name twice and the entry twice
// (in the map that puts the names in order, its key and its value, and then
// in the listing), and the map's node.
size_t listed_bytes(const pack_entry& entry)
{
    constexpr size_t MAP_NODE_BYTES = 4 * sizeof(void*);
    return 2 * entry.name.size() + 2 * sizeof(pack_entry) + MAP_NODE_BYTES;
}

std::string listing_cut_short(size_t listed)
{
    return "only its first " + std::to_string(listed) + " files are listed: a listing holds at most " +
           std::to_string(PACK_LISTING_MOST_BYTES >> 20) + " MiB of names";
}

}  // namespace

bool is_pack_name(std::string_view name)
{
    static const char* const endings[] = {
        ".zip", ".7z",      ".rar",     ".lha",    ".lzh",      ".tar", ".tar.gz", ".tgz",
        ".tar.bz2", ".tbz", ".tbz2",    ".tar.xz", ".txz",      ".tar.zst", ".tzst", ".tar.lz",
        ".tar.lzma", ".tlz", ".tar.z",  ".taz",    ".cab",      ".iso", ".cpio",   ".xar",
    };
    for (const char* ending : endings) {
        size_t length = std::strlen(ending);
        if (name.size() <= length) continue;
        std::string_view end = name.substr(name.size() - length);
        if (std::equal(end.begin(), end.end(), ending, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return true;
    }
    return false;
}

std::vector<uint8_t> entry_last_bytes(const pack_entry_bytes& bytes, size_t count)
{
    if (!bytes.whole || count > bytes.size) return {};
    const std::vector<uint8_t>& from = bytes.size <= bytes.head.size() ? bytes.head : bytes.tail;
    if (count > from.size()) return {};
    return std::vector<uint8_t>(from.end() - static_cast<std::ptrdiff_t>(count), from.end());
}

bool is_no_pack(const std::string& path)
{
    pack_reading reading;
    std::string problem;
    return !reading.open({path, nullptr, 0}, problem) && reading.format_unknown();
}

bool list_pack(const pack_source& source, pack_listing& listing, std::string& problem)
{
    pack_reading reading;
    if (!reading.open(source, problem)) return false;
    std::map<std::string, pack_entry> found;
    size_t held = 0;
    listing.cut_short.clear();
    bool read_through = each_plain_entry(
        reading,
        [&](const pack_entry& entry) {
            held += listed_bytes(entry);
            if (held > PACK_LISTING_MOST_BYTES) {
                listing.cut_short = listing_cut_short(found.size());
                return false;
            }
            found.emplace(entry.name, entry);
            return true;
        },
        problem);
    if (!read_through) return false;
    listing.entries.clear();
    for (auto& named : found) listing.entries.push_back(std::move(named.second));
    return true;
}

bool read_pack_entry(const pack_source& source, const std::string& name, pack_entry_bytes& bytes,
                     std::string& problem)
{
    pack_reading reading;
    if (!reading.open(source, problem)) return false;
    bool found = false;
    bool read = false;
    bool read_through = each_plain_entry(
        reading,
        [&](const pack_entry& entry) {
            if (entry.name != name) return true;
            found = true;
            read = read_entry_data(reading, entry, bytes, problem);
            return false;
        },
        problem);
    if (read_through && !found) problem = std::strerror(ENOENT);
    return found && read;
}

bool read_every_entry(const pack_source& source, const pack_visitor& visit, std::string& problem)
{
    pack_reading reading;
    if (!reading.open(source, problem)) return false;
    return each_plain_entry(
        reading,
        [&](const pack_entry& entry) {
            pack_entry_bytes bytes;
            std::string entry_problem;
            bool read = read_entry_data(reading, entry, bytes, entry_problem);
            visit(entry, read ? &bytes : nullptr, entry_problem);
            return true;
        },
        problem);
}

std::string flat_entry_name(const std::string& name)
{
    constexpr unsigned char FIRST_PRINTABLE = 0x20;
    constexpr unsigned char DELETE = 0x7F;
    std::string flat;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        if (part == "." || part == "..") part = "_";
        for (char& byte : part) {
            auto code = static_cast<unsigned char>(byte);
            if (code < FIRST_PRINTABLE || code == DELETE || byte == ':') byte = '_';
        }
        flat += (flat.empty() ? "" : "_") + part;
    }
    // A name of its own that hides nothing: never empty, never a dot-file.
    if (flat.empty() || flat[0] == '.') flat.insert(0, "_");
    return flat;
}
