// The passes are written for speed; their results are bit for bit those of
// the plain rules in resampler.h (the tests hold a plain version to compare).
// What makes that hold:
// - the span table proves every position the passes read: 0 <= p_i <= n,
//   p non-decreasing, p_i < n for i < m, so only S(p_(i+1)) of the last
//   column or row can be missing, and every run p_i .. p_(i+1) - 1 exists;
// - a blend with weight 0 leaves every channel as it was ((0 * p + d) / 1);
// - the blend's double expression is kept as written (no fused multiply-add:
//   this file is built with -ffp-contract=off, and with SSE2 on 32-bit x86).
#include "pictures/resampler.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "pictures/dib_decoder.h"
#include "pictures/picture_scratch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define KORVANE_RESAMPLER_SSE2 1
#endif

namespace {

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
template <typename T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;

template <typename T>
MallocPtr<T> allocate_zeroed(std::size_t count) {
    return MallocPtr<T>(static_cast<T*>(std::calloc(count ? count : 1, sizeof(T))));
}

// A span table freed when it goes out of scope.
struct ScopedSpanTable {
    SpanTable table{};
    int made = 0;
    ScopedSpanTable(int n, int m) : made(make_span_table(n, m, &table)) {}
    ~ScopedSpanTable() { free_span_table(&table); }
    ScopedSpanTable(const ScopedSpanTable&) = delete;
    ScopedSpanTable& operator=(const ScopedSpanTable&) = delete;
};

inline BYTE blend_channel(BYTE d, BYTE p, double weight, double divisor) {
    return BYTE(int((weight * p + d) / divisor));
}

inline void blend(RGBQUAD& d, const RGBQUAD& p, double weight, double divisor) {
    d.rgbBlue = blend_channel(d.rgbBlue, p.rgbBlue, weight, divisor);
    d.rgbGreen = blend_channel(d.rgbGreen, p.rgbGreen, weight, divisor);
    d.rgbRed = blend_channel(d.rgbRed, p.rgbRed, weight, divisor);
}

#ifdef KORVANE_RESAMPLER_SSE2
// Two channels per instruction; each lane goes through the same IEEE
// operations as the scalar expression, so the bits are the same. The fourth
// byte rides along in the last lane and is put right when stored.

// Blue and green in one pair of doubles, red and the fourth byte in the other.
struct Lanes {
    __m128d blue_green;
    __m128d red_fourth;
};

inline std::uint32_t load_pixel(const RGBQUAD* pixel) {
    std::uint32_t value;
    std::memcpy(&value, pixel, 4);
    return value;
}

inline void store_pixel(RGBQUAD* pixel, std::uint32_t value) { std::memcpy(pixel, &value, 4); }

inline __m128i widen_pixel(std::uint32_t pixel) {
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), zero), zero);
}

// Four int32 lanes (below 2^31) as doubles.
inline Lanes to_lanes(__m128i values) {
    return Lanes{_mm_cvtepi32_pd(values), _mm_cvtepi32_pd(_mm_srli_si128(values, 8))};
}

inline __m128d truncated(__m128d values) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(values)); }

// A blend's weight w as the lanes use it.
struct LaneWeight {
    __m128d weight;
    __m128d divisor;  // w + 1
};

inline LaneWeight lane_weight(double weight, double divisor) {
    return LaneWeight{_mm_set1_pd(weight), _mm_set1_pd(divisor)};
}

inline void blend_lanes(Lanes& d, std::uint32_t pixel, const LaneWeight& weight) {
    const Lanes p = to_lanes(widen_pixel(pixel));
    d.blue_green = truncated(_mm_div_pd(_mm_add_pd(_mm_mul_pd(weight.weight, p.blue_green), d.blue_green), weight.divisor));
    d.red_fourth = truncated(_mm_div_pd(_mm_add_pd(_mm_mul_pd(weight.weight, p.red_fourth), d.red_fourth), weight.divisor));
}

// sums / count for whole numbers below 2^31, as integer division gives it:
// the product with the reciprocal is off by at most one and is put right
// (the products of the checks are exact, below 2^53).
inline __m128d whole_quotient(__m128d sums, __m128d count, __m128d reciprocal) {
    const __m128d one = _mm_set1_pd(1);
    __m128d quotient = truncated(_mm_mul_pd(sums, reciprocal));
    quotient = _mm_add_pd(quotient, _mm_and_pd(_mm_cmple_pd(_mm_mul_pd(_mm_add_pd(quotient, one), count), sums), one));
    return _mm_sub_pd(quotient, _mm_and_pd(_mm_cmpgt_pd(_mm_mul_pd(quotient, count), sums), one));
}

inline std::uint32_t from_lanes(const Lanes& d) {
    const __m128i values = _mm_unpacklo_epi64(_mm_cvttpd_epi32(d.blue_green), _mm_cvttpd_epi32(d.red_fourth));
    const __m128i words = _mm_packs_epi32(values, values);
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

constexpr std::uint32_t kColourBytes = 0x00FFFFFF;  // little-endian: blue, green, red

// d blended toward p, d's fourth byte kept.
inline std::uint32_t blend_packed(std::uint32_t d, std::uint32_t p, const LaneWeight& weight) {
    Lanes lanes = to_lanes(widen_pixel(d));
    blend_lanes(lanes, p, weight);
    return (from_lanes(lanes) & kColourBytes) | (d & ~kColourBytes);
}
#endif

// Each pixel of out blended toward the pixel in the same column of row.
void blend_row(RGBQUAD* out, const RGBQUAD* row, std::size_t count, double weight) {
    const double divisor = weight + 1;
#ifdef KORVANE_RESAMPLER_SSE2
    const LaneWeight lanes = lane_weight(weight, divisor);
    for (std::size_t x = 0; x < count; ++x) {
        store_pixel(out + x, blend_packed(load_pixel(out + x), load_pixel(row + x), lanes));
    }
#else
    for (std::size_t x = 0; x < count; ++x) blend(out[x], row[x], weight, divisor);
#endif
}

// One target column of an x pass, from the span table.
struct XColumn {
    int start;           // p_j
    int run;             // p_(j+1) - p_j
    int next;            // p_(j+1), or -1 when it lies outside or its weight is 0
    int start_blended;   // f_j is not 0
    double weight;       // f_j
    double divisor;      // f_j + 1
    double run_reciprocal;  // 1 / run
    int run_shift;          // log2(run) when run is a power of two, else -1
    double next_weight;  // f_(j+1)
    double next_divisor;
};

MallocPtr<XColumn> make_x_columns(const SpanTable& span, int sw, int tw) {
    MallocPtr<XColumn> columns = allocate_zeroed<XColumn>(std::size_t(tw));
    if (!columns) return columns;
    for (int j = 0; j < tw; ++j) {
        XColumn& column = columns.get()[j];
        column.start = span.positions[j];
        column.run = span.positions[j + 1] - span.positions[j];
        column.weight = span.fractions[j];
        column.divisor = span.fractions[j] + 1;
        column.run_reciprocal = column.run > 0 ? 1.0 / column.run : 0;
        column.run_shift = column.run > 0 && std::has_single_bit(unsigned(column.run))
                               ? std::countr_zero(unsigned(column.run)) : -1;
        column.start_blended = span.fractions[j] != 0;
        column.next_weight = span.fractions[j + 1];
        column.next_divisor = span.fractions[j + 1] + 1;
        column.next = span.positions[j + 1] < sw && span.fractions[j + 1] != 0 ? span.positions[j + 1] : -1;
    }
    return columns;
}

// Sums of up to 2^23 pixels stay below 2^31 (the SSE2 conversion to double
// is signed); longer runs, only in bitmaps far beyond any real picture, take
// 64-bit sums.
constexpr int kLongest32BitRun = 1 << 23;

template <typename Sum>
void shrink_x_row_plain(const XColumn* columns, int tw, const RGBQUAD* source, RGBQUAD* target) {
    for (int j = 0; j < tw; ++j) {
        const XColumn& column = columns[j];
        RGBQUAD d{0, 0, 0, 0};
        if (column.run > 0) {
            const RGBQUAD* run = source + column.start;
            Sum blue = 0, green = 0, red = 0;
            for (int k = 0; k < column.run; ++k) {
                blue += run[k].rgbBlue;
                green += run[k].rgbGreen;
                red += run[k].rgbRed;
            }
            const Sum count = Sum(column.run);
            d = RGBQUAD{BYTE(blue / count), BYTE(green / count), BYTE(red / count), 0};
        }
        if (column.start_blended) blend(d, source[column.start], column.weight, column.divisor);
        if (column.next >= 0) blend(d, source[column.next], column.next_weight, column.next_divisor);
        target[j] = d;
    }
}

void shrink_x_row(const XColumn* columns, int tw, const RGBQUAD* source, RGBQUAD* target) {
#ifdef KORVANE_RESAMPLER_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (int j = 0; j < tw; ++j) {
        const XColumn& column = columns[j];
        Lanes d{_mm_setzero_pd(), _mm_setzero_pd()};
        if (column.run > 0) {
            const RGBQUAD* run = source + column.start;
            __m128i sums = zero;
            int k = 0;
            for (; k + 4 <= column.run; k += 4) {
                const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run + k));
                const __m128i pairs = _mm_add_epi16(_mm_unpacklo_epi8(four, zero), _mm_unpackhi_epi8(four, zero));
                sums = _mm_add_epi32(sums, _mm_unpacklo_epi16(pairs, zero));
                sums = _mm_add_epi32(sums, _mm_unpackhi_epi16(pairs, zero));
            }
            for (; k < column.run; ++k) sums = _mm_add_epi32(sums, widen_pixel(load_pixel(run + k)));
            if (column.run_shift >= 0) {
                d = to_lanes(_mm_srl_epi32(sums, _mm_cvtsi32_si128(column.run_shift)));
            } else {
                const __m128d count = _mm_set1_pd(double(column.run));
                const __m128d reciprocal = _mm_set1_pd(column.run_reciprocal);
                const Lanes totals = to_lanes(sums);
                d.blue_green = whole_quotient(totals.blue_green, count, reciprocal);
                d.red_fourth = whole_quotient(totals.red_fourth, count, reciprocal);
            }
        }
        if (column.start_blended) {
            blend_lanes(d, load_pixel(source + column.start),
                        lane_weight(column.weight, column.divisor));
        }
        if (column.next >= 0) {
            blend_lanes(d, load_pixel(source + column.next),
                        lane_weight(column.next_weight, column.next_divisor));
        }
        store_pixel(target + j, from_lanes(d) & kColourBytes);
    }
#else
    shrink_x_row_plain<std::uint32_t>(columns, tw, source, target);
#endif
}

void enlarge_x_row(const XColumn* columns, int tw, const RGBQUAD* source, RGBQUAD* target) {
    for (int j = 0; j < tw; ++j) {
        const XColumn& column = columns[j];
#ifdef KORVANE_RESAMPLER_SSE2
        std::uint32_t d = load_pixel(source + column.start);
        if (column.next >= 0) {
            d = blend_packed(d, load_pixel(source + column.next),
                             lane_weight(column.next_weight, column.next_divisor));
        }
        store_pixel(target + j, d);
#else
        RGBQUAD d = source[column.start];
        if (column.next >= 0) blend(d, source[column.next], column.next_weight, column.next_divisor);
        target[j] = d;
#endif
    }
}

int longest_run(const SpanTable& span, int m) {
    int longest = 0;
    for (int i = 0; i < m; ++i) longest = std::max(longest, span.positions[i + 1] - span.positions[i]);
    return longest;
}

// An x pass from sw to tw pixels (shrinking or enlarging, as they say),
// applied one row at a time, so the 1:1 conversion can feed it without a
// full-size bitmap.
struct XPass {
    MallocPtr<XColumn> columns;
    int tw;
    int shrinking;
    int wide_sums;
};

int make_x_pass(int sw, int tw, XPass* pass) {
    ScopedSpanTable span(sw, tw);
    if (!span.made) return 0;
    pass->columns = make_x_columns(span.table, sw, tw);
    pass->tw = tw;
    pass->shrinking = sw > tw;
    pass->wide_sums = longest_run(span.table, tw) > kLongest32BitRun;
    return pass->columns != nullptr;
}

void x_pass_row(const XPass& pass, const RGBQUAD* row, RGBQUAD* out) {
    if (!pass.shrinking) {
        enlarge_x_row(pass.columns.get(), pass.tw, row, out);
    } else if (pass.wide_sums) {
        shrink_x_row_plain<std::uint64_t>(pass.columns.get(), pass.tw, row, out);
    } else {
        shrink_x_row(pass.columns.get(), pass.tw, row, out);
    }
}

int run_x_pass(const RGBQUAD* source, int sw, int height, RGBQUAD* target, int tw) {
    XPass pass;
    if (!make_x_pass(sw, tw, &pass)) return 0;
    for (int y = 0; y < height; ++y) {
        x_pass_row(pass, source + std::size_t(y) * std::size_t(sw), target + std::size_t(y) * std::size_t(tw));
    }
    return 1;
}

// A y shrink fed one row at a time, bottom row first, so that no bitmap of
// the source's height is needed. Target row i averages the rows of its run
// p_i .. p_(i+1) - 1 and is finished when row p_(i+1) arrives, which it
// blends toward and which starts the next run; the run's first row, which it
// blends toward too, is kept aside. The sums are of whole rows in memory
// order (the fourth byte rides along only to keep the loop plain), so they
// are those of summing the run at once.
template <typename Sum>
struct YShrink {
    SpanTable span;
    std::size_t width;
    int sh;
    int th;
    Sum* sums;           // 4 * width: the current run's
    RGBQUAD* run_first;  // a copy of the current run's first row
    RGBQUAD* target;     // th rows
    int next;            // the target row being gathered
};

template <typename Sum>
void average_sums(const Sum* sums, Sum count, std::size_t width, RGBQUAD* out) {
    for (std::size_t x = 0; x < width; ++x) {
        out[x] = RGBQUAD{BYTE(sums[4 * x] / count), BYTE(sums[4 * x + 1] / count), BYTE(sums[4 * x + 2] / count), 0};
    }
}

#ifdef KORVANE_RESAMPLER_SSE2
// Sums of runs up to 2^23 rows, below 2^31, a pixel's four at a time.
template <>
void average_sums<std::uint32_t>(const std::uint32_t* sums, std::uint32_t count, std::size_t width, RGBQUAD* out) {
    std::size_t x = 0;
    if (std::has_single_bit(count)) {
        // Runs of 1, 2, 4 ... rows: a shift, four pixels at a time.
        const __m128i shift = _mm_cvtsi32_si128(std::countr_zero(count));
        const __m128i colour = _mm_set1_epi32(int(kColourBytes));
        for (; x + 4 <= width; x += 4) {
            const __m128i* four = reinterpret_cast<const __m128i*>(sums + 4 * x);
            const __m128i low = _mm_packs_epi32(_mm_srl_epi32(_mm_loadu_si128(four), shift),
                                                _mm_srl_epi32(_mm_loadu_si128(four + 1), shift));
            const __m128i high = _mm_packs_epi32(_mm_srl_epi32(_mm_loadu_si128(four + 2), shift),
                                                 _mm_srl_epi32(_mm_loadu_si128(four + 3), shift));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_and_si128(_mm_packus_epi16(low, high), colour));
        }
    }
    const __m128d counts = _mm_set1_pd(double(count)), reciprocal = _mm_set1_pd(1.0 / count);
    for (; x < width; ++x) {
        Lanes d = to_lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4 * x)));
        d.blue_green = whole_quotient(d.blue_green, counts, reciprocal);
        d.red_fourth = whole_quotient(d.red_fourth, counts, reciprocal);
        store_pixel(out + x, from_lanes(d) & kColourBytes);
    }
}
#endif

// Finishes target row `next`; row is row y, where its run ends (null past the last row).
template <typename Sum>
void finish_target_row(YShrink<Sum>& shrink, const RGBQUAD* row, int y) {
    const int i = shrink.next++;
    const int first = shrink.span.positions[i];
    const int last = shrink.span.positions[i + 1];
    const std::size_t width = shrink.width;
    RGBQUAD* out = shrink.target + std::size_t(i) * width;
    if (last > first) {
        average_sums(shrink.sums, Sum(last - first), width, out);
    } else {
        std::memset(out, 0, width * sizeof *out);
    }
    if (shrink.span.fractions[i] != 0 && first < shrink.sh) {
        blend_row(out, first == y ? row : shrink.run_first, width, shrink.span.fractions[i]);
    }
    if (last < shrink.sh && shrink.span.fractions[i + 1] != 0) blend_row(out, row, width, shrink.span.fractions[i + 1]);
    std::fill(shrink.sums, shrink.sums + 4 * width, Sum(0));
}

template <typename Sum>
void feed_row(YShrink<Sum>& shrink, const RGBQUAD* row, int y) {
    while (shrink.next < shrink.th && shrink.span.positions[shrink.next + 1] == y) finish_target_row(shrink, row, y);
    if (shrink.next >= shrink.th) return;
    const std::size_t width = shrink.width;
    if (y == shrink.span.positions[shrink.next] && shrink.span.fractions[shrink.next] != 0) {
        std::memcpy(shrink.run_first, row, width * sizeof *row);
    }
    const BYTE* bytes = reinterpret_cast<const BYTE*>(row);
    Sum* sums = shrink.sums;
    for (std::size_t e = 0; e < 4 * width; ++e) sums[e] += bytes[e];
}

template <typename Sum>
void finish_shrink(YShrink<Sum>& shrink) {
    while (shrink.next < shrink.th) finish_target_row(shrink, static_cast<const RGBQUAD*>(nullptr), shrink.sh);
}

// Runs a y shrink from sh rows to th rows of width pixels over the rows that
// row_of(y, buffer) delivers (it may fill the buffer of width pixels it is
// given, or point elsewhere), writing the target rows; 0 when the scratch's
// stop ends it between rows.
template <typename Sum, typename RowOf>
int shrink_y_streamed(const SpanTable& span, int width, int sh, RGBQUAD* target, int th, RowOf&& row_of,
                      const PictureScratch* scratch) {
    const std::size_t w = std::size_t(width);
    MallocPtr<Sum> sums = allocate_zeroed<Sum>(4 * w);
    MallocPtr<RGBQUAD> run_first = allocate_zeroed<RGBQUAD>(w);
    MallocPtr<RGBQUAD> buffer = allocate_zeroed<RGBQUAD>(w);
    if (!sums || !run_first || !buffer) return 0;
    YShrink<Sum> shrink{span, w, sh, th, sums.get(), run_first.get(), target, 0};
    for (int y = 0; y < sh; ++y) {
        if (scratch_stopped(scratch)) return 0;
        feed_row(shrink, row_of(y, buffer.get()), y);
    }
    finish_shrink(shrink);
    return 1;
}

template <typename RowOf>
int shrink_y_from(int width, int sh, RGBQUAD* target, int th, RowOf&& row_of,
                  const PictureScratch* scratch = nullptr) {
    ScopedSpanTable span(sh, th);
    if (!span.made) return 0;
    if (longest_run(span.table, th) > kLongest32BitRun) {
        return shrink_y_streamed<std::uint64_t>(span.table, width, sh, target, th, row_of, scratch);
    }
    return shrink_y_streamed<std::uint32_t>(span.table, width, sh, target, th, row_of, scratch);
}

// A 32-bit row's blue, green and red into a 24-bit row.
void pack_row_24(const RGBQUAD* row, std::size_t width, BYTE* out) {
    for (std::size_t x = 0; x < width; ++x, out += 3) {
        out[0] = row[x].rgbBlue;
        out[1] = row[x].rgbGreen;
        out[2] = row[x].rgbRed;
    }
}

// The same y shrink fed the other way, top row first, as a decoder makes
// the rows: target row i is finished when its run's first row p_i arrives,
// the row p_(i+1) above the run, which it blends toward last, having been
// kept aside when it came. Every target row comes from the same rows through
// the same operations in the same order as above; only the order the rows
// arrive in differs, and the sums of whole numbers do not depend on it.
template <typename Sum>
struct YShrinkDown {
    SpanTable span;
    std::size_t width;
    int sh;
    Sum* sums;          // 4 * width: the current run's
    RGBQUAD* above;     // a copy of row p_(i+1) of the target row being gathered
    RGBQUAD* target;    // the 32-bit target, or for a 24-bit one the row each is made in
    int next;           // the target row being gathered, from the top one down; -1 when all are done
    BYTE* rows24;       // the 24-bit target's rows, or null
};

template <typename Sum>
void feed_row_down(YShrinkDown<Sum>& shrink, const RGBQUAD* row, int y) {
    const std::size_t width = shrink.width;
    while (shrink.next >= 0) {
        const int i = shrink.next;
        const int first = shrink.span.positions[i];
        const int last = shrink.span.positions[i + 1];
        if (y > last) return;
        if (y == last && last < shrink.sh && shrink.span.fractions[i + 1] != 0)
            std::memcpy(shrink.above, row, width * sizeof *row);
        if (y < last) {
            const BYTE* bytes = reinterpret_cast<const BYTE*>(row);
            Sum* sums = shrink.sums;
            for (std::size_t e = 0; e < 4 * width; ++e) sums[e] += bytes[e];
        }
        if (y != first) return;
        RGBQUAD* out = shrink.rows24 ? shrink.target : shrink.target + std::size_t(i) * width;
        if (last > first) {
            average_sums(shrink.sums, Sum(last - first), width, out);
        } else {
            std::memset(out, 0, width * sizeof *out);
        }
        if (shrink.span.fractions[i] != 0 && first < shrink.sh) blend_row(out, row, width, shrink.span.fractions[i]);
        if (last < shrink.sh && shrink.span.fractions[i + 1] != 0)
            blend_row(out, shrink.above, width, shrink.span.fractions[i + 1]);
        if (shrink.rows24) pack_row_24(out, width, shrink.rows24 + std::size_t(i) * dib24_row_bytes(int(width)));
        std::fill(shrink.sums, shrink.sums + 4 * width, Sum(0));
        --shrink.next;
    }
}

// The result bitmap of one call, deleted unless handed out.
struct OwnedDib {
    HBITMAP bitmap = nullptr;
    RGBQUAD* pixels = nullptr;
    OwnedDib(int width, int height) {
        void* bits = nullptr;
        bitmap = make_dib32(width, height, &bits);
        pixels = static_cast<RGBQUAD*>(bits);
    }
    ~OwnedDib() {
        if (bitmap) DeleteObject(bitmap);
    }
    OwnedDib(const OwnedDib&) = delete;
    OwnedDib& operator=(const OwnedDib&) = delete;
    HBITMAP release() {
        HBITMAP handed = bitmap;
        bitmap = nullptr;
        pixels = nullptr;
        return handed;
    }
};

// 32-bit pixel counts that may be taken from scratch: the size of a bitmap
// make_dib32 would make.
RGBQUAD* take_pixels(ScratchBuffer* buffer, int width, int height) {
    const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * sizeof(RGBQUAD);
    if (bytes > packed_dib_max_bytes) return nullptr;
    return static_cast<RGBQUAD*>(scratch_take(buffer, std::size_t(bytes)));
}

int magnitude(int value) { return value < 0 ? -value : value; }

}  // namespace

std::size_t dib24_row_bytes(int width) { return (std::size_t(width) * 3 + 3) / 4 * 4; }

namespace {

// A bottom-up BI_RGB DIB section of rows row_bytes long.
HBITMAP make_dib(int width, int height, WORD pixel_bits, std::size_t row_bytes, void** pixels) {
    if (pixels) *pixels = nullptr;
    if (width <= 0 || height <= 0) return nullptr;
    if (std::uint64_t(row_bytes) * std::uint64_t(height) > packed_dib_max_bytes) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = pixel_bits;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && !bits) {
        DeleteObject(bitmap);
        return nullptr;
    }
    if (pixels) *pixels = bits;
    return bitmap;
}

}  // namespace

HBITMAP make_dib32(int width, int height, void** pixels) {
    return make_dib(width, height, 32, width > 0 ? std::size_t(width) * 4 : 0, pixels);
}

HBITMAP make_dib24(int width, int height, void** pixels) {
    return make_dib(width, height, 24, width > 0 ? dib24_row_bytes(width) : 0, pixels);
}

HBITMAP dib24_copy(HBITMAP dib32) {
    DIBSECTION section{};
    if (!dib32 || GetObject(dib32, sizeof section, &section) != int(sizeof section) || !section.dsBm.bmBits ||
        section.dsBm.bmBitsPixel != 32 || section.dsBm.bmWidth <= 0)
        return nullptr;
    const int width = section.dsBm.bmWidth, height = magnitude(section.dsBm.bmHeight);
    void* bits = nullptr;
    HBITMAP copy = make_dib24(width, height, &bits);
    if (!copy) return nullptr;
    const auto* from = static_cast<const RGBQUAD*>(section.dsBm.bmBits);
    for (int y = 0; y < height; ++y)
        pack_row_24(from + std::size_t(y) * std::size_t(width), std::size_t(width),
                    static_cast<BYTE*>(bits) + std::size_t(y) * dib24_row_bytes(width));
    return copy;
}

RGBQUAD* pixel_at(RGBQUAD* pixels, int x, int y, int width, int height) {
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    return pixels + (std::size_t(y) * std::size_t(width) + std::size_t(x));
}

const RGBQUAD* pixel_at(const RGBQUAD* pixels, int x, int y, int width, int height) {
    return pixel_at(const_cast<RGBQUAD*>(pixels), x, y, width, height);
}

int make_span_table(int n, int m, SpanTable* table) {
    table->positions = nullptr;
    table->fractions = nullptr;
    if (n < 1 || m < 1 || m == INT_MAX) return 0;
    table->positions = static_cast<int*>(std::calloc(std::size_t(m) + 1, sizeof(int)));
    table->fractions = static_cast<double*>(std::calloc(std::size_t(m) + 1, sizeof(double)));
    if (!table->positions || !table->fractions) {
        free_span_table(table);
        return 0;
    }
    const double ratio = double(n) / double(m);
    for (int i = 0; i <= m; ++i) {
        const double position = double(i) * ratio;
        table->positions[i] = int(position);
        table->fractions[i] = position - double(table->positions[i]);
    }
    return 1;
}

void free_span_table(SpanTable* table) {
    std::free(table->positions);
    std::free(table->fractions);
    table->positions = nullptr;
    table->fractions = nullptr;
}

RGBQUAD span_average(const RGBQUAD* pixels, int nx, int ny, int x0, int y0, int width, int height) {
    std::uint64_t blue = 0, green = 0, red = 0, count = 0;
    for (int y = y0; y - y0 < ny; ++y) {
        for (int x = x0; x - x0 < nx; ++x) {
            const RGBQUAD* p = pixel_at(pixels, x, y, width, height);
            if (!p) continue;
            blue += p->rgbBlue;
            green += p->rgbGreen;
            red += p->rgbRed;
            ++count;
        }
    }
    if (!count) return RGBQUAD{0, 0, 0, 0};
    return RGBQUAD{BYTE(blue / count), BYTE(green / count), BYTE(red / count), 0};
}

void blend_pixel(RGBQUAD* d, const RGBQUAD* p, double w) {
    if (!p) return;
#ifdef KORVANE_RESAMPLER_SSE2
    store_pixel(d, blend_packed(load_pixel(d), load_pixel(p), lane_weight(w, w + 1)));
#else
    blend(*d, *p, w, w + 1);
#endif
}

int shrink_x(const RGBQUAD* source, int sw, int height, RGBQUAD* target, int tw) {
    return run_x_pass(source, sw, height, target, tw);
}

int enlarge_x(const RGBQUAD* source, int sw, int height, RGBQUAD* target, int tw) {
    return run_x_pass(source, sw, height, target, tw);
}

int shrink_y(const RGBQUAD* source, int width, int sh, RGBQUAD* target, int th) {
    return shrink_y_from(width, sh, target, th,
                         [&](int y, RGBQUAD*) { return source + std::size_t(y) * std::size_t(width); });
}

int enlarge_y(const RGBQUAD* source, int width, int sh, RGBQUAD* target, int th) {
    ScopedSpanTable span(sh, th);
    if (!span.made) return 0;
    const std::size_t w = std::size_t(width);
    for (int i = 0; i < th; ++i) {
        RGBQUAD* out = target + std::size_t(i) * w;
        std::memcpy(out, source + std::size_t(span.table.positions[i]) * w, w * sizeof *out);
        const int next = span.table.positions[i + 1];
        const double weight = span.table.fractions[i + 1];
        if (next >= sh || weight == 0) continue;
        blend_row(out, source + std::size_t(next) * w, w, weight);
    }
    return 1;
}

HBITMAP scale_packed_dib(PackedDib packed, int sw, int sh, int tw, int th) {
    return scale_dib_block(packed, packed ? GlobalSize(packed) : 0, sw, sh, tw, th, nullptr);
}

HBITMAP scale_dib_block(const void* block, std::size_t block_bytes, int sw, int sh, int tw, int th,
                        PictureScratch* scratch) {
    if (sw == INT_MIN || sh == INT_MIN || tw == INT_MIN || th == INT_MIN) return nullptr;
    // The result is the only bitmap made.
    OwnedDib result(magnitude(tw), magnitude(th));
    if (!result.bitmap || !scale_dib_block_into(block, block_bytes, sw, sh, tw, th, result.pixels, scratch)) {
        return nullptr;
    }
    return result.release();
}

int scale_dib_block_into(const void* block, std::size_t block_bytes, int sw, int sh, int tw, int th,
                         RGBQUAD* pixels, PictureScratch* scratch) {
    auto decoder = allocate_zeroed<DibDecoder>(1);
    if (!decoder || !dib_decoder_open(block, block_bytes, decoder.get())) return 0;
    return scale_dib_into(*decoder, sw, sh, tw, th, pixels, scratch);
}

HBITMAP scale_dib(const DibDecoder& decoder, int sw, int sh, int tw, int th, PictureScratch* scratch) {
    if (sw == INT_MIN || sh == INT_MIN || tw == INT_MIN || th == INT_MIN) return nullptr;
    OwnedDib result(magnitude(tw), magnitude(th));
    if (!result.bitmap || !scale_dib_into(decoder, sw, sh, tw, th, result.pixels, scratch)) return nullptr;
    return result.release();
}

int scale_dib_into(const DibDecoder& opened, int sw, int sh, int tw, int th, RGBQUAD* pixels,
                   PictureScratch* scratch) {
    if (sw == INT_MIN || sh == INT_MIN || tw == INT_MIN || th == INT_MIN) return 0;
    sw = magnitude(sw);
    sh = magnitude(sh);
    tw = magnitude(tw);
    th = magnitude(th);
    if (!sw || !sh || !tw || !th || !pixels) return 0;
    const DibDecoder* decoder = &opened;
    ScratchOfCall memory(scratch);
    const PictureScratch* stop = memory.scratch;

    // The conversion feeds the x pass one row at a time and the x pass feeds
    // the y pass. Run-length pictures decode only as a whole, and enlarging
    // in y needs the x pass's rows, which are fewer than the result's. A stop
    // ends the scaling between rows.
    RGBQUAD* converted = nullptr;
    if (dib_decoder_is_rle(*decoder)) {
        converted = take_pixels(&memory.scratch->converted, sw, sh);
        if (!converted) return 0;
        std::memset(converted, 0, std::size_t(sw) * std::size_t(sh) * sizeof *converted);
        dib_decode_top_left(*decoder, converted, sw, sh);
    }
    XPass x_pass;
    MallocPtr<RGBQUAD> source_row;
    if (sw != tw) {
        source_row = allocate_zeroed<RGBQUAD>(std::size_t(sw));
        if (!source_row || !make_x_pass(sw, tw, &x_pass)) return 0;
    }
    // Row y (bottom first) after the x pass: written to out, or, when the
    // width stays, possibly a row of the whole-picture conversion itself.
    auto scaled_row = [&](int y, RGBQUAD* out) -> const RGBQUAD* {
        const RGBQUAD* row = converted ? converted + std::size_t(y) * std::size_t(sw) : nullptr;
        if (sw == tw) {
            if (row) return row;
            dib_decode_row(*decoder, sh - 1 - y, sw, out);
            return out;
        }
        if (!row) {
            dib_decode_row(*decoder, sh - 1 - y, sw, source_row.get());
            row = source_row.get();
        }
        x_pass_row(x_pass, row, out);
        return out;
    };
    const std::size_t w = std::size_t(tw);
    if (sh == th) {
        for (int y = 0; y < sh; ++y) {
            if (scratch_stopped(stop)) return 0;
            RGBQUAD* out = pixels + std::size_t(y) * w;
            const RGBQUAD* row = scaled_row(y, out);
            if (row != out) std::memcpy(out, row, w * sizeof *out);
        }
    } else if (sh > th) {
        if (!shrink_y_from(tw, sh, pixels, th, scaled_row, stop)) return 0;
    } else {
        RGBQUAD* rows = take_pixels(&memory.scratch->scaled_rows, tw, sh);
        if (!rows) return 0;
        for (int y = 0; y < sh; ++y) {
            if (scratch_stopped(stop)) return 0;
            RGBQUAD* out = rows + std::size_t(y) * w;
            const RGBQUAD* row = scaled_row(y, out);
            if (row != out) std::memcpy(out, row, w * sizeof *out);
        }
        if (!enlarge_y(rows, tw, sh, pixels, th)) return 0;
    }
    return 1;
}

// Rows fed top first: the x pass on each, then straight into the target
// when the height stays, else into the downward y shrink.
struct RowScaler {
    int sw, sh, tw, th;
    RGBQUAD* pixels;  // the 32-bit target, or for a 24-bit one the row each is made in
    BYTE* rows24;     // the 24-bit target's rows, or null
    MallocPtr<RGBQUAD> made_row;
    int y;  // the row the next one fed is, counted from the bottom
    XPass x_pass;
    MallocPtr<RGBQUAD> x_row;
    SpanTable span{};
    int wide_sums;
    MallocPtr<std::uint32_t> sums32;
    MallocPtr<std::uint64_t> sums64;
    MallocPtr<RGBQUAD> above;
    YShrinkDown<std::uint32_t> down32;
    YShrinkDown<std::uint64_t> down64;
    ~RowScaler() { free_span_table(&span); }
};

namespace {

RowScaler* start_row_scaler(int sw, int sh, int tw, int th, RGBQUAD* pixels, BYTE* rows24) {
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0 || sh < th || (!pixels && !rows24)) return nullptr;
    std::unique_ptr<RowScaler> scaler(new (std::nothrow) RowScaler{});
    if (!scaler) return nullptr;
    scaler->sw = sw;
    scaler->sh = sh;
    scaler->tw = tw;
    scaler->th = th;
    scaler->y = sh - 1;
    const std::size_t w = std::size_t(tw);
    scaler->rows24 = rows24;
    if (rows24) {
        scaler->made_row = allocate_zeroed<RGBQUAD>(w);
        if (!scaler->made_row) return nullptr;
        pixels = scaler->made_row.get();
    }
    scaler->pixels = pixels;
    if (sw != tw) {
        scaler->x_row = allocate_zeroed<RGBQUAD>(w);
        if (!scaler->x_row || !make_x_pass(sw, tw, &scaler->x_pass)) return nullptr;
    }
    if (sh != th) {
        if (!make_span_table(sh, th, &scaler->span)) return nullptr;
        scaler->wide_sums = longest_run(scaler->span, th) > kLongest32BitRun;
        scaler->above = allocate_zeroed<RGBQUAD>(w);
        if (scaler->wide_sums) {
            scaler->sums64 = allocate_zeroed<std::uint64_t>(4 * w);
        } else {
            scaler->sums32 = allocate_zeroed<std::uint32_t>(4 * w);
        }
        if (!scaler->above || (!scaler->sums64 && !scaler->sums32)) return nullptr;
        scaler->down32 = YShrinkDown<std::uint32_t>{scaler->span, w, sh, scaler->sums32.get(),
                                                    scaler->above.get(), pixels, th - 1, rows24};
        scaler->down64 = YShrinkDown<std::uint64_t>{scaler->span, w, sh, scaler->sums64.get(),
                                                    scaler->above.get(), pixels, th - 1, rows24};
    }
    return scaler.release();
}

}  // namespace

RowScaler* row_scaler_start(int sw, int sh, int tw, int th, RGBQUAD* pixels) {
    return start_row_scaler(sw, sh, tw, th, pixels, nullptr);
}

RowScaler* row_scaler_start_24(int sw, int sh, int tw, int th, BYTE* rows) {
    return start_row_scaler(sw, sh, tw, th, nullptr, rows);
}

void row_scaler_feed(RowScaler* scaler, const RGBQUAD* row) {
    if (!scaler || scaler->y < 0) return;
    const int y = scaler->y--;
    const RGBQUAD* scaled = row;
    if (scaler->sw != scaler->tw) {
        x_pass_row(scaler->x_pass, row, scaler->x_row.get());
        scaled = scaler->x_row.get();
    }
    const std::size_t w = std::size_t(scaler->tw);
    if (scaler->sh == scaler->th && scaler->rows24) {
        pack_row_24(scaled, w, scaler->rows24 + std::size_t(y) * dib24_row_bytes(scaler->tw));
    } else if (scaler->sh == scaler->th) {
        std::memcpy(scaler->pixels + std::size_t(y) * w, scaled, w * sizeof *scaled);
    } else if (scaler->wide_sums) {
        feed_row_down(scaler->down64, scaled, y);
    } else {
        feed_row_down(scaler->down32, scaled, y);
    }
}

int row_scaler_finish(RowScaler* scaler) {
    if (!scaler) return 0;
    const int done = scaler->y < 0 && (scaler->sh == scaler->th || (scaler->wide_sums ? scaler->down64.next
                                                                                      : scaler->down32.next) < 0);
    delete scaler;
    return done;
}
