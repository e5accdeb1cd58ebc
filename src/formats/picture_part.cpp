// The picture part of a file: the kept bytes cut back to the SAUCE block,
// then the author code at their end.
#include "formats/picture_part.h"

#include <algorithm>

#include "formats/picture.h"

picture_part find_picture_part(const uint8_t* head, size_t head_size, const uint8_t* tail,
                               size_t tail_size, uint64_t file_size)
{
    picture_part part;
    part.sauce = read_sauce(tail, tail_size, file_size);
    uint64_t picture_end = part.sauce.found ? part.sauce.block_start : file_size;
    part.end = picture_end;
    part.length =
        static_cast<size_t>(std::min<uint64_t>({head_size, MAX_PICTURE_BYTES, picture_end}));
    part.cut_short = picture_end > static_cast<uint64_t>(MAX_PICTURE_BYTES);
    part.has_author_code = find_author_code(head, part.length, part.author_code);
    return part;
}

size_t picture_part_size(const picture_part& part)
{
    return part.length - (part.has_author_code ? AUTHOR_RECORD_BYTES : 0);
}
