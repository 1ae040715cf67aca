/*
 * Smoke test: a fresh context's line must start at (0, 0) in black.
 */
#include <gtest/gtest.h>
#include "paint/paint.h"
TEST(Paint, Builds) { paint::Bitmap b(4, 4); paint::DC dc(b); dc.lineTo(3, 0); EXPECT_EQ(b.pixel(0, 0), paint::kBlack); }
