/*
 * Checks that text scale is clamped to 0.85–1.3 and that no value reads as 1.0. Content width is
 * capped at 1280, and the frame is boxed only when the available width exceeds the cap.
 */
#include "app/frame_metrics.h"

#include <gtest/gtest.h>

using tavix::app::FrameMetrics;

TEST(FrameMetrics, ClampsTextScaleAndBoxesWideWindows) {
    EXPECT_DOUBLE_EQ(FrameMetrics::clampTextScale(2.0), 1.3);
    EXPECT_DOUBLE_EQ(FrameMetrics::clampTextScale(0.5), 0.85);
    EXPECT_DOUBLE_EQ(FrameMetrics::clampTextScale(std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(FrameMetrics::clampTextScale(1.1), 1.1);

    FrameMetrics frame;
    frame.setAvailableWidth(1920);
    EXPECT_DOUBLE_EQ(frame.contentWidth(), 1280);
    EXPECT_TRUE(frame.boxed());
    frame.setAvailableWidth(1280);
    EXPECT_DOUBLE_EQ(frame.contentWidth(), 1280);
    EXPECT_FALSE(frame.boxed());
    frame.setAvailableWidth(900);
    EXPECT_DOUBLE_EQ(frame.contentWidth(), 900);
}
