#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (Parameters, Smoke)
{
    VX9AudioProcessor p;
    EXPECT_EQ (p.getParameters().size(), 16);
}
