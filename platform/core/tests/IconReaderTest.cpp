#include "IconReader.h"

#include "Exceptions.h"
#include "Limits.h"
#include "PictureBytes.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TestNames::PrintTo;

using PictureBytes::BuildIconDib;
using PictureBytes::BuildIconFile;
using PictureBytes::Bytes;
using PictureBytes::IconDibLayout;
using PictureBytes::IconEntryField;
using PictureBytes::IconImage;

// Serves `bytes`, then zeros up to `size`, and counts what is read: a file
// too large to build in memory, and a check on what the reader touches.
class CountingSource final : public ByteSource {
public:
    CountingSource(std::vector<std::uint8_t> bytes, std::uint64_t size) : bytes_(std::move(bytes)), size_(size) {}

    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override
    {
        if (offset >= size_)
            return 0;
        const std::size_t count = std::min<std::uint64_t>(out.size(), size_ - offset);
        std::fill_n(out.begin(), count, 0);
        if (offset < bytes_.size())
            std::memcpy(out.data(), bytes_.data() + offset, std::min<std::uint64_t>(count, bytes_.size() - offset));
        bytesRead += count;
        return count;
    }

    mutable std::uint64_t bytesRead = 0;

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t size_;
};

DecodedIcon Read(const std::vector<std::uint8_t>& file)
{
    return ReadIconFile(MemorySource(file));
}

std::vector<std::uint32_t> AllPixels(const Raster& raster)
{
    const std::span<const std::uint32_t> pixels = raster.Pixels();
    return {pixels.begin(), pixels.end()};
}

Bytes SingleImageIcon(const Bytes& image, std::uint16_t bitCount = 32)
{
    IconImage entry;
    entry.bitCount = bitCount;
    entry.image = image;
    return BuildIconFile({entry});
}

// The three colours that the 4- and 8-bit images index, and what they decode to.
const std::vector<RGBQUAD> ThreeColours = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
constexpr std::uint32_t Colour0 = 0xFF030201;
constexpr std::uint32_t Colour1 = 0xFF060504;
constexpr std::uint32_t Colour2 = 0xFF090807;

constexpr std::uint32_t Clear(std::uint32_t pixel)
{
    return pixel & 0x00FFFFFF;
}

// A 3 by 2 mask, bottom row first: the bottom row's first pixel and the top
// row's last are transparent.
const std::vector<std::uint8_t> CornerMask = {0x80, 0, 0, 0, 0x20, 0, 0, 0};

struct DibImageCase {
    std::string name;
    std::uint16_t bitCount;
    std::uint32_t colorsUsed;
    std::vector<RGBQUAD> colorTable;
    std::vector<std::uint8_t> colorRows;  // bottom-up
    std::vector<std::uint8_t> maskRows;   // bottom-up
    std::vector<std::uint32_t> expected;  // top row first
};

class DibImageTest : public testing::TestWithParam<DibImageCase> {};

TEST_P(DibImageTest, DecodesColoursAndMask)
{
    const DibImageCase& c = GetParam();
    IconDibLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.bitCount = c.bitCount;
    layout.colorsUsed = c.colorsUsed;
    layout.colorTable = c.colorTable;
    layout.colorRows = c.colorRows;
    layout.maskRows = c.maskRows;

    const DecodedIcon icon = Read(SingleImageIcon(BuildIconDib(layout), c.bitCount));

    ASSERT_EQ(icon.pixels.Width(), 3);
    ASSERT_EQ(icon.pixels.Height(), 2);
    EXPECT_EQ(AllPixels(icon.pixels), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, DibImageTest,
    testing::Values(DibImageCase{"OneBit",
                                 1,
                                 0,
                                 {{0x10, 0x20, 0x30, 0}, {0x40, 0x50, 0x60, 0}},
                                 {0xA0, 0, 0, 0,   // bottom row: 1 0 1
                                  0x60, 0, 0, 0},  // top row: 0 1 1
                                 CornerMask,
                                 {0xFF302010, 0xFF605040, 0x00605040, 0x00605040, 0xFF302010, 0xFF605040}},
                    DibImageCase{"FourBit",
                                 4,
                                 3,
                                 ThreeColours,
                                 {0x20, 0x10, 0, 0,   // bottom row: 2 0 1
                                  0x12, 0x00, 0, 0},  // top row: 1 2 0
                                 CornerMask,
                                 {Colour1, Colour2, Clear(Colour0), Clear(Colour2), Colour0, Colour1}},
                    DibImageCase{"EightBit",
                                 8,
                                 3,
                                 ThreeColours,
                                 {0, 2, 1, 0,   // bottom row
                                  2, 1, 0, 0},  // top row
                                 CornerMask,
                                 {Colour2, Colour1, Clear(Colour0), Clear(Colour0), Colour2, Colour1}},
                    // All alpha bytes zero: an icon from before alpha, so the mask decides.
                    DibImageCase{"ThirtyTwoBitWithoutAlpha",
                                 32,
                                 0,
                                 {},
                                 {0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0, 0x99, 0x88, 0x77, 0,   // bottom row, BGRA
                                  0xCC, 0xBB, 0xAA, 0, 0xFF, 0xEE, 0xDD, 0, 0x03, 0x02, 0x01, 0},  // top row
                                 CornerMask,
                                 {0xFFAABBCC, 0xFFDDEEFF, 0x00010203, 0x00112233, 0xFF445566, 0xFF778899}},
                    DibImageCase{"MaskMissingIsOpaque",
                                 8,
                                 3,
                                 ThreeColours,
                                 {0, 2, 1, 0, 2, 1, 0, 0},
                                 {},
                                 {Colour2, Colour1, Colour0, Colour0, Colour2, Colour1}},
                    DibImageCase{"MaskCutAfterBottomRow",
                                 8,
                                 3,
                                 ThreeColours,
                                 {0, 2, 1, 0, 2, 1, 0, 0},
                                 {0x80, 0, 0, 0},
                                 {Colour2, Colour1, Colour0, Clear(Colour0), Colour2, Colour1}},
                    // As with bitmaps, a picture cut short is shown whole: missing indices are 0.
                    DibImageCase{"ColourRowsCutAfterBottomRow",
                                 8,
                                 3,
                                 ThreeColours,
                                 {0, 2, 1, 0},
                                 {},
                                 {Colour0, Colour0, Colour0, Colour0, Colour2, Colour1}}),
    TestNames::CaseName);

TEST(IconReaderTest, ThirtyTwoBitAlphaWinsOverMask)
{
    IconDibLayout layout;
    layout.width = 2;
    layout.height = 1;
    layout.colorRows = {0x01, 0x02, 0x03, 0x80,   // half transparent, though the mask says transparent
                        0x04, 0x05, 0x06, 0x00};  // transparent, though the mask says opaque
    layout.maskRows = {0x80, 0, 0, 0};

    const DecodedIcon icon = Read(SingleImageIcon(BuildIconDib(layout)));

    EXPECT_EQ(AllPixels(icon.pixels), (std::vector<std::uint32_t>{0x80030201, 0x00060504}));
}

TEST(IconReaderTest, PngImageKeepsItsAlpha)
{
    const std::vector<std::uint32_t> pixels = {0x80112233, 0x00445566, 0xFF778899, 0x01AABBCC, 0xFEDDEEFF, 0x7F010203};
    IconImage entry;
    entry.width = 3;
    entry.height = 2;
    entry.image = PictureBytes::BuildRgbaPng(3, 2, pixels);

    const DecodedIcon icon = Read(BuildIconFile({entry}));

    ASSERT_EQ(icon.pixels.Width(), 3);
    ASSERT_EQ(icon.pixels.Height(), 2);
    EXPECT_EQ(AllPixels(icon.pixels), pixels);
}

// Empty IDAT chunks carry no data; one before the first with data once made
// the PNG decoder copy zero bytes to a null pointer.
TEST(IconReaderTest, EmptyPngDataChunksAreSkipped)
{
    const std::vector<std::uint32_t> pixels = {0x80112233, 0xFF445566};
    const Bytes rgba = PictureBytes::BuildRgbaPng(2, 1, pixels);
    // The signature and IHDR, then IDAT onwards, of the single-chunk PNG.
    constexpr std::size_t HeaderEnd = 8 + 25;
    Bytes png(rgba.begin(), rgba.begin() + HeaderEnd);
    png.Append(PictureBytes::PngChunk("IDAT", {}));
    png.Append(Bytes(rgba.begin() + HeaderEnd, rgba.end() - 12));  // the IDAT with data
    png.Append(PictureBytes::PngChunk("IDAT", {}));
    png.Append(PictureBytes::PngChunk("IEND", {}));
    IconImage entry;
    entry.width = 2;
    entry.image = png;

    EXPECT_EQ(AllPixels(Read(BuildIconFile({entry})).pixels), pixels);
}

struct DirectoryShape {
    std::uint8_t width;
    std::uint8_t height;
    std::uint16_t bitCount;
};

struct ChoiceCase {
    std::string name;
    std::vector<DirectoryShape> entries;
    std::size_t chosen;
};

class EntryChoiceTest : public testing::TestWithParam<ChoiceCase> {};

// Each image is one pixel of its own colour, so the pixel tells which was
// read; the directory's sizes alone decide.
TEST_P(EntryChoiceTest, ReadsTheChosenImage)
{
    const ChoiceCase& c = GetParam();
    auto colourOf = [](std::size_t k) { return Raster::Opaque(std::uint8_t(10 + 40 * k), std::uint8_t(200 - k), 7); };
    std::vector<IconImage> images;
    for (std::size_t k = 0; k < c.entries.size(); ++k) {
        IconImage image;
        image.width = c.entries[k].width;
        image.height = c.entries[k].height;
        image.bitCount = c.entries[k].bitCount;
        image.image = PictureBytes::SolidIconDib(std::uint8_t(10 + 40 * k), std::uint8_t(200 - k), 7);
        images.push_back(image);
    }

    const DecodedIcon icon = Read(BuildIconFile(images));

    EXPECT_EQ(icon.pixels.Pixel(0, 0), colourOf(c.chosen));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, EntryChoiceTest,
    testing::Values(ChoiceCase{"LargestFirst", {{48, 48, 32}, {16, 16, 32}}, 0},
                    ChoiceCase{"LargestLast", {{16, 16, 32}, {24, 24, 32}, {32, 32, 32}}, 2},
                    ChoiceCase{"ZeroMeans256", {{255, 255, 32}, {0, 0, 32}, {128, 128, 32}}, 1},
                    ChoiceCase{"AreaNotWidth", {{64, 1, 32}, {16, 16, 32}}, 1},
                    ChoiceCase{"DeeperAmongEqualSizes", {{32, 32, 8}, {32, 32, 32}, {32, 32, 4}}, 1},
                    ChoiceCase{"SizeBeforeDepth", {{32, 32, 32}, {48, 48, 1}}, 1},
                    ChoiceCase{"FirstAmongFullTies", {{32, 32, 32}, {32, 32, 32}, {32, 32, 32}}, 0}),
    TestNames::CaseName);

TEST(IconReaderTest, EntriesMaySharePictureBytes)
{
    Bytes file = BuildIconFile({{32, 32, 0, 1, 32, PictureBytes::SolidIconDib(1, 2, 3)},
                                {16, 16, 0, 1, 32, PictureBytes::SolidIconDib(4, 5, 6)}});
    // Entry 1 points at entry 0's bytes: odd, but within the file.
    file.PutU32(IconEntryField(1, 8), ReadUInt32(&file[IconEntryField(0, 8)]));
    file.PutU32(IconEntryField(1, 12), ReadUInt32(&file[IconEntryField(0, 12)]));

    EXPECT_EQ(Read(file).pixels.Pixel(0, 0), Raster::Opaque(1, 2, 3));
}

TEST(IconReaderTest, ReadsOnlyTheDirectoryAndTheChosenImage)
{
    const Bytes chosen = PictureBytes::SolidIconDib(1, 2, 3);
    IconImage large{16, 16, 0, 1, 32, Bytes(1 << 20, 0)};
    const Bytes file = BuildIconFile({large, {32, 32, 0, 1, 32, chosen}});
    const CountingSource source(file, file.size());

    EXPECT_EQ(ReadIconFile(source).pixels.Pixel(0, 0), Raster::Opaque(1, 2, 3));
    EXPECT_EQ(source.bytesRead, 6 + 2 * 16 + chosen.size());
}

// 256 by 256 is the format's largest image, in either kind of image.
TEST(IconReaderTest, TheLargestIconImageIsRead)
{
    IconDibLayout layout;
    layout.width = 256;
    layout.height = 256;
    layout.bitCount = 1;
    layout.colorTable = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    const Raster dib = Read(SingleImageIcon(BuildIconDib(layout), 1)).pixels;
    EXPECT_EQ(dib.Width(), 256);
    EXPECT_EQ(dib.Height(), 256);

    const std::vector<std::uint32_t> pixels(256 * 256, 0x80112233);
    const Raster png = Read(SingleImageIcon(PictureBytes::BuildRgbaPng(256, 256, pixels))).pixels;
    EXPECT_EQ(png.Width(), 256);
    EXPECT_EQ(png.Pixel(255, 255), 0x80112233u);
}

// An image just over the cap, in a file large enough to hold it: refused
// from the directory alone, before any of the image is read.
TEST(IconReaderTest, ImageOverTheCapIsRefusedUnread)
{
    const std::uint32_t overCap = static_cast<std::uint32_t>(Limits::MaxIconImageBytes + 1);
    IconImage entry{1, 1, 0, 1, 32, PictureBytes::SolidIconDib(1, 2, 3)};
    Bytes file = BuildIconFile({entry});
    file.PutU32(IconEntryField(0, 8), overCap);  // image size
    const CountingSource source(file, file.size() + overCap);

    EXPECT_THROW(ReadIconFile(source), EInvalidGraphic);
    EXPECT_EQ(source.bytesRead, 6 + 16);
}

// A 3 by 2 8-bit icon with a mask; each invalid case breaks one thing in it.
Bytes ValidIcon()
{
    IconDibLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.bitCount = 8;
    layout.colorsUsed = 3;
    layout.colorTable = ThreeColours;
    layout.colorRows = {0, 2, 1, 0, 2, 1, 0, 0};
    layout.maskRows = CornerMask;
    return SingleImageIcon(BuildIconDib(layout), 8);
}

// Where the one image of ValidIcon() starts: after the header and one entry.
constexpr std::size_t ImageStart = 6 + 16;

Bytes Patched(Bytes file, std::size_t offset, std::uint32_t value)
{
    file.PutU32(offset, value);
    return file;
}

Bytes PatchedByte(Bytes file, std::size_t offset, std::uint8_t value)
{
    file[offset] = value;
    return file;
}

Bytes WithImage(const Bytes& image)
{
    return SingleImageIcon(image);
}

struct InvalidCase {
    std::string name;
    Bytes file;
};

std::vector<InvalidCase> InvalidCases()
{
    const Bytes valid = ValidIcon();
    const std::uint32_t imageSize = ReadUInt32(&valid[IconEntryField(0, 8)]);
    const Bytes pngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const Bytes smallRgba = PictureBytes::ZlibStored(PictureBytes::RgbaScanlines(1, 1, {0xFF000000}));

    IconImage unchosen{16, 16, 0, 1, 32, PictureBytes::SolidIconDib(1, 2, 3)};
    IconImage chosen{32, 32, 0, 1, 32, PictureBytes::SolidIconDib(4, 5, 6)};
    const Bytes twoImages = BuildIconFile({chosen, unchosen});

    return {
        {"EmptyFile", {}},
        {"HeaderCutShort", Bytes(valid.begin(), valid.begin() + 4)},
        {"ReservedNotZero", PatchedByte(valid, 0, 1)},                                 // reserved
        {"CursorType", PatchedByte(valid, 2, 2)},                                      // resource type
        {"TypeZero", PatchedByte(valid, 2, 0)},                                        // resource type
        {"NoImages", PatchedByte(valid, 4, 0)},                                        // image count
        {"DirectoryPastTheEnd", PatchedByte(PatchedByte(valid, 4, 0xFF), 5, 0xFF)},    // image count: 65535
        {"ImageRunsPastTheEnd", Patched(valid, IconEntryField(0, 8), imageSize + 1)},  // image size
        {"ImageStartsAtTheEnd",
         Patched(valid, IconEntryField(0, 12), static_cast<std::uint32_t>(valid.size()))},  // image offset
        // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which lies inside the file.
        {"OffsetPlusSizeWraps",
         Patched(Patched(valid, IconEntryField(0, 12), 0xFFFFFFF0), IconEntryField(0, 8), 0x20)},  // offset, size
        // The 16 by 16 image would not be shown, but a bad entry spoils the file.
        {"UnchosenImageOutside", Patched(twoImages, IconEntryField(1, 8), 0x1000)},  // image size
        {"UnchosenImageOfZeroBytes", Patched(twoImages, IconEntryField(1, 8), 0)},   // image size
        // The image starts at the icon header, which is no image header.
        {"ImageOverlapsTheDirectory", Patched(valid, IconEntryField(0, 12), 0)},     // image offset
        {"ImageSizeOfGigabytes", Patched(valid, IconEntryField(0, 8), 0xFFFFFF00)},  // image size
        {"PngSignatureThenGarbage", WithImage(Bytes(pngSignature).Append(Bytes(30, 0xAB)))},
        {"PngOverThePixelLimit", WithImage(PictureBytes::BuildPng(16385, 16384, smallRgba))},
        // Past the 256 by 256 that an icon image can be, refused before decoding.
        {"PngWiderThanAnIcon", WithImage(PictureBytes::BuildPng(257, 1, smallRgba))},
        {"PngTallerThanAnIcon", WithImage(PictureBytes::BuildPng(1, 16384, smallRgba))},
        {"DibWiderThanAnIcon", Patched(valid, ImageStart + 4, 257)},   // width
        {"DibTallerThanAnIcon", Patched(valid, ImageStart + 8, 514)},  // height: colour and mask rows, 257 each
        {"DibOfGigapixels", Patched(Patched(valid, ImageStart + 4, 16384), ImageStart + 8, 32768)},  // width, height
        // A 1 by 1 picture whose data inflates to 8 MiB: a deflate bomb.
        {"PngInflatesPastItsSize", WithImage(PictureBytes::BuildPng(1, 1, PictureBytes::ZlibZeros(8 << 20)))},
        // Half of the 40-byte header, with the image size saying so.
        {"DibHeaderCutShort", Patched(Bytes(valid.begin(), valid.begin() + ImageStart + 20), IconEntryField(0, 8), 20)},
        {"DibTableCutShort", Patched(valid, ImageStart + 32, 0)},  // colours used: 0, so 256 entries
        // The bitmap reader's own refusal becomes the icon's.
        {"DibTwoPlanes", PatchedByte(valid, ImageStart + 12, 2)},                        // planes
        {"DibTopDown", Patched(valid, ImageStart + 8, static_cast<std::uint32_t>(-4))},  // height
        {"DibRunLength", Patched(valid, ImageStart + 16, 1)},                            // compression: BI_RLE8
        {"DibHeightLeavesNoRows", Patched(valid, ImageStart + 8, 1)},                    // height: half of 1 is no row
    };
}

class InvalidIconTest : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidIconTest, IsRefused)
{
    const InvalidCase& c = GetParam();
    ASSERT_NO_THROW(Read(ValidIcon()));
    try {
        Read(c.file);
        FAIL() << "the file was accepted";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message, Messages::IconImageIsNotValid);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, InvalidIconTest, testing::ValuesIn(InvalidCases()), TestNames::CaseName);

}  // namespace
