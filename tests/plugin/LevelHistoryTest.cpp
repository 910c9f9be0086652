// The level history ring the audio thread writes and the editor reads.

#include "plugin/LevelHistory.h"

#include <gtest/gtest.h>

#include <climits>

TEST (LevelHistory, CountWrapsWithoutLeavingTheRingOrBreakingTheSlotOrder)
{
    // Months of running bring the count to its end; entries written across the wrap keep
    // their order in the ring, and the count stays a valid index.
    using vx9::LevelHistory;
    for (int start : { LevelHistory::kCountWrap - 3, INT_MAX - 3 })
    {
        SCOPED_TRACE (start);
        LevelHistory history;
        history.clear (start);
        const int first = history.written();
        ASSERT_GE (first, 0);
        for (int k = 0; k < 8; ++k)
            history.push ({ (float) -k, (float) -k, (float) k });

        const int count = history.written();
        EXPECT_GE (count, 0);
        EXPECT_LT (count, LevelHistory::kCountWrap);
        EXPECT_EQ (((count - first) % LevelHistory::kCountWrap + LevelHistory::kCountWrap) % LevelHistory::kCountWrap,
                   8);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (history.read (count - 8 + k).gainReductionDb, (float) k) << k;
    }
}
