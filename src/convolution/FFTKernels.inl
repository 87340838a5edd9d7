// The passes of the real FFT, written once and compiled once per instruction
// set: each including source file defines FEROLUNE_FFT_KERNEL_NAMESPACE (so
// the copies never meet at link time) and FEROLUNE_FFT_WIDE_LANES (doubles
// per operation in the later passes).

#include "convolution/FFTKernels.h"

#include <algorithm>
#include <cstring>

#if ! defined(FEROLUNE_FFT_KERNEL_NAMESPACE) || ! defined(FEROLUNE_FFT_WIDE_LANES)
    #error "define the kernel namespace and width before including FFTKernels.inl"
#endif

namespace audiofft::FEROLUNE_FFT_KERNEL_NAMESPACE
{
namespace
{
#if defined(__GNUC__)
// Two doubles per operation, and FEROLUNE_FFT_WIDE_LANES in the later
// passes, whose butterflies sit side by side in memory.
typedef double Double2 __attribute__ ((vector_size (16)));
typedef double Wide __attribute__ ((vector_size (8 * FEROLUNE_FFT_WIDE_LANES)));
constexpr std::size_t lanes = 2;
constexpr std::size_t wideLanes = FEROLUNE_FFT_WIDE_LANES;
#else
typedef double Double2;
typedef double Wide;
constexpr std::size_t lanes = 1;
constexpr std::size_t wideLanes = 1;
#endif

template <typename V = Double2>
inline V load (const double* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

template <typename V>
inline void store (double* p, V v) noexcept { std::memcpy (p, &v, sizeof (v)); }

// Lane access for the split steps, whose mirrored bins run backwards.
template <typename V, typename T>
inline V gather (const T* p, std::ptrdiff_t step) noexcept
{
    constexpr auto count = sizeof (V) / sizeof (double);
    double values[count];
    for (std::size_t l = 0; l < count; ++l)
        values[l] = (double) p[(std::ptrdiff_t) l * step];
    V v;
    std::memcpy (&v, values, sizeof (v));
    return v;
}

template <typename V>
inline void scatterFloats (float* p, std::ptrdiff_t step, V v) noexcept
{
    constexpr auto count = sizeof (V) / sizeof (double);
    double values[count];
    std::memcpy (values, &v, sizeof (v));
    for (std::size_t l = 0; l < count; ++l)
        p[(std::ptrdiff_t) l * step] = (float) values[l];
}

// Writes lane l of v to p[l * step].
inline void scatter (double* p, std::size_t step, Double2 v) noexcept
{
    double values[lanes];
    std::memcpy (values, &v, sizeof (v));
    for (std::size_t l = 0; l < lanes; ++l)
        p[l * step] = values[l];
}

// One radix-4 butterfly: in a, b, c, d; out y0 .. y3 with twiddles 1, w1, w2, w3.
template <typename V, typename W>
inline void butterfly (V ar, V ai, V br, V bi, V cr, V ci, V dr, V di,
                       W c1, W s1, W c2, W s2, W c3, W s3,
                       V& y0r, V& y0i, V& y1r, V& y1i, V& y2r, V& y2i, V& y3r, V& y3i) noexcept
{
    const V t0r = ar + cr, t0i = ai + ci;
    const V t1r = ar - cr, t1i = ai - ci;
    const V t2r = br + dr, t2i = bi + di;
    const V t3r = bi - di, t3i = dr - br; // (b - d) times -i

    y0r = t0r + t2r;
    y0i = t0i + t2i;

    const V u1r = t1r + t3r, u1i = t1i + t3i;
    y1r = u1r * c1 - u1i * s1;
    y1i = u1r * s1 + u1i * c1;

    const V u2r = t0r - t2r, u2i = t0i - t2i;
    y2r = u2r * c2 - u2i * s2;
    y2i = u2r * s2 + u2i * c2;

    const V u3r = t1r - t3r, u3i = t1i - t3i;
    y3r = u3r * c3 - u3i * s3;
    y3i = u3r * s3 + u3i * c3;
}
// The same butterfly when c and d are zero (the upper half of a zero-padded input).
template <typename V, typename W>
inline void butterfly (V ar, V ai, V br, V bi,
                       W c1, W s1, W c2, W s2, W c3, W s3,
                       V& y0r, V& y0i, V& y1r, V& y1i, V& y2r, V& y2i, V& y3r, V& y3i) noexcept
{
    y0r = ar + br;
    y0i = ai + bi;

    const V u1r = ar + bi, u1i = ai - br; // a - ib
    y1r = u1r * c1 - u1i * s1;
    y1i = u1r * s1 + u1i * c1;

    const V u2r = ar - br, u2i = ai - bi;
    y2r = u2r * c2 - u2i * s2;
    y2i = u2r * s2 + u2i * c2;

    const V u3r = ar - bi, u3i = ai + br; // a + ib
    y3r = u3r * c3 - u3i * s3;
    y3i = u3r * s3 + u3i * c3;
}

template <bool upperHalfZero, typename V, typename W>
inline void firstButterfly (const double* xr, const double* xi, std::size_t p, std::size_t m,
                            W c1, W s1, W c2, W s2, W c3, W s3,
                            V& y0r, V& y0i, V& y1r, V& y1i, V& y2r, V& y2i, V& y3r, V& y3i) noexcept
{
    const auto a = gather<V> (xr + p, 1), ai = gather<V> (xi + p, 1);
    const auto b = gather<V> (xr + p + m, 1), bi = gather<V> (xi + p + m, 1);
    if constexpr (upperHalfZero)
        butterfly (a, ai, b, bi, c1, s1, c2, s2, c3, s3, y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i);
    else
        butterfly (a, ai, b, bi,
                   gather<V> (xr + p + 2 * m, 1), gather<V> (xi + p + 2 * m, 1),
                   gather<V> (xr + p + 3 * m, 1), gather<V> (xi + p + 3 * m, 1),
                   c1, s1, c2, s2, c3, s3, y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i);
}

struct PassTwiddles
{
    const double *c1, *s1, *c2, *s2, *c3, *s3;
};

inline void swapArrays (double*& a, double*& b) noexcept
{
    double* t = a;
    a = b;
    b = t;
}

// First pass (stride 1), butterflies first .. last - 1 (all m of them for a
// whole transform): butterflies p and p + 1 side by side; their outputs land
// four apart.
template <bool upperHalfZero>
void firstRadix4Pass (const double* xr, const double* xi, double* yr, double* yi,
                                const PassTwiddles& w, std::size_t m, std::size_t first, std::size_t last) noexcept
{
    std::size_t p = first;
    for (; p + lanes <= last; p += lanes)
    {
        Double2 y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;
        firstButterfly<upperHalfZero> (xr, xi, p, m,
                                       load (w.c1 + p), load (w.s1 + p), load (w.c2 + p), load (w.s2 + p),
                                       load (w.c3 + p), load (w.s3 + p),
                                       y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i);
        double* outR = yr + 4 * p;
        double* outI = yi + 4 * p;
        scatter (outR, 4, y0r);
        scatter (outI, 4, y0i);
        scatter (outR + 1, 4, y1r);
        scatter (outI + 1, 4, y1i);
        scatter (outR + 2, 4, y2r);
        scatter (outI + 2, 4, y2i);
        scatter (outR + 3, 4, y3r);
        scatter (outI + 3, 4, y3i);
    }

    for (; p < last; ++p)
        firstButterfly<upperHalfZero> (xr, xi, p, m, w.c1[p], w.s1[p], w.c2[p], w.s2[p], w.c3[p], w.s3[p],
                                       yr[4 * p], yi[4 * p], yr[4 * p + 1], yi[4 * p + 1],
                                       yr[4 * p + 2], yi[4 * p + 2], yr[4 * p + 3], yi[4 * p + 3]);
}

// Later passes (stride >= 4): each twiddle serves `stride` neighbouring butterflies.
void radix4Pass (const double* xr, const double* xi, double* yr, double* yi,
                           const PassTwiddles& w, std::size_t m, std::size_t stride) noexcept
{
    const auto quarter = stride * m;
    for (std::size_t p = 0; p < m; ++p)
    {
        const double c1 = w.c1[p], s1 = w.s1[p], c2 = w.c2[p], s2 = w.s2[p], c3 = w.c3[p], s3 = w.s3[p];
        const double* ar = xr + stride * p;
        const double* ai = xi + stride * p;
        double* outR = yr + 4 * stride * p;
        double* outI = yi + 4 * stride * p;

        for (std::size_t q = 0; q < stride; q += wideLanes)
        {
            Wide y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;
            butterfly (load<Wide> (ar + q), load<Wide> (ai + q), load<Wide> (ar + quarter + q), load<Wide> (ai + quarter + q),
                       load<Wide> (ar + 2 * quarter + q), load<Wide> (ai + 2 * quarter + q),
                       load<Wide> (ar + 3 * quarter + q), load<Wide> (ai + 3 * quarter + q),
                       c1, s1, c2, s2, c3, s3,
                       y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i);
            store (outR + q, y0r);
            store (outI + q, y0i);
            store (outR + stride + q, y1r);
            store (outI + stride + q, y1i);
            store (outR + 2 * stride + q, y2r);
            store (outI + 2 * stride + q, y2i);
            store (outR + 3 * stride + q, y3r);
            store (outI + 3 * stride + q, y3i);
        }
    }
}

// Final radix-2 pass when N/2 is an odd power of two; all twiddles are 1.
void radix2Pass (const double* xr, const double* xi, double* yr, double* yi, std::size_t stride) noexcept
{
    if (stride < wideLanes)
    {
        for (std::size_t q = 0; q < stride; ++q)
        {
            const double ar = xr[q], ai = xi[q], br = xr[q + stride], bi = xi[q + stride];
            yr[q] = ar + br;
            yi[q] = ai + bi;
            yr[q + stride] = ar - br;
            yi[q + stride] = ai - bi;
        }
        return;
    }

    for (std::size_t q = 0; q < stride; q += wideLanes)
    {
        const Wide ar = load<Wide> (xr + q), ai = load<Wide> (xi + q), br = load<Wide> (xr + q + stride), bi = load<Wide> (xi + q + stride);
        store (yr + q, ar + br);
        store (yi + q, ai + bi);
        store (yr + q + stride, ar - br);
        store (yi + q + stride, ai - bi);
    }
}

// Z = E + iO, with E and O the spectra of the even and odd samples; then
// X[k] = E[k] + W^k O[k] and X[N/2 - k] = conj (E[k] - W^k O[k]), W = e^(-2 pi i / N).
template <typename V>
inline void splitBins (const double* fr, const double* fi, const double* cosines, const double* sines,
                       std::size_t half, std::size_t k, float* re, float* im) noexcept
{
    const auto mirror = half - k;
    const V ar = gather<V> (fr + k, 1), ai = gather<V> (fi + k, 1);
    const V br = gather<V> (fr + mirror, -1), bi = gather<V> (fi + mirror, -1);
    const V er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
    const V orr = 0.5 * (ai + bi), oi = 0.5 * (br - ar);
    const V c = gather<V> (cosines + k, 1), s = gather<V> (sines + k, 1);
    const V tr = orr * c + oi * s;
    const V ti = oi * c - orr * s;
    scatterFloats (re + k, 1, er + tr);
    scatterFloats (im + k, 1, ei + ti);
    scatterFloats (re + mirror, -1, er - tr);
    scatterFloats (im + mirror, -1, ti - ei);
}

// The reverse of splitBins: from X[k] and X[N/2 - k] back to 2 conj (Z[k])
// and 2 conj (Z[N/2 - k]); the conjugate turns the forward complex pass into
// the inverse one.
template <typename V>
inline void mergeBins (const float* re, const float* im, const double* cosines, const double* sines,
                       std::size_t half, std::size_t k, double* zr, double* zi) noexcept
{
    const auto mirror = half - k;
    const V ar = gather<V> (re + k, 1), ai = gather<V> (im + k, 1);
    const V br = gather<V> (re + mirror, -1), bi = gather<V> (im + mirror, -1);
    const V er = ar + br, ei = ai - bi; // 2 E
    const V dr = ar - br, di = ai + bi; // 2 W^k O
    const V c = gather<V> (cosines + k, 1), s = gather<V> (sines + k, 1);
    const V orr = dr * c - di * s; // times conj (W^k): 2 O
    const V oi = dr * s + di * c;
    // Z[k] = E + iO, Z[N/2 - k] = conj (E) + i conj (O).
    const V zkr = er - oi, zki = -(ei + orr);
    const V zmr = er + oi, zmi = ei - orr;
    double values[2 * sizeof (V) / sizeof (double)];
    constexpr auto count = sizeof (V) / sizeof (double);
    std::memcpy (values, &zkr, sizeof (V));
    std::memcpy (values + count, &zki, sizeof (V));
    for (std::size_t l = 0; l < count; ++l)
    {
        zr[k + l] = values[l];
        zi[k + l] = values[count + l];
    }
    std::memcpy (values, &zmr, sizeof (V));
    std::memcpy (values + count, &zmi, sizeof (V));
    for (std::size_t l = 0; l < count; ++l)
    {
        zr[mirror - l] = values[l];
        zi[mirror - l] = values[count + l];
    }
}
} // namespace

void transformComplex (const FFTTables& tables, bool upperHalfZero, double* xr, double* xi, double* yr, double* yi,
                       const double*& resultRe, const double*& resultIm) noexcept
{
    const double* twiddles = tables.stageTwiddles;
    const auto half = tables.half;

    // Stockham decimation in frequency: each pass reads length-n sequences
    // interleaved with stride s and writes them reordered, so the result
    // comes out in natural order without a bit-reversal pass.
    std::size_t n = half;
    std::size_t stride = 1;
    for (; n >= 4; n /= 4, stride *= 4)
    {
        const auto m = n / 4;
        const PassTwiddles w { twiddles, twiddles + m, twiddles + 2 * m, twiddles + 3 * m, twiddles + 4 * m, twiddles + 5 * m };

        if (stride == 1 && upperHalfZero)
            firstRadix4Pass<true> (xr, xi, yr, yi, w, m, 0, m);
        else if (stride == 1)
            firstRadix4Pass<false> (xr, xi, yr, yi, w, m, 0, m);
        else
            radix4Pass (xr, xi, yr, yi, w, m, stride);

        twiddles += 6 * m;
        swapArrays (xr, yr);
        swapArrays (xi, yi);
    }

    if (n == 2)
    {
        radix2Pass (xr, xi, yr, yi, stride);
        swapArrays (xr, yr);
        swapArrays (xi, yi);
    }

    resultRe = xr;
    resultIm = xi;
}


// Butterflies first .. last - 1 of one radix-4 pass, numbered p * stride + q
// (p the twiddle index, q the neighbour sharing it): the same arithmetic as
// the whole-pass loops, so a transform may be run a slice at a time.
void radix4PassRange (const double* twiddles, std::size_t m, std::size_t stride, bool upperHalfZero,
                      const double* xr, const double* xi, double* yr, double* yi,
                      std::size_t first, std::size_t last) noexcept
{
    const PassTwiddles w { twiddles, twiddles + m, twiddles + 2 * m, twiddles + 3 * m, twiddles + 4 * m, twiddles + 5 * m };
    if (stride == 1)
    {
        if (upperHalfZero)
            firstRadix4Pass<true> (xr, xi, yr, yi, w, m, first, last);
        else
            firstRadix4Pass<false> (xr, xi, yr, yi, w, m, first, last);
        return;
    }

    const auto quarter = stride * m;
    for (std::size_t j = first; j < last;)
    {
        const auto p = j / stride;
        auto q = j % stride;
        const auto qEnd = std::min (stride, q + (last - j));
        j += qEnd - q;
        const double c1 = w.c1[p], s1 = w.s1[p], c2 = w.c2[p], s2 = w.s2[p], c3 = w.c3[p], s3 = w.s3[p];
        const double* ar = xr + stride * p;
        const double* ai = xi + stride * p;
        double* outR = yr + 4 * stride * p;
        double* outI = yi + 4 * stride * p;

        for (; q + wideLanes <= qEnd; q += wideLanes)
        {
            Wide y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;
            butterfly (load<Wide> (ar + q), load<Wide> (ai + q), load<Wide> (ar + quarter + q), load<Wide> (ai + quarter + q),
                       load<Wide> (ar + 2 * quarter + q), load<Wide> (ai + 2 * quarter + q),
                       load<Wide> (ar + 3 * quarter + q), load<Wide> (ai + 3 * quarter + q),
                       c1, s1, c2, s2, c3, s3,
                       y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i);
            store (outR + q, y0r);
            store (outI + q, y0i);
            store (outR + stride + q, y1r);
            store (outI + stride + q, y1i);
            store (outR + 2 * stride + q, y2r);
            store (outI + 2 * stride + q, y2i);
            store (outR + 3 * stride + q, y3r);
            store (outI + 3 * stride + q, y3i);
        }
        for (; q < qEnd; ++q)
            butterfly (ar[q], ai[q], ar[quarter + q], ai[quarter + q], ar[2 * quarter + q], ai[2 * quarter + q],
                       ar[3 * quarter + q], ai[3 * quarter + q], c1, s1, c2, s2, c3, s3,
                       outR[q], outI[q], outR[stride + q], outI[stride + q],
                       outR[2 * stride + q], outI[2 * stride + q], outR[3 * stride + q], outI[3 * stride + q]);
    }
}

// Butterflies first .. last - 1 of the final radix-2 pass.
void radix2PassRange (const double* xr, const double* xi, double* yr, double* yi, std::size_t stride,
                      std::size_t first, std::size_t last) noexcept
{
    for (std::size_t q = first; q < last; ++q)
    {
        const double ar = xr[q], ai = xi[q], br = xr[q + stride], bi = xi[q + stride];
        yr[q] = ar + br;
        yi[q] = ai + bi;
        yr[q + stride] = ar - br;
        yi[q + stride] = ai - bi;
    }
}

// splitSpectrum for the bin pairs k = first .. last - 1 of 0 .. N/4; k = 0
// stands for bins 0 and N/2.
void splitSpectrumRange (const FFTTables& tables, const double* fr, const double* fi, float* re, float* im,
                         std::size_t first, std::size_t last) noexcept
{
    const auto half = tables.half;
    if (first == 0 && last > 0)
    {
        re[0] = (float) (fr[0] + fi[0]);
        im[0] = 0.0f;
        re[half] = (float) (fr[0] - fi[0]);
        im[half] = 0.0f;
        first = 1;
    }
    std::size_t k = first;
    for (; k + lanes <= last; k += lanes)
        splitBins<Double2> (fr, fi, tables.splitCos, tables.splitSin, half, k, re, im);
    for (; k < last; ++k)
        splitBins<double> (fr, fi, tables.splitCos, tables.splitSin, half, k, re, im);
}

// mergeSpectrum for the bin pairs k = first .. last - 1 of 0 .. N/4.
void mergeSpectrumRange (const FFTTables& tables, const float* re, const float* im, double* zr, double* zi,
                         std::size_t first, std::size_t last) noexcept
{
    const auto half = tables.half;
    if (first == 0 && last > 0)
    {
        zr[0] = (double) re[0] + (double) re[half];
        zi[0] = (double) re[half] - (double) re[0];
        first = 1;
    }
    std::size_t k = first;
    for (; k + lanes <= last; k += lanes)
        mergeBins<Double2> (re, im, tables.splitCos, tables.splitSin, half, k, zr, zi);
    for (; k < last; ++k)
        mergeBins<double> (re, im, tables.splitCos, tables.splitSin, half, k, zr, zi);
}

void splitSpectrum (const FFTTables& tables, const double* fr, const double* fi, float* re, float* im) noexcept
{
    const auto half = tables.half;
    re[0] = (float) (fr[0] + fi[0]);
    im[0] = 0.0f;
    re[half] = (float) (fr[0] - fi[0]);
    im[half] = 0.0f;

    const auto last = half / 2;
    std::size_t k = 1;
    for (; k + lanes - 1 <= last; k += lanes)
        splitBins<Double2> (fr, fi, tables.splitCos, tables.splitSin, half, k, re, im);
    for (; k <= last; ++k)
        splitBins<double> (fr, fi, tables.splitCos, tables.splitSin, half, k, re, im);
}

void mergeSpectrum (const FFTTables& tables, const float* re, const float* im, double* zr, double* zi) noexcept
{
    const auto half = tables.half;
    zr[0] = (double) re[0] + (double) re[half];
    zi[0] = (double) re[half] - (double) re[0];

    const auto last = half / 2;
    std::size_t k = 1;
    for (; k + lanes - 1 <= last; k += lanes)
        mergeBins<Double2> (re, im, tables.splitCos, tables.splitSin, half, k, zr, zi);
    for (; k <= last; ++k)
        mergeBins<double> (re, im, tables.splitCos, tables.splitSin, half, k, zr, zi);
}

void packSamples (const float* data, std::size_t pairs, double* zr, double* zi) noexcept
{
    std::size_t n = 0;
#if defined(__GNUC__)
    typedef float Float4 __attribute__ ((vector_size (16)));
    for (; n + 2 <= pairs; n += 2)
    {
        Float4 v;
        std::memcpy (&v, data + 2 * n, sizeof (v));
        const Double2 even { (double) v[0], (double) v[2] };
        const Double2 odd { (double) v[1], (double) v[3] };
        store (zr + n, even);
        store (zi + n, odd);
    }
#endif
    for (; n < pairs; ++n)
    {
        zr[n] = (double) data[2 * n];
        zi[n] = (double) data[2 * n + 1];
    }
}

void unpackSamples (const double* fr, const double* fi, std::size_t pairs, double scale, float* data) noexcept
{
    std::size_t n = 0;
#if defined(__GNUC__)
    typedef float Float4 __attribute__ ((vector_size (16)));
    for (; n + 2 <= pairs; n += 2)
    {
        const Double2 even = load (fr + n) * scale;
        const Double2 odd = load (fi + n) * -scale;
        const Float4 v { (float) even[0], (float) odd[0], (float) even[1], (float) odd[1] };
        std::memcpy (data + 2 * n, &v, sizeof (v));
    }
#endif
    for (; n < pairs; ++n)
    {
        data[2 * n] = (float) (fr[n] * scale);
        data[2 * n + 1] = (float) (-fi[n] * scale);
    }
}

extern const FFTKernels kernels { transformComplex, splitSpectrum, mergeSpectrum, packSamples, unpackSamples,
                                  radix4PassRange, radix2PassRange, splitSpectrumRange, mergeSpectrumRange };
} // namespace audiofft::FEROLUNE_FFT_KERNEL_NAMESPACE
