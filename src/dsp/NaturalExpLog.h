#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

namespace vx9
{
/** Single-precision e^x and ln x computed the way the GNU C library computes expf and logf (the
    same argument reduction, tables and polynomials, evaluated in double precision), written as
    straight-line arithmetic with selects instead of calls and branches, so that a loop over an
    array of them vectorises. Where the library evaluates a product and a sum as one fused
    operation these round twice; on x86-64 the results are still those of the library for every
    input the compressor passes (exp of -60 to 30, log of every positive float), and everywhere
    they are within the library's stated accuracy (0.502 units in the last place for exp, 0.82
    for log). */
namespace detail
{
inline std::uint32_t bitsOf (float x) noexcept
{
    std::uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

inline float floatOf (std::uint32_t u) noexcept
{
    float x;
    std::memcpy (&x, &u, sizeof x);
    return x;
}

inline std::uint64_t bitsOf (double x) noexcept
{
    std::uint64_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

inline double doubleOf (std::uint64_t u) noexcept
{
    double x;
    std::memcpy (&x, &u, sizeof x);
    return x;
}

/** 2^(i/32) for i = 0..31 as doubles, each with i << 47 taken off its bits, so that adding
    the whole reduced exponent k << 47 (k = 32 e + i) to the entry gives 2^(k/32). */
alignas (64) inline constexpr std::uint64_t kExp2Table[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540
};

/** Sixteen subintervals of [0x3f330000, 2 x 0x3f330000) as floats: for a point c near the
    centre of each, 1/c and ln c. */
alignas (64) inline constexpr double kLogInverseC[16] = {
    0x1.661ec79f8f3bep+0, 0x1.571ed4aaf883dp+0, 0x1.49539f0f010b0p+0, 0x1.3c995b0b80385p+0,
    0x1.30d190c8864a5p+0, 0x1.25e227b0b8ea0p+0, 0x1.1bb4a4a1a343fp+0, 0x1.12358f08ae5bap+0,
    0x1.0953f419900a7p+0, 0x1.0000000000000p+0, 0x1.e608cfd9a47acp-1, 0x1.ca4b31f026aa0p-1,
    0x1.b2036576afce6p-1, 0x1.9c2d163a1aa2dp-1, 0x1.886e6037841edp-1, 0x1.767dcf5534862p-1
};
alignas (64) inline constexpr double kLogC[16] = {
    -0x1.57bf7808caadep-2, -0x1.2bef0a7c06ddbp-2, -0x1.01eae7f513a67p-2, -0x1.b31d8a68224e9p-3, -0x1.6574f0ac07758p-3,
    -0x1.1aa2bc79c8100p-3, -0x1.a4e76ce8c0e5ep-4, -0x1.1973c5a611cccp-4, -0x1.252f438e10c1ep-5, 0.0,
    0x1.aa5aa5df25984p-5,  0x1.c5e53aa362eb4p-4,  0x1.526e57720db08p-3,  0x1.bc2860d224770p-3,  0x1.1058bc8a07ee1p-2,
    0x1.4043057b6ee09p-2
};
} // namespace detail

/** e^x (x in nepers, any float): +inf above 88.72, 0 below -103.97, NaN for NaN. */
inline float naturalExp (float x) noexcept
{
    using namespace detail;
    // x 32 / ln 2 = k + r with an integer k (rounded to nearest by adding 1.5 x 2^52, whose
    // low bits then hold k) and |r| <= 1/2; e^x = 2^(k/32) 2^(r/32), the second factor a cubic.
    constexpr double kScaledInverseLn2 = 0x1.71547652b82fep+5;
    constexpr double kRoundingShift = 0x1.8p+52;
    constexpr double kC0 = 0x1.c6af84b912394p-20, kC1 = 0x1.ebfce50fac4f3p-13, kC2 = 0x1.62e42ff0c52d6p-6;
    constexpr float kOverflowAbove = 0x1.62e42ep6f, kUnderflowBelow = -0x1.9fe368p6f;

    const double z = kScaledInverseLn2 * (double) x;
    const double shifted = z + kRoundingShift;
    const std::uint64_t k = bitsOf (shifted);
    const double r = z - (shifted - kRoundingShift);
    const double scale = doubleOf (kExp2Table[k % 32] + (k << 47));
    const double cubic = (kC0 * r + kC1) * (r * r) + (kC2 * r + 1.0);
    const float y = (float) (cubic * scale);
    return x > kOverflowAbove ? std::numeric_limits<float>::infinity() : (x < kUnderflowBelow ? 0.0f : y);
}

/** ln x for a positive finite x (subnormals are scaled first); any other input gives some value
    without trapping. For loops whose inputs are known to be positive, or that choose another
    value for the rest themselves. */
inline float naturalLogOfPositive (float x) noexcept
{
    using namespace detail;
    // x = 2^k z with z in [0x3f330000, 2 x 0x3f330000) as floats, taken exactly from the bits;
    // ln x = ln (z / c) + ln c + k ln 2 for the c of z's subinterval, ln (z / c) a polynomial in
    // r = z / c - 1.
    constexpr std::uint32_t kOffset = 0x3f330000;
    constexpr double kLn2 = 0x1.62e42fefa39efp-1;
    constexpr double kA0 = -0x1.00ea348b88334p-2, kA1 = 0x1.5575b0be00b6ap-2, kA2 = -0x1.ffffef20a4123p-2;
    constexpr float kSmallestNormal = 0x1p-126f;

    const std::uint32_t bits = x < kSmallestNormal ? bitsOf (x * 0x1p23f) - (23u << 23) : bitsOf (x);
    const std::uint32_t offset = bits - kOffset;
    const std::uint64_t interval = (offset >> 19) % 16; // 64 bits wide, like the entries it picks
    const std::int32_t k = (std::int32_t) offset >> 23; // arithmetic shift: k may be negative
    const double z = (double) floatOf (bits - (offset & 0xff800000u));
    const double r = z * kLogInverseC[interval] - 1.0;
    const double r2 = r * r;
    const double y0 = kLogC[interval] + (double) k * kLn2;
    const double y = (kA0 * r2 + (kA1 * r + kA2)) * r2 + (y0 + r);
    return (float) y;
}

/** ln x: -inf for 0, NaN below 0 and for NaN, +inf for +inf. */
inline float naturalLog (float x) noexcept
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const float result = naturalLogOfPositive (x);
    const float special = x == 0.0f ? -kInfinity
                                    : (x == kInfinity ? kInfinity : std::numeric_limits<float>::quiet_NaN());
    return x > 0.0f ? (x < kInfinity ? result : special) : special;
}
} // namespace vx9
