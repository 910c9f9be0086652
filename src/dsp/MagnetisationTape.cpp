/*
 * Sizes both step buffers for a block at the highest oversampling, then empties the tape; only
 * prepare allocates.
 */
#include "dsp/MagnetisationTape.h"

#include "dsp/DriveStage.h"

#include <algorithm>

namespace vx9
{
void MagnetisationTape::prepare (int maxBlockSamples)
{
    // A negative block size leaves both buffers empty.
    const auto steps = (size_t) std::max (0, maxBlockSamples) * (size_t) DriveStage::kHighestOversampling;
    field.assign (steps, 0.0f);
    magnetisation.assign (steps, 0.0f);
    clear();
}

void MagnetisationTape::clear() noexcept
{
    length = 0;
    complete = true;
    params = {};
    scale = 1.0f;
}
} // namespace vx9
