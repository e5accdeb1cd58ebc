/*
 * Builds test archives with libarchive. write_pack has choose_kind pick a format and filter from
 * the path's ending, sets a passphrase, opens the file, and then streams each member through
 * add_member, which reuses one entry object. A failure at any step still falls through to the
 * single close and free at the end. The writer's error text is read before closing and is reported
 * through a gtest expectation.
 */
#include "support/pack_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

namespace {

// The size check comes first so that the offset given to compare can never go below zero.
bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The format and filter a pack's name asks for.
bool choose_kind(archive* writer, const std::string& path, const std::string& zip_options)
{
    struct kind {
        const char* ending;
        int (*format)(archive*);
        int (*filter)(archive*);
    };
    // The first entry whose ending matches decides the kind. A path that matches none makes
    // choose_kind return false, and nothing is opened.
    static const kind kinds[] = {
        {".zip", archive_write_set_format_zip, archive_write_add_filter_none},
        {".7z", archive_write_set_format_7zip, archive_write_add_filter_none},
        {".tar.gz", archive_write_set_format_pax_restricted, archive_write_add_filter_gzip},
        {".tar.bz2", archive_write_set_format_pax_restricted, archive_write_add_filter_bzip2},
        {".tar.xz", archive_write_set_format_pax_restricted, archive_write_add_filter_xz},
        {".tar.zst", archive_write_set_format_pax_restricted, archive_write_add_filter_zstd},
        {".tar", archive_write_set_format_pax_restricted, archive_write_add_filter_none},
        {".iso", archive_write_set_format_iso9660, archive_write_add_filter_none},
        {".cpio", archive_write_set_format_cpio_newc, archive_write_add_filter_none},
    };
    for (const kind& each : kinds) {
        if (!ends_with(path, each.ending)) continue;
        if (each.format(writer) != ARCHIVE_OK || each.filter(writer) != ARCHIVE_OK) return false;
        // For zip only, the options are split at the first '=' into name and value, so
        // "compression=store" gives option "compression" with value "store". Other formats ignore
        // zip_options.
        if (each.format == archive_write_set_format_zip && !zip_options.empty())
            return archive_write_set_format_option(writer, "zip", zip_options.substr(0, zip_options.find('=')).c_str(),
                                                   zip_options.substr(zip_options.find('=') + 1).c_str()) == ARCHIVE_OK;
        return true;
    }
    return false;
}

bool add_member(archive* writer, archive_entry* entry, const pack_member& member)
{
    // The one entry is reused for every member, so it is cleared first; otherwise fields set for
    // the previous member could carry over.
    archive_entry_clear(entry);
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, member.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry, member.folder ? 0755 : 0644);
    // Folders are declared with size 0, so the header promises no data.
    archive_entry_set_size(entry, member.folder ? 0 : static_cast<la_int64_t>(member.bytes.size()));
    if (archive_write_header(writer, entry) != ARCHIVE_OK) return false;
    // Folders and empty files need only their header.
    if (member.folder || member.bytes.empty()) return true;
    return archive_write_data(writer, member.bytes.data(), member.bytes.size()) ==
           static_cast<la_ssize_t>(member.bytes.size());
}

}  // namespace

bool write_pack(const std::string& path, const std::vector<pack_member>& members,
                const std::string& zip_options)
{
    archive* writer = archive_write_new();
    archive_entry* entry = archive_entry_new();
    // Because of short-circuiting, the passphrase and the open happen only after a kind was
    // chosen.
    bool written = choose_kind(writer, path, zip_options) &&
                   archive_write_set_passphrase(writer, "secret") == ARCHIVE_OK &&
                   archive_write_open_filename(writer, path.c_str()) == ARCHIVE_OK;
    // Once written is false, && skips add_member for every later member.
    for (const pack_member& member : members) written = written && add_member(writer, entry, member);
    // The message is taken while the writer is still open, before the close and free below.
    std::string problem = archive_error_string(writer) != nullptr ? archive_error_string(writer) : "";
    // Close is called first on purpose, so it runs even after an earlier failure. Its result can
    // only lower written.
    written = archive_write_close(writer) == ARCHIVE_OK && written;
    archive_entry_free(entry);
    archive_write_free(writer);
    // EXPECT_TRUE records the failure without stopping the test, and the caller still gets false.
    EXPECT_TRUE(written) << path << ": " << problem;
    return written;
}
