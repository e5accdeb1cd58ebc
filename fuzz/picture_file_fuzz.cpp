// The chooser and read_picture on any file: the input is the whole file,
// named by its first byte's choice of extension, so that every reader is
// reached through the chooser as the viewer and the export reach it.
#include <string>

#include "formats/picture_file.h"
#include "picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    static const char* const NAMES[] = {"a.ans", "a.bin", "a.xb",  "a.adf",
                                        "a.idf", "a.pcb", "a.avt", "a.tnd"};
    if (size == 0) return 0;
    std::string name = NAMES[input[0] % 8];
    std::vector<uint8_t> file(input + 1, input + size);
    picture_file_part part =
        picture_file(file.data(), file.size(), file.data(), file.size(), file.size(), name);
    check(part.picture_bytes <= file.size());
    text_picture picture = read_picture(part.format, file.data(),
                                        static_cast<size_t>(part.picture_bytes), part.sauce,
                                        NO_COLUMNS_OPTION);
    check_picture(picture);
    return 0;
}
