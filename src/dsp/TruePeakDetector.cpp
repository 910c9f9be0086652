#include "dsp/TruePeakDetector.h"

#include <cmath>

namespace vx9
{
TruePeakDetector::Coefficients TruePeakDetector::designCoefficients() noexcept
{
    constexpr int kLength = kTaps * kPhases; // 48 taps at four times the rate
    constexpr double kPi = 3.14159265358979323846;

    // Prototype: sinc at a quarter of the upsampled rate (the original Nyquist), Hann window
    // over the 48 taps, centred at 23.5 so that the four phases fall at 1/8, 3/8, 5/8 and 7/8
    // of a sample between the input samples.
    double prototype[kLength];
    for (int i = 0; i < kLength; ++i)
    {
        const double x = ((double) i - 23.5) * 0.25;
        const double sinc = std::abs (x) < 1.0e-9 ? 1.0 : std::sin (kPi * x) / (kPi * x);
        const double window = 0.5 - 0.5 * std::cos (2.0 * kPi * (double) i / (double) (kLength - 1));
        prototype[i] = sinc * window;
    }

    Coefficients result {};
    for (int k = 0; k < kPhases; ++k)
    {
        // Unity gain at DC for every phase, so a constant reads as itself.
        double sum = 0.0;
        for (int m = 0; m < kTaps; ++m)
            sum += prototype[kPhases * m + k];
        const double scale = std::abs (sum) < 1.0e-12 ? 1.0 : 1.0 / sum;
        for (int m = 0; m < kTaps; ++m)
            result[(size_t) k][(size_t) m] = (float) (prototype[kPhases * m + k] * scale);
    }
    return result;
}

TruePeakDetector::TruePeakDetector() noexcept : coefficients (designCoefficients()) {}

void TruePeakDetector::reset() noexcept
{
    history.fill (0.0f);
    ringIndex = 0;
}
} // namespace vx9
