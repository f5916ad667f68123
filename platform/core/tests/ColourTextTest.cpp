#include "ColourText.h"

#include <gtest/gtest.h>

namespace {

TEST(ColourText, IsRedGreenBlueInUpperCaseHexWithLeadingZerosAndNoFourthByte)
{
    EXPECT_EQ(ColourText({.rgbBlue = 0x10, .rgbGreen = 0x20, .rgbRed = 0x30, .rgbReserved = 0x40}), "#302010");
    EXPECT_EQ(ColourText({.rgbBlue = 0xAB, .rgbGreen = 0x0C, .rgbRed = 0x01, .rgbReserved = 0xFF}), "#010CAB");
    EXPECT_EQ(ColourText({}), "#000000");
}

}  // namespace
