// The pack reader on any bytes, as a pack of any format libarchive knows,
// from an exact-size copy so that a read outside the bytes shows. Checks the
// listing against its rules (name order, each name once, none empty,
// starting with '/' or longer than the bound), that every listed file
// either reads within the reader's bounds or gives a one-line problem, and that the reading of the
// whole pack in its own order agrees with the listing. libarchive itself is
// not instrumented: the coverage guiding the run is the reader's own.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "packs/pack_reader.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void check_bytes(const pack_entry_bytes& bytes)
{
    check(bytes.head.size() <= PACK_ENTRY_HEAD_BYTES);
    check(bytes.tail.size() <= PACK_ENTRY_TAIL_BYTES);
    check(bytes.head.size() <= bytes.size);
    check(bytes.whole || bytes.tail.empty());
    check(!bytes.whole || bytes.size <= PACK_ENTRY_MOST_DECOMPRESSED);
    check(!bytes.whole || bytes.head.size() == std::min<uint64_t>(bytes.size, PACK_ENTRY_HEAD_BYTES));
}

void check_problem(const std::string& problem)
{
    check(!problem.empty());
    for (char byte : problem) check(static_cast<unsigned char>(byte) >= ' ' && byte != 0x7F);
}

void check_listing(const pack_source& source, const pack_listing& listing)
{
    std::string previous;
    for (const pack_entry& entry : listing.entries) {
        check(!entry.name.empty() && entry.name[0] != '/');
        check(entry.name.size() <= PACK_NAME_MOST_BYTES);
        check(previous.empty() || previous < entry.name);
        previous = entry.name;
        pack_entry_bytes bytes;
        std::string problem;
        if (read_pack_entry(source, entry.name, bytes, problem)) {
            check_bytes(bytes);
        } else {
            check_problem(problem);
        }
        std::string flat = flat_entry_name(entry.name);
        check(!flat.empty() && flat[0] != '.' && flat.find('/') == std::string::npos);
        for (char byte : flat) check(static_cast<unsigned char>(byte) >= ' ' && byte != 0x7F);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> exact(data, data + size);
    pack_source source{"", exact.data(), exact.size()};
    pack_listing listing;
    std::string problem;
    bool listed = list_pack(source, listing, problem);
    if (!listed) {
        check_problem(problem);
        return 0;
    }
    check_listing(source, listing);
    std::set<std::string> seen;
    bool read_through = read_every_entry(
        source,
        [&](const pack_entry& entry, const pack_entry_bytes* bytes, const std::string& entry_problem) {
            seen.insert(entry.name);
            if (bytes != nullptr) check_bytes(*bytes);
            else check_problem(entry_problem);
        },
        problem);
    // Reading the files' bytes may meet damage that skipping them did not;
    // read through, it sees the files listed, no more and no fewer.
    std::set<std::string> listed_names;
    for (const pack_entry& entry : listing.entries) listed_names.insert(entry.name);
    check(!read_through || seen == listed_names);
    return 0;
}
