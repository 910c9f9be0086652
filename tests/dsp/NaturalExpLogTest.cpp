#include "dsp/NaturalExpLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/** Every this-many-th float of a range is checked: about two million values per function. */
constexpr std::uint32_t kStride = 1009;

/** Largest error of the library functions as the GNU C library states it, in units in the last
    place of the result: exp 0.502, log 0.818. */
constexpr double kExpUlp = 0.502, kLogUlp = 0.818;

std::uint32_t bitsOf (float x)
{
    std::uint32_t u;
    std::memcpy (&u, &x, sizeof u);
    return u;
}

float floatOf (std::uint32_t u)
{
    float x;
    std::memcpy (&x, &u, sizeof x);
    return x;
}

/** |result - exact| in units of the float spacing at the exact value (subnormal spacing below
    the smallest normal). */
double ulpError (float result, double exact)
{
    const double spacing = std::abs (exact) < 0x1p-126 ? 0x1p-149 : std::ldexp (1.0, std::ilogb (exact) - 23);
    return std::abs ((double) result - exact) / spacing;
}

/** Calls check (x) for every kStride-th float from `from` towards `to` (same sign, by bits). */
void forFloats (float from, float to, const std::function<void (float)>& check)
{
    const std::uint32_t a = bitsOf (from), b = bitsOf (to);
    for (std::uint32_t u = std::min (a, b); u <= std::max (a, b); u += kStride)
        check (floatOf (u));
}
} // namespace

TEST (NaturalExpLog, EdgesAndClosedForms)
{
    struct Case
    {
        const char* name;
        float value, expected;
    };
    const Case cases[] = {
        { "e^0", vx9::naturalExp (0.0f), 1.0f },
        { "e^-0", vx9::naturalExp (-0.0f), 1.0f },
        { "e^-inf", vx9::naturalExp (-kInf), 0.0f },
        { "e^inf", vx9::naturalExp (kInf), kInf },
        { "e^89 overflows", vx9::naturalExp (89.0f), kInf },
        { "e^-104 underflows", vx9::naturalExp (-104.0f), 0.0f },
        { "e^(ln 2)", vx9::naturalExp (0.693147182f), 2.0f },
        { "e^1", vx9::naturalExp (1.0f), 2.71828183f },
        { "e^-10", vx9::naturalExp (-10.0f), 4.53999298e-5f },
        { "ln 1", vx9::naturalLog (1.0f), 0.0f },
        { "ln 0", vx9::naturalLog (0.0f), -kInf },
        { "ln -0", vx9::naturalLog (-0.0f), -kInf },
        { "ln inf", vx9::naturalLog (kInf), kInf },
        { "ln 2", vx9::naturalLog (2.0f), 0.693147182f },
        { "ln 2^-149, the smallest subnormal", vx9::naturalLog (0x1p-149f), -149.0f * 0.693147182f },
        { "ln 2^-130, a subnormal", vx9::naturalLog (0x1p-130f), -130.0f * 0.693147182f },
        { "ln 1e20", vx9::naturalLog (1.0e20f), 46.0517019f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (std::isinf (c.expected) || c.expected == 0.0f)
            EXPECT_EQ (c.value, c.expected);
        else
            EXPECT_FLOAT_EQ (c.value, c.expected);
    }
    for (float x : { kNaN, -1.0f, -kInf, -0x1p-149f })
    {
        SCOPED_TRACE (x);
        EXPECT_TRUE (std::isnan (vx9::naturalLog (x)));
    }
    EXPECT_TRUE (std::isnan (vx9::naturalExp (kNaN)));
    // For positive finite inputs the unchecked form is the same function.
    forFloats (0x1p-149f, std::numeric_limits<float>::max(),
               [] (float x) { ASSERT_EQ (bitsOf (vx9::naturalLogOfPositive (x)), bitsOf (vx9::naturalLog (x))) << x; });
}

TEST (NaturalExpLog, WithinTheLibrarysAccuracyOfTheDoublePrecisionFunctions)
{
    double worstExp = 0.0, worstLog = 0.0;
    // Every input from underflow to overflow, both signs.
    for (const auto& [from, to] : { std::pair { 0.0f, 88.72f }, std::pair { -0.0f, -103.9f } })
        forFloats (from, to, [&] (float x) {
            worstExp = std::max (worstExp, ulpError (vx9::naturalExp (x), std::exp ((double) x)));
        });
    forFloats (0x1p-149f, std::numeric_limits<float>::max(), [&] (float x) {
        worstLog = std::max (worstLog, ulpError (vx9::naturalLog (x), std::log ((double) x)));
    });
    EXPECT_LE (worstExp, kExpUlp);
    EXPECT_LE (worstLog, kLogUlp);
}

#if defined(__GLIBC__) && defined(__x86_64__)
TEST (NaturalExpLog, EqualsTheCLibraryWhereTheCompressorUsesIt)
{
    // The compressor's renders were made with the C library's expf and logf: the same bits for
    // the reductions (exp of -60..30 dB-scaled nepers) and for every level (log of any positive
    // float) keep every render as it was.
    for (const auto& [from, to] : { std::pair { 0.0f, 30.0f }, std::pair { -0.0f, -60.0f } })
        forFloats (from, to, [] (float x) { ASSERT_EQ (bitsOf (vx9::naturalExp (x)), bitsOf (std::exp (x))) << x; });
    forFloats (0x1p-149f, std::numeric_limits<float>::max(),
               [] (float x) { ASSERT_EQ (bitsOf (vx9::naturalLog (x)), bitsOf (std::log (x))) << x; });
}
#endif
