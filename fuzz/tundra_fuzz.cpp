// TundraDraw on any bytes (placings, colours), checked against every
// reader's promises.
#include "formats/picture_readers.h"
#include "picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    fuzz_reader(input, size, read_tundra);
    return 0;
}
