#pragma once

#include "learn/LearnMeasurements.h"
#include "learn/LearnResult.h"

namespace vx9
{
/** Learn's decision: starts from the source profile of (source, nuance) and bends it with the
    measurements into compressor and drive settings. `character` is the Character parameter's
    value: OPTO, FET or VCA is kept as given; AUTO, or any value outside OPTO..VCA, lets the
    scores choose between the profile's character and the best other one. The threshold
    comes from the threshold model at the profile's target. Returns the invalid (default) result
    when the measurements are invalid or their level trace is unusable. Pure; any thread (the
    processor calls it on the message thread). */
LearnResult decide (const LearnMeasurements& measurements, int source, int nuance, int character);

/** The character AUTO stands for: the profile's character (OPTO, FET or VCA) unless the
    best of the two others scores at least 1.5 more. The best other of an OPTO profile is FET
    when fetScore >= 1.6, else VCA; of a FET profile OPTO when optoScore >= 1.6, else VCA; of a
    VCA profile FET when fetScore >= optoScore, else OPTO. Differences within float rounding of
    1.5 count as 1.5. Pure; any thread. */
int chooseCharacter (int profileCharacter, float optoScore, float fetScore, float vcaScore);

/** The drive amount (percent, 0..100) at which a drive type (a DriveType; clamped to
    TUBE..FET) reaches a drive depth (dB, at most 0): linear between the entries of
    the type's row in kDriveDepthDb; below the first entry the 0..5 % segment continues with the
    slope of the first step down to 0 %; 0 dB or above gives 100 %. Pure; any thread. */
float driveAmountForDepth (int driveType, float depthDb);
} // namespace vx9
