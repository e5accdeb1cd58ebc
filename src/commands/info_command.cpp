// brindlecap --info FILE...: what the viewer would find in each file, as
// "key: value" lines of UTF-8 on standard output, a blank line between
// files. Each value keeps to its line: a control in a name or a field, a
// line end among them, is shown escaped ("\n"), so no file can forge a
// line. Needs neither the emulated PC nor a terminal. On a terminal whose
// locale is not UTF-8, every character beyond ASCII is written as "\u00DC"
// and so on, so that no byte of a file reaches such a terminal raw. A pack
// stands for its files, each named "pack.zip:NAME", in name order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "commands/unix_options.h"
#include "formats/ansi.h"
#include "formats/ansi_stream.h"
#include "formats/author_code.h"
#include "formats/cp437_text.h"
#include "formats/picture.h"
#include "formats/picture_file.h"
#include "formats/picture_part.h"
#include "formats/sauce.h"
#include "packs/pack_reader.h"

namespace {

constexpr int INFO_DONE = 0;
constexpr int INFO_UNREADABLE = 1;
constexpr int INFO_MISTAKE = 2;
constexpr int FIRST_FILE_ARGUMENT = 2;

int info_columns = NO_COLUMNS_OPTION;

// What the viewer reads of a file: its first bytes, and its last ones for
// the SAUCE block; for a picture of the other formats, the whole file.
struct file_bytes {
    uint64_t size = 0;
    std::vector<uint8_t> head;
    std::vector<uint8_t> tail;
    bool other_format = false;   // a picture of the scene's other formats
    std::vector<uint8_t> whole;  // then its picture part, as far as it was read
    int32_t modern_lines = 0;    // the modern reading's line count of the whole picture part
};

// Pieces the modern reading's count reads the file in.
constexpr size_t COUNT_PIECE_BYTES = 1 << 16;

bool read_at(int descriptor, std::vector<uint8_t>& into, size_t count, off_t offset)
{
    into.resize(count);
    size_t got = 0;
    while (got < count) {
        ssize_t part = pread(descriptor, into.data() + got, count - got, offset + got);
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) return false;
        got += static_cast<size_t>(part);
    }
    return true;
}

// A picture of the other formats is read whole (up to its SAUCE block and
// MAX_FORMAT_FILE_BYTES), as the export reads it.
bool read_whole_picture(int descriptor, const char* path, file_bytes& file)
{
    picture_file_part part = picture_file(file.head.data(), file.head.size(), file.tail.data(),
                                          file.tail.size(), file.size, path);
    if (part.format == picture_format::ansi) return true;
    size_t bytes = static_cast<size_t>(std::min<uint64_t>(part.picture_bytes, MAX_FORMAT_FILE_BYTES));
    file.other_format = true;
    return read_at(descriptor, file.whole, bytes, 0);
}

// The modern reading counts the rows of the whole picture part (up to its
// limit), read in pieces.
bool count_modern_lines(int descriptor, file_bytes& file)
{
    if (file.other_format) return true;
    const picture_part part = find_picture_part(file.head.data(), file.head.size(),
                                                file.tail.data(), file.tail.size(), file.size);
    const uint64_t end = std::min<uint64_t>(part.end, MODERN_MAX_FILE_BYTES);
    ansi_state state;
    ansi_start(state, ansi_reading::modern, nullptr, 0);
    std::vector<uint8_t> piece;
    for (uint64_t at = 0; at < end; at += piece.size()) {
        if (!read_at(descriptor, piece, std::min<uint64_t>(end - at, COUNT_PIECE_BYTES),
                     static_cast<off_t>(at)))
            return false;
        ansi_feed(state, piece.data(), piece.size());
    }
    file.modern_lines = ansi_line_count(state);
    return true;
}

// False, with the reason in `problem`, when the file cannot be read. Only
// plain files are opened for good: a FIFO or a device could block forever.
bool read_file(const char* path, file_bytes& file, std::string& problem)
{
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat info;
    bool plain = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    if (plain) {
        file.size = static_cast<uint64_t>(info.st_size);
        size_t head = std::min<uint64_t>(file.size, MAX_PICTURE_BYTES);
        size_t tail = std::min<uint64_t>(file.size, SAUCE_BLOCK_MAX_BYTES);
        plain = read_at(descriptor, file.head, head, 0) &&
                read_at(descriptor, file.tail, tail, static_cast<off_t>(file.size - tail)) &&
                read_whole_picture(descriptor, path, file) && count_modern_lines(descriptor, file);
        problem = plain ? "" : std::strerror(errno != 0 ? errno : EIO);
    } else {
        problem = "not a plain file";
    }
    close(descriptor);
    return plain;
}

void line(std::string& out, const char* key, const std::string& value)
{
    out += key;
    out += ": ";
    out += value;
    out += '\n';
}

const char* yes_no(bool value) { return value ? "yes" : "no"; }

const char* spacing_text(sauce_letter_spacing spacing)
{
    switch (spacing) {
    case sauce_letter_spacing::legacy: return "legacy";
    case sauce_letter_spacing::eight_pixels: return "8 pixels";
    case sauce_letter_spacing::nine_pixels: return "9 pixels";
    case sauce_letter_spacing::invalid: break;
    }
    return "invalid";
}

const char* aspect_text(sauce_aspect_ratio aspect)
{
    switch (aspect) {
    case sauce_aspect_ratio::legacy: return "legacy";
    case sauce_aspect_ratio::stretch: return "stretch";
    case sauce_aspect_ratio::square: return "square";
    case sauce_aspect_ratio::invalid: break;
    }
    return "invalid";
}

void sauce_lines(std::string& out, const sauce_record& sauce)
{
    line(out, "sauce", yes_no(sauce.found));
    if (!sauce.found) return;
    line(out, "title", cp437_field(sauce.title));
    line(out, "author", cp437_field(sauce.author));
    line(out, "group", cp437_field(sauce.group));
    line(out, "date", cp437_field(sauce_date_text(sauce)));
    line(out, "data type", std::to_string(sauce.data_type));
    line(out, "file type", std::to_string(sauce.file_type));
    std::string infos;
    for (uint16_t info : sauce.type_info)
        infos += (infos.empty() ? "" : " ") + std::to_string(info);
    line(out, "type info", infos);
    line(out, "flags", std::to_string(sauce.flags));
    line(out, "ice colours", yes_no(sauce.ice_colours));
    line(out, "letter spacing", spacing_text(sauce.letter_spacing));
    line(out, "aspect ratio", aspect_text(sauce.aspect_ratio));
    line(out, "font", cp437_field(sauce.font_name));
    sauce_font_choice font = sauce_font(sauce);
    if (font.named && !font.served)
        line(out, "font shown", "IBM VGA, as this font is not to be had");
    line(out, "comments", std::to_string(sauce.comments.size()));
    for (const std::string& comment : sauce.comments) line(out, "comment", cp437_field(comment));
}

// The line count of each reading, as the status panel shows it: the
// exact reading's of the kept bytes, the modern one's of the whole picture.
// A picture of the other formats has one reading, its reader's: its rows.
void line_count_lines(std::string& out, const file_bytes& file, const picture_part& part,
                      const text_picture& picture)
{
    if (picture.format != picture_format::ansi) {
        line(out, "lines", std::to_string(picture.rows));
        line(out, "modern lines", std::to_string(picture.rows));
        return;
    }
    const auto kept = static_cast<uint16_t>(part.length);
    line(out, "lines", std::to_string(render_ansi(file.head.data(), kept, nullptr)));
    line(out, "modern lines", std::to_string(file.modern_lines));
}

// The author code as the viewer finds it: at the end of the bytes it keeps,
// before any SAUCE block.
void author_code_lines(std::string& out, const picture_part& part)
{
    line(out, "author code", yes_no(part.has_author_code));
    if (!part.has_author_code) return;
    const author_code_fields& code = part.author_code;
    line(out, "code author", cp437_field(code.author));
    line(out, "code description", cp437_field(code.description));
    line(out, "code start rows", code.start_mode != 0 ? "50" : "25");
    line(out, "code ansimation", yes_no(code.ansimation != 0));
}

// The picture as its reader finds it: the format, the size in cells, and
// what it carries besides.
// A picture part longer than was read (past MAX_FORMAT_FILE_BYTES, or past
// what a pack reader keeps) is said to be cut too.
text_picture picture_lines(std::string& out, const char* path, const file_bytes& file)
{
    picture_file_part part = picture_file(file.head.data(), file.head.size(), file.tail.data(),
                                          file.tail.size(), file.size, path);
    const std::vector<uint8_t>& bytes = part.format == picture_format::ansi ? file.head : file.whole;
    size_t picture_bytes = static_cast<size_t>(std::min<uint64_t>(part.picture_bytes, bytes.size()));
    text_picture picture =
        read_picture(part.format, bytes.data(), picture_bytes, part.sauce, info_columns);
    line(out, "format", picture_format_name(part.format));
    line(out, "cells", std::to_string(picture.width) + "x" + std::to_string(picture.rows));
    line(out, "own palette", yes_no(picture.has_palette));
    line(out, "own font", yes_no(picture.has_font));
    if (!picture.notice.empty()) line(out, "notice", picture.notice);
    if (part.format != picture_format::ansi && picture_bytes < part.picture_bytes)
        line(out, "notice", "only its first " + std::to_string(picture_bytes) + " bytes were read");
    return picture;
}

std::string describe(const std::string& path, const file_bytes& file)
{
    std::string out;
    line(out, "file", printable_field(path));
    line(out, "size", std::to_string(file.size));
    const text_picture picture = picture_lines(out, path.c_str(), file);
    picture_part part = find_picture_part(file.head.data(), file.head.size(), file.tail.data(),
                                          file.tail.size(), file.size);
    // The author code is appended to ANSI pictures only.
    if (picture.format != picture_format::ansi) part.has_author_code = false;
    line_count_lines(out, file, part, picture);
    sauce_lines(out, part.sauce);
    author_code_lines(out, part);
    return out;
}

// What the viewer reads of a file in a pack, from what the pack reader kept.
file_bytes entry_file_bytes(const std::string& name, const pack_entry_bytes& bytes)
{
    file_bytes file;
    file.size = bytes.size;
    size_t head = std::min<uint64_t>(bytes.size, MAX_PICTURE_BYTES);
    file.head.assign(bytes.head.begin(), bytes.head.begin() + static_cast<std::ptrdiff_t>(head));
    file.tail = entry_last_bytes(bytes, std::min<uint64_t>(bytes.size, SAUCE_BLOCK_MAX_BYTES));
    // Another format's picture part, as far as the pack reader kept it.
    const picture_file_part whole = picture_file(file.head.data(), file.head.size(), file.tail.data(),
                                                 file.tail.size(), file.size, name);
    if (whole.format != picture_format::ansi) {
        file.other_format = true;
        file.whole.assign(bytes.head.begin(),
                          bytes.head.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(
                                                   bytes.head.size(), whole.picture_bytes)));
        return file;
    }
    // The modern reading counts what the pack reader kept of the picture part.
    const picture_part part = find_picture_part(file.head.data(), file.head.size(),
                                                file.tail.data(), file.tail.size(), file.size);
    ansi_state state;
    ansi_start(state, ansi_reading::modern, nullptr, 0);
    ansi_feed(state, bytes.head.data(), std::min<uint64_t>(bytes.head.size(), part.end));
    file.modern_lines = ansi_line_count(state);
    return file;
}

// The printing of a run: how text goes out, and the run's status.
struct info_output {
    TextEncoding out_encoding;
    TextEncoding error_encoding;
    int status = INFO_DONE;
    bool first = true;
};

void say_unreadable(info_output& output, const std::string& name, const std::string& problem)
{
    std::fprintf(stderr, "brindlecap: cannot read \"%s\": %s\n",
                 printable_field(name, output.error_encoding).c_str(),
                 printable_field(problem, output.error_encoding).c_str());
    output.status = INFO_UNREADABLE;
}

void print_described(info_output& output, const std::string& name, const file_bytes& file)
{
    std::string text = (output.first ? "" : "\n") + describe(name, file);
    if (output.out_encoding == TextEncoding::ascii) text = printable_text(text, output.out_encoding);
    std::fwrite(text.data(), 1, text.size(), stdout);
    output.first = false;
}

// Each file of the pack, read in the pack's own order (once through, however
// the pack is compressed) and printed in name order.
void print_pack(info_output& output, const std::string& pack)
{
    struct entry_outcome {
        file_bytes file;
        std::string problem;
    };
    std::map<std::string, entry_outcome> entries;
    std::string problem;
    bool read_through = read_every_entry(
        {pack, nullptr, 0},
        [&](const pack_entry& entry, const pack_entry_bytes* bytes, const std::string& entry_problem) {
            entry_outcome& outcome = entries[entry.name];
            if (bytes != nullptr) outcome.file = entry_file_bytes(entry.name, *bytes);
            outcome.problem = bytes != nullptr ? "" : entry_problem;
        },
        problem);
    for (const auto& [name, outcome] : entries) {
        if (outcome.problem.empty()) {
            print_described(output, pack + ":" + name, outcome.file);
        } else {
            say_unreadable(output, pack + ":" + name, outcome.problem);
        }
    }
    if (!read_through) say_unreadable(output, pack, problem);
    if (read_through && entries.empty()) say_unreadable(output, pack, "the pack holds no files");
}

}  // namespace

void set_info_columns(int columns) { info_columns = columns; }

int print_info(int argc, char** argv)
{
    if (argc <= FIRST_FILE_ARGUMENT) {
        std::fputs("brindlecap: --info needs a file; see brindlecap --help\n", stderr);
        return INFO_MISTAKE;
    }
    info_output output{descriptor_text_encoding(STDOUT_FILENO),
                       descriptor_text_encoding(STDERR_FILENO)};
    for (int index = FIRST_FILE_ARGUMENT; index < argc; ++index) {
        if (is_pack_name(argv[index])) {
            print_pack(output, argv[index]);
            continue;
        }
        file_bytes file;
        std::string problem;
        if (read_file(argv[index], file, problem)) {
            print_described(output, argv[index], file);
        } else {
            say_unreadable(output, argv[index], problem);
        }
    }
    return std::fflush(stdout) == 0 ? output.status : INFO_UNREADABLE;
}
