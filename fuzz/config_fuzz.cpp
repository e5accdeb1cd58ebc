// Configuration bytes as they may lie in "bc3.cfg": loaded, shown, and run
// through the menu with keys taken from the same input. Whatever the file
// held, the menu must save exactly the three settings it ends with.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "host/headless/headless_host.h"
#include "program/config/config.h"
#include "program/shell/shell.h"

namespace {

constexpr size_t FILE_BYTES_TAKEN = 4;  // one more than the file's three
constexpr size_t MOST_KEYS = 64;

char scratch_folder[] = "/tmp/config_fuzz.XXXXXX";

void remove_scratch_folder()
{
    std::remove("bc3.cfg");
    rmdir(scratch_folder);
}

// One folder for the whole run, made the current directory, and removed
// when the fuzzer ends.
void enter_scratch_folder()
{
    static bool entered = false;
    if (entered) return;
    if (mkdtemp(scratch_folder) == nullptr || chdir(scratch_folder) != 0) abort();
    std::atexit(remove_scratch_folder);
    entered = true;
}

void write_file(const char* name, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(name, "wb");
    if (file == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
    std::fclose(file);
}

std::string read_file(const char* name)
{
    std::string bytes;
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return bytes;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes += static_cast<char>(c);
    std::fclose(file);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enter_scratch_folder();
    size_t file_bytes = size < FILE_BYTES_TAKEN ? size : FILE_BYTES_TAKEN;
    write_file("bc3.cfg", data, file_bytes);

    std::vector<int> keys(data + file_bytes,
                          data + file_bytes + std::min(size - file_bytes, MOST_KEYS));
    keys.push_back('Q');  // the menu always ends
    HeadlessHost host(keys);
    attach_host(&host);
    reset_console();
    reset_program_state();
    HeadlessOutcome outcome = host.run([] {
        load_config();
        show_config_values();
        config_menu();
    });
    if (outcome.script_ended || outcome.exited) abort();

    std::string saved = read_file("bc3.cfg");
    std::string expected = {static_cast<char>(viewer_config.vga_type),
                            static_cast<char>(viewer_config.start_50_lines),
                            static_cast<char>(viewer_config.use_frontend)};
    if (saved != expected) abort();
    return 0;
}
