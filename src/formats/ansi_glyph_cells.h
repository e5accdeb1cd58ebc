// Runs of glyphs into cells, sixteen bytes at a time: the interpreter's
// SIMD reading of where a run ends, and the way its cells are stored.
#pragma once

#include <cstdint>
#include <cstring>

#include "formats/ansi_bytes.h"

// SSE2 stores the long runs of glyphs; the portable reading is built when it
// is missing, or when BRINDLECAP_PORTABLE_INTERPRETER asks for it (a test
// build does, so that the portable reading is kept working).
#if defined(__SSE2__) && !defined(BRINDLECAP_PORTABLE_INTERPRETER)
#define ANSI_USE_SSE2 1
#include <emmintrin.h>
#else
#define ANSI_USE_SSE2 0
#endif

// Every helper is folded into the loops, so that the interpreter's state
// stays in registers rather than in memory.
#if defined(__GNUC__)
#define ANSI_INLINE inline __attribute__((always_inline))
#else
#define ANSI_INLINE inline
#endif

// Bytes a run is read in at once.
constexpr int GLYPH_BLOCK = 16;

#if ANSI_USE_SSE2
// How many of the sixteen bytes come before the first that ends a run of
// glyphs (08-0A, 0D, 1A-1C): 16 when none does.
ANSI_INLINE int glyphs_before_stop(__m128i bytes)
{
    const __m128i low_range =
        _mm_subs_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8(0x08)), _mm_set1_epi8(2));
    const __m128i high_range =
        _mm_subs_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8(0x1A)), _mm_set1_epi8(2));
    const __m128i zero = _mm_setzero_si128();
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(low_range, zero), _mm_cmpeq_epi8(high_range, zero)),
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(BYTE_CARRIAGE_RETURN)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    return mask ? __builtin_ctz(mask) : GLYPH_BLOCK;
}

// Stores the n glyphs (1 to 16) at p, whose first sixteen bytes are `bytes`,
// with the attribute into n consecutive cells at target, and nothing else:
// two stores that may overlap, of the size that fits n. (A wider
// read-modify-write would read back cells just stored, which stalls.)
ANSI_INLINE void store_cells(uint8_t* target, const uint8_t* p, __m128i bytes, __m128i attribute,
                             int n)
{
    if (n >= 8) {
        __m128i last;
        if (n == GLYPH_BLOCK) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target),
                             _mm_unpacklo_epi8(bytes, attribute));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 16),
                             _mm_unpackhi_epi8(bytes, attribute));
            return;
        }
        last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_unpacklo_epi8(bytes, attribute));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + (n - 8) * 2),
                         _mm_unpacklo_epi8(last, attribute));
    } else if (n >= 4) {
        uint32_t tail;
        std::memcpy(&tail, p + n - 4, sizeof tail);
        const __m128i last = _mm_cvtsi32_si128(static_cast<int>(tail));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target), _mm_unpacklo_epi8(bytes, attribute));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target + (n - 4) * 2),
                         _mm_unpacklo_epi8(last, attribute));
    } else {
        const uint8_t a = static_cast<uint8_t>(_mm_cvtsi128_si32(attribute));
        const uint16_t first = static_cast<uint16_t>(p[0] | (a << 8));
        const uint16_t last = static_cast<uint16_t>(p[n - 1] | (a << 8));
        if (n >= 2) {
            const uint16_t second = static_cast<uint16_t>(p[1] | (a << 8));
            const uint16_t before_last = static_cast<uint16_t>(p[n - 2] | (a << 8));
            std::memcpy(target + (n - 2) * 2, &before_last, 2);
            std::memcpy(target + 2, &second, 2);
        }
        std::memcpy(target, &first, 2);
        std::memcpy(target + (n - 1) * 2, &last, 2);
    }
}
#endif
