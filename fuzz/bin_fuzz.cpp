// Binary text at a width taken from the input's first byte (1 to 256),
// checked against every reader's promises.
#include "formats/picture_readers.h"
#include "picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size == 0) return 0;
    int width = input[0] + 1;
    fuzz_reader(input + 1, size - 1, [width](const uint8_t* data, size_t bytes) {
        return read_bin(data, bytes, width);
    });
    return 0;
}
