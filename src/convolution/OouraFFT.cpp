#include "convolution/OouraFFT.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

namespace audiofft
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

#if defined(__GNUC__)
// Two doubles per operation (SSE2 on x86-64, NEON on arm64); the passes are
// written once for this and for plain double.
typedef double Double2 __attribute__ ((vector_size (16)));
constexpr std::size_t lanes = 2;
#else
typedef double Double2;
constexpr std::size_t lanes = 1;
#endif

inline Double2 load (const double* p) noexcept
{
    Double2 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (double* p, Double2 v) noexcept { std::memcpy (p, &v, sizeof (v)); }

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
} // namespace

// First pass (stride 1): butterflies p and p + 1 side by side; their
// outputs land four apart.
template <bool upperHalfZero>
void OouraFFT::firstRadix4Pass (const double* xr, const double* xi, double* yr, double* yi,
                                const Twiddles& w, std::size_t m) noexcept
{
    std::size_t p = 0;
    for (; p + lanes <= m; p += lanes)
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

    for (; p < m; ++p)
        firstButterfly<upperHalfZero> (xr, xi, p, m, w.c1[p], w.s1[p], w.c2[p], w.s2[p], w.c3[p], w.s3[p],
                                       yr[4 * p], yi[4 * p], yr[4 * p + 1], yi[4 * p + 1],
                                       yr[4 * p + 2], yi[4 * p + 2], yr[4 * p + 3], yi[4 * p + 3]);
}

// Later passes (stride >= 4): each twiddle serves `stride` neighbouring butterflies.
void OouraFFT::radix4Pass (const double* xr, const double* xi, double* yr, double* yi,
                           const Twiddles& w, std::size_t m, std::size_t stride) noexcept
{
    const auto quarter = stride * m;
    for (std::size_t p = 0; p < m; ++p)
    {
        const double c1 = w.c1[p], s1 = w.s1[p], c2 = w.c2[p], s2 = w.s2[p], c3 = w.c3[p], s3 = w.s3[p];
        const double* ar = xr + stride * p;
        const double* ai = xi + stride * p;
        double* outR = yr + 4 * stride * p;
        double* outI = yi + 4 * stride * p;

        for (std::size_t q = 0; q < stride; q += lanes)
        {
            Double2 y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;
            butterfly (load (ar + q), load (ai + q), load (ar + quarter + q), load (ai + quarter + q),
                       load (ar + 2 * quarter + q), load (ai + 2 * quarter + q),
                       load (ar + 3 * quarter + q), load (ai + 3 * quarter + q),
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
void OouraFFT::radix2Pass (const double* xr, const double* xi, double* yr, double* yi, std::size_t stride) noexcept
{
    if (stride < lanes)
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

    for (std::size_t q = 0; q < stride; q += lanes)
    {
        const Double2 ar = load (xr + q), ai = load (xi + q), br = load (xr + q + stride), bi = load (xi + q + stride);
        store (yr + q, ar + br);
        store (yi + q, ai + bi);
        store (yr + q + stride, ar - br);
        store (yi + q + stride, ai - bi);
    }
}

void OouraFFT::setSize (std::size_t newSize)
{
    if (newSize == size)
        return;

    assert (newSize == 0 || (newSize >= 4 && (newSize & (newSize - 1)) == 0));

    size = newSize;
    half = newSize / 2;

    stageTwiddles.clear();
    for (std::size_t n = half; n >= 4; n /= 4)
    {
        const auto quarter = n / 4;
        const auto first = stageTwiddles.size();
        stageTwiddles.resize (first + 6 * quarter);
        for (std::size_t p = 0; p < quarter; ++p)
            for (std::size_t power = 1; power <= 3; ++power)
            {
                const auto angle = -twoPi * (double) (power * p) / (double) n;
                stageTwiddles[first + (2 * power - 2) * quarter + p] = std::cos (angle);
                stageTwiddles[first + (2 * power - 1) * quarter + p] = std::sin (angle);
            }
    }
    stageTwiddles.shrink_to_fit();

    const auto splitCount = size == 0 ? 0 : size / 4 + 1;
    splitCos.assign (splitCount, 0.0);
    splitSin.assign (splitCount, 0.0);
    for (std::size_t k = 0; k < splitCount; ++k)
    {
        splitCos[k] = std::cos (twoPi * (double) k / (double) size);
        splitSin[k] = std::sin (twoPi * (double) k / (double) size);
    }

    for (auto* array : { &workRe, &workIm, &scratchRe, &scratchIm })
    {
        array->assign (half, 0.0);
        array->shrink_to_fit();
    }
}

void OouraFFT::transformComplex (bool upperHalfZero, const double*& resultRe, const double*& resultIm) noexcept
{
    double* xr = workRe.data();
    double* xi = workIm.data();
    double* yr = scratchRe.data();
    double* yi = scratchIm.data();
    const double* twiddles = stageTwiddles.data();

    // Stockham decimation in frequency: each pass reads length-n sequences
    // interleaved with stride s and writes them reordered, so the result
    // comes out in natural order without a bit-reversal pass.
    std::size_t n = half;
    std::size_t stride = 1;
    for (; n >= 4; n /= 4, stride *= 4)
    {
        const auto m = n / 4;
        const Twiddles w { twiddles, twiddles + m, twiddles + 2 * m, twiddles + 3 * m, twiddles + 4 * m, twiddles + 5 * m };

        if (stride == 1 && upperHalfZero)
            firstRadix4Pass<true> (xr, xi, yr, yi, w, m);
        else if (stride == 1)
            firstRadix4Pass<false> (xr, xi, yr, yi, w, m);
        else
            radix4Pass (xr, xi, yr, yi, w, m, stride);

        twiddles += 6 * m;
        std::swap (xr, yr);
        std::swap (xi, yi);
    }

    if (n == 2)
    {
        radix2Pass (xr, xi, yr, yi, stride);
        std::swap (xr, yr);
        std::swap (xi, yi);
    }

    resultRe = xr;
    resultIm = xi;
}

namespace
{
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

void OouraFFT::forward (const float* data, float* re, float* im)
{
    forwardPadded (data, size, re, im);
}

void OouraFFT::forwardPadded (const float* data, std::size_t count, float* re, float* im) noexcept
{
    if (size == 0)
        return;

    count = std::min (count, size);
    double* zr = workRe.data();
    double* zi = workIm.data();
    const auto pairs = count / 2;
    for (std::size_t n = 0; n < pairs; ++n)
    {
        zr[n] = (double) data[2 * n];
        zi[n] = (double) data[2 * n + 1];
    }
    std::size_t n = pairs;
    if (count % 2 != 0)
    {
        zr[n] = (double) data[count - 1];
        zi[n] = 0.0;
        ++n;
    }
    // With at most N/2 samples the upper half of the complex points is zero,
    // which the first pass then skips instead of reading.
    const bool upperHalfZero = n <= half / 2 && half >= 4;
    const auto zeroEnd = upperHalfZero ? half / 2 : half;
    std::fill (zr + std::min (n, zeroEnd), zr + zeroEnd, 0.0);
    std::fill (zi + std::min (n, zeroEnd), zi + zeroEnd, 0.0);

    const double* fr = nullptr;
    const double* fi = nullptr;
    transformComplex (upperHalfZero, fr, fi);

    re[0] = (float) (fr[0] + fi[0]);
    im[0] = 0.0f;
    re[half] = (float) (fr[0] - fi[0]);
    im[half] = 0.0f;

    const auto last = half / 2;
    std::size_t k = 1;
    for (; k + lanes - 1 <= last; k += lanes)
        splitBins<Double2> (fr, fi, splitCos.data(), splitSin.data(), half, k, re, im);
    for (; k <= last; ++k)
        splitBins<double> (fr, fi, splitCos.data(), splitSin.data(), half, k, re, im);
}

void OouraFFT::inverse (float* data, const float* re, const float* im)
{
    if (size == 0)
        return;

    double* zr = workRe.data();
    double* zi = workIm.data();
    zr[0] = (double) re[0] + (double) re[half];
    zi[0] = (double) re[half] - (double) re[0];

    const auto last = half / 2;
    std::size_t k = 1;
    for (; k + lanes - 1 <= last; k += lanes)
        mergeBins<Double2> (re, im, splitCos.data(), splitSin.data(), half, k, zr, zi);
    for (; k <= last; ++k)
        mergeBins<double> (re, im, splitCos.data(), splitSin.data(), half, k, zr, zi);

    const double* fr = nullptr;
    const double* fi = nullptr;
    transformComplex (false, fr, fi);

    const double scale = 1.0 / (double) size;
    for (std::size_t n = 0; n < half; ++n)
    {
        data[2 * n] = (float) (fr[n] * scale);
        data[2 * n + 1] = (float) (-fi[n] * scale);
    }
}
} // namespace audiofft
