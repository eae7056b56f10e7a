#include <gtest/gtest.h>

#include "audio/core/AudioFilterFactory.h"

TEST(FrameChopperTest, RegisteredByName) { EXPECT_TRUE(AudioFilterFactory().have_filter("tframechopper")); }
