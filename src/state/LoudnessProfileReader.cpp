#include "state/LoudnessProfileReader.h"

#include "learn/MakeupModel.h"
#include "state/StateCodecs.h"
#include "state/StateKeys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace vx9
{
namespace
{
using detail::onlyCharsOf;
using detail::readFiniteNumber;
using detail::splitAt;

/** The blank-separated tokens of a text; runs of blanks separate like one. */
std::vector<std::string_view> tokensOf (std::string_view text)
{
    auto parts = splitAt (text, ' ');
    parts.erase (std::remove_if (parts.begin(), parts.end(), [] (std::string_view p) { return p.empty(); }),
                 parts.end());
    return parts;
}

/** A non-empty run of decimal digits no larger than `maxValue`. */
bool readSmallIndex (std::string_view token, int maxValue, int& out)
{
    if (token.empty() || ! onlyCharsOf (token, "0123456789"))
        return false;
    long long value = 0;
    for (char c : token)
    {
        value = value * 10 + (c - '0');
        if (value > maxValue)
            return false;
    }
    out = (int) value;
    return true;
}

/** Histogram text: "bin:weight:crest" tokens. Tokens that break a rule are skipped; a later
    token for a bin replaces an earlier one. Valid (weights summing to 1) only when the
    weights have a positive, finite sum. */
LevelHistogram readHistogram (const std::string& text)
{
    std::array<double, kLevelHistBins> weight {};
    std::array<float, kLevelHistBins> crest {};
    for (const auto token : tokensOf (text))
    {
        const auto parts = splitAt (token, ':');
        if (parts.size() != 3)
            continue;
        int bin = 0;
        double w = 0.0, c = 0.0;
        if (! readSmallIndex (parts[0], kLevelHistBins - 1, bin) || ! readFiniteNumber (parts[1], "0123456789+-.eE", w)
            || w < 0.0 || ! readFiniteNumber (parts[2], "0123456789+-.", c) || c < 0.0 || c > 200.0)
            continue;
        weight[(size_t) bin] = w;
        crest[(size_t) bin] = (float) c;
    }

    double sum = 0.0;
    for (const double w : weight)
        sum += w;

    LevelHistogram histogram;
    if (! (sum > 0.0) || ! std::isfinite (sum))
        return histogram;
    histogram.valid = true;
    for (size_t i = 0; i < weight.size(); ++i)
    {
        histogram.weight[i] = (float) (weight[i] / sum);
        histogram.crestDb[i] = crest[i];
    }
    return histogram;
}

/** Drive EQ text: "type=g10,g25,g50,g100" per drive type. The first malformed token, or a
    type given twice, clears the table; it is valid only with all four types, and its gains
    are then limited to -24..24 dB. */
DriveEqTable readDriveEq (const std::string& text)
{
    DriveEqTable table;
    std::array<bool, kDriveTypes> seen {};
    for (const auto token : tokensOf (text))
    {
        const auto typeAndGains = splitAt (token, '=');
        int type = 0;
        if (typeAndGains.size() != 2 || ! readSmallIndex (typeAndGains[0], kDriveTypes - 1, type)
            || seen[(size_t) type])
            return {};

        const auto gains = splitAt (typeAndGains[1], ',');
        if (gains.size() != kDriveEqAmountPct.size() - 1)
            return {};
        for (size_t a = 0; a < gains.size(); ++a)
        {
            double gain = 0.0;
            if (! readFiniteNumber (gains[a], "0123456789+-.", gain))
                return {};
            // Entry 0 (0 % drive) stays 0.
            table.makeupDb[(size_t) type][a + 1] = (float) std::clamp (gain, -24.0, 24.0);
        }
        seen[(size_t) type] = true;
    }

    if (! std::all_of (seen.begin(), seen.end(), [] (bool s) { return s; }))
        return {};
    table.valid = true;
    return table;
}
} // namespace

LoudnessProfile readLoudnessProfile (const juce::ValueTree& state)
{
    const auto* validFlag = state.getPropertyPointer (keys::valid);
    if (validFlag == nullptr || ! (bool) *validFlag)
        return {};

    LoudnessProfile profile;
    profile.makeupHist = readHistogram (state.getProperty (keys::makeupHist).toString().toStdString());
    if (! profile.makeupHist.valid)
        return {};

    // One stored curve serves all three characters; three are OPTO, FET and VCA.
    const auto curveText = state.getProperty (keys::makeupCurve).toString().toStdString();
    const auto curveParts = splitAt (curveText, '|');
    if (curveParts.size() != 1 && curveParts.size() != 3)
        return {};
    for (size_t c = 0; c < profile.makeupCurves.size(); ++c)
    {
        const auto part = curveParts[curveParts.size() == 1 ? 0 : c];
        auto curve = makeupCurveFromText (juce::String::fromUTF8 (part.data(), (int) part.size()));
        if (! curve.valid)
            return {};
        limitMakeupCurve (curve);
        profile.makeupCurves[c] = curve;
    }

    profile.driveEq = readDriveEq (state.getProperty (keys::driveEq).toString().toStdString());
    profile.valid = true;
    return profile;
}
} // namespace vx9
