// The DOS services the program uses: far memory, directory search, handle
// files and buffered files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/dos_error.h"

class volume;

// ---- Far memory: a heap of fixed size, as conventional memory would be.
constexpr uint32_t FAR_HEAP_BYTES = 589824;  // 576 KiB left for the program

uint8_t* far_reserve(uint32_t bytes);  // null when the heap has no room
void far_release(uint8_t* block);      // null is left alone
uint32_t far_free_bytes();
void far_copy(void* destination, const void* source, size_t bytes);
void far_fill(void* destination, uint8_t value, size_t bytes);
// Tests make the heap small to reach the out-of-memory paths.
void set_far_heap_capacity(uint32_t bytes);

// ---- Directory search.
constexpr int FIND_PLAIN_FILES = 0x20;
constexpr int FIND_NO_MORE = -1;
// The folder is there but could not be read: not the same as no match.
constexpr int FIND_FAILED = -2;

struct find_result {
    std::string name;  // the bare name of the match, "pack.zip:NAME" in a pack
    std::string path;  // directory part of the specification + name
    // Where the search stands; the program does not look inside.
    std::vector<std::string> matches;
    size_t next = 0;
    std::string directory;
    const volume* searched = nullptr;  // the volume the directory is on
};

// DOS wildcards * and ? in the last component (console/wildcard.h), on the
// volume that holds the folder (console/volume_table.h); plain files only;
// matches in name order. On the real folder a name spelt out is looked up
// where it stands; a folder is read through only for a pattern or a name
// not there as spelt, and then once while it stays unchanged, however many
// searches look in it. A pack (a zip, a 7z and the like, known by its name)
// is a folder: a match that is a volume of its own stands for all its
// files, at its place in the order, and a specification may reach into one
// ("pack.zip/*.ans"); in a pack the pattern is matched against each file's
// own name, and files in its folders count. 0 when a match was found,
// FIND_NO_MORE when none was (the folder missing included), FIND_FAILED when
// the folder could not be read (the extended error says why).
int find_first(const char* specification, int attribute, find_result* result);
int find_next(find_result* result);

// ---- Handle files, on whichever volume holds them. A file in a pack
// ("pack.zip/NAME") opens as any other; its bytes come from memory, as far
// as a picture reader keeps them.
constexpr int DOS_INVALID_HANDLE = -1;
int dos_open_read(const char* path);  // a handle, or -1
// What a read gives back, as DOS gives it: the carry flag set when the read
// failed (the extended error says why, and nothing counts as read), else
// the number of bytes read, fewer than asked for only at the end of the
// file. A handle that is not open fails with an invalid handle.
struct dos_read_result {
    bool failed = false;
    uint16_t count = 0;
};
dos_read_result dos_read(int handle, uint8_t* buffer, uint16_t count);
void dos_close(int handle);
// Moves the file pointer (origin: from the start, from where it stands, from
// the end) and gives its new place, or -1.
constexpr int DOS_SEEK_START = 0;
constexpr int DOS_SEEK_CURRENT = 1;
constexpr int DOS_SEEK_END = 2;
long dos_seek(int handle, long offset, int origin);

// ---- Names on the disk.
constexpr int DOS_ATTRIBUTE_DIRECTORY = 0x10;
constexpr int DOS_ATTRIBUTE_ARCHIVE = 0x20;  // a plain file
constexpr int DOS_FILE_NOT_FOUND = -2;       // DOS error 2, negated
constexpr int DOS_FAILED = -1;

// Get file attributes: the attribute byte of what stands at the path (a link
// is followed, and a link to nothing still stands there, as a file),
// DOS_FILE_NOT_FOUND when nothing does, DOS_FAILED when the disk cannot say.
int dos_get_attributes(const char* path);
// How the user knows the file at a path: its bare name, or "pack.zip:NAME"
// for a file in a pack.
std::string dos_file_name(const char* path);
// Delete file: 0, or DOS_FAILED. Only the real folder is ever written:
// writers and deletes on any other volume (a pack) fail with
// DOS_ERROR_WRITE_PROTECTED.
int dos_delete(const char* path);

// ---- Buffered files: modes "rb", "wb", "ab", and "r+b" (an existing file,
// read and written in place).
struct buffered_file;
constexpr int BUFFERED_EOF = -1;

buffered_file* buffered_open(const char* path, const char* mode);  // null on failure
// -1 at the end, and when the read failed: buffered_read_failed tells which.
int buffered_read_byte(buffered_file* file);
// The bytes read: fewer than asked for at the end, or when the read failed.
size_t buffered_read_block(buffered_file* file, void* data, size_t bytes);
// Whether a read of the file has failed, as against ended (the extended
// error says why).
bool buffered_read_failed(buffered_file* file);
// Moves to a byte counted from the start: 0, or -1 on failure.
int buffered_seek(buffered_file* file, long offset);
int buffered_write_byte(buffered_file* file, uint8_t byte);  // the byte, or -1
size_t buffered_write_block(buffered_file* file, const void* data, size_t bytes);
int buffered_close(buffered_file* file);  // 0, or -1
// Length of the file as it stands on disk, and cutting it back: the means to
// undo a failed append.
long buffered_length(buffered_file* file);
int buffered_truncate(buffered_file* file, long length);
// Takes back what this run appended to a file `former_length` long. An "ab"
// file is locked against other appenders that lock while it is open, but a
// writer that does not lock may have added bytes meanwhile: the file is cut
// back only when all it holds beyond `former_length` is a beginning of
// `data`, so nothing of another writer's is lost. 0 when the file is as long
// as it was, -1 when it was left as it is.
int buffered_take_back(buffered_file* file, long former_length, const void* data, size_t bytes);

// ---- The standard input handle.

// Standard input as one file: its first `count` bytes, the most the
// reading in use keeps. Read only that far, never to an end that may not
// come; a later call that asks for more reads on from there, and one that
// asks for less gives the same first bytes again. An ending request is
// looked for while it reads. -1 when standard input is the terminal itself
// or cannot be read.
int32_t dos_read_standard_input(uint8_t* buffer, uint32_t count);
// The same from byte `offset` on: up to `count` bytes, fewer where the
// input ends, standard input read on as far as offset + count. What was
// read stays kept, so the first bytes can still be had again.
int32_t dos_read_standard_input_from(uint64_t offset, uint8_t* buffer, uint32_t count);
// Forgets what standard input held (part of reset_dos).
void reset_standard_input();

void reset_dos();
