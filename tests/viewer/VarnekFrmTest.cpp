#include "viewer/VarnekFrm.h"
#include <gtest/gtest.h>
TEST(VarnekFrm, Builds) { VarnekFrm w; EXPECT_EQ(w.windowTitle(), "Solvane"); }
