#include "MetafileReader.h"

#include "Exceptions.h"
#include "PictureBytes.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TestNames::PrintTo;

using PictureBytes::BuildEnhancedMetafile;
using PictureBytes::BuildPlaceableHeader;
using PictureBytes::BuildPlaceableMetafile;
using PictureBytes::BuildWindowsMetafile;
using PictureBytes::Bytes;
using PictureBytes::EmfHeaderLayout;
using PictureBytes::EmfRect;
using PictureBytes::MetaHeaderLayout;

MetafileInfo Read(const std::vector<std::uint8_t>& file)
{
    return ReadMetafileFile(MemorySource(file));
}

struct SizeCase {
    std::string name;
    Bytes file;
    MetafileKind kind;
    int width;
    int height;
};

class ValidMetafileTest : public testing::TestWithParam<SizeCase> {};

TEST_P(ValidMetafileTest, ReportsKindAndSize)
{
    const SizeCase& c = GetParam();
    const MetafileInfo info = Read(c.file);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
}

Bytes Emf(EmfRect bounds, std::uint32_t recordSize = 88)
{
    EmfHeaderLayout layout;
    layout.bounds = bounds;
    layout.recordSize = recordSize;
    return BuildEnhancedMetafile(layout);
}

Bytes Wmf(std::uint16_t type, std::uint16_t version)
{
    MetaHeaderLayout layout;
    layout.type = type;
    layout.version = version;
    return BuildWindowsMetafile(layout);
}

std::vector<SizeCase> ValidCases()
{
    const MetafileKind windows = MetafileKind::Windows;
    const MetafileKind enhanced = MetafileKind::Enhanced;
    return {
        // Placeable: the box's extent at `inch` units a inch, at 96 pixels a inch.
        {"PlaceableInchOf1000", BuildPlaceableMetafile(0, 0, 1000, 500, 1000), windows, 96, 48},
        {"PlaceableNegativeOrigin", BuildPlaceableMetafile(-100, -50, 200, 100, 1440), windows, 20, 10},
        {"PlaceableRoundsToNearest", BuildPlaceableMetafile(0, 0, 100, 10, 1440), windows, 7, 1},  // 6.67, 0.67
        {"PlaceableClamped", BuildPlaceableMetafile(-32768, -32768, 32767, 32767, 1), windows, 65535, 65535},
        // Without the placeable header a WMF carries no size.
        {"MemoryVersion3", Wmf(1, 0x0300), windows, 0, 0},
        {"DiskVersion1", Wmf(2, 0x0100), windows, 0, 0},
        {"SizeShorterThanTheFile", BuildWindowsMetafile().Append(Bytes(10, 0)), windows, 0, 0},
        // EMF: rclBounds, inclusive on both sides.
        {"EmfBounds", Emf({10, 20, 109, 69}), enhanced, 100, 50},
        {"EmfSinglePixel", Emf({5, 5, 5, 5}), enhanced, 1, 1},
        {"EmfEmptyBounds", Emf({0, 0, -1, -1}), enhanced, 0, 0},
        {"EmfInvertedBounds", Emf({100, 100, 10, 10}), enhanced, 0, 0},
        {"EmfClamped", Emf({-2000000000, 0, 2000000000, 0}), enhanced, 65535, 1},
        {"EmfLongerHeaderRecord", Emf({0, 0, 31, 15}, 108), enhanced, 32, 16},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, ValidMetafileTest, testing::ValuesIn(ValidCases()), TestNames::CaseName);

struct InvalidCase {
    std::string name;
    Bytes file;
};

Bytes PatchedByte(Bytes file, std::size_t offset, std::uint8_t value)
{
    file[offset] = value;
    return file;
}

Bytes Patched16(Bytes file, std::size_t offset, std::uint16_t value)
{
    file[offset] = value & 0xFF;
    file[offset + 1] = value >> 8;
    return file;
}

Bytes Patched32(Bytes file, std::size_t offset, std::uint32_t value)
{
    file.PutU32(offset, value);
    return file;
}

Bytes Cut(const Bytes& file, std::size_t size)
{
    return Bytes(file.begin(), file.begin() + size);
}

// Bytes from a fixed linear congruential sequence: no header at all.
Bytes RandomBytes(std::size_t count)
{
    Bytes bytes;
    std::uint32_t state = 12345;
    for (std::size_t k = 0; k < count; ++k) {
        state = state * 1103515245u + 12345u;
        bytes.U8(static_cast<std::uint8_t>(state >> 16));
    }
    return bytes;
}

std::vector<InvalidCase> InvalidCases()
{
    const Bytes placeable = BuildPlaceableMetafile(0, 0, 1000, 500, 1000);
    const Bytes standard = BuildWindowsMetafile();
    const Bytes emf = BuildEnhancedMetafile();
    const std::size_t meta = PictureBytes::PlaceableHeaderSize;  // where the METAHEADER follows

    EmfHeaderLayout oversized;
    oversized.totalBytes = static_cast<std::uint32_t>(emf.size() + 1);
    EmfHeaderLayout undersized;
    undersized.totalBytes = 87;
    EmfHeaderLayout shortRecord;
    shortRecord.recordSize = 87;
    EmfHeaderLayout wrongSignature;
    wrongSignature.signature = 0x20464D45;  // "EMF " byte-swapped
    EmfHeaderLayout noRecords;
    noRecords.recordCount = 0;
    EmfHeaderLayout hugeTotal;
    hugeTotal.totalBytes = 0xFFFFFFFF;

    return {
        {"Empty", {}},
        {"ThreeBytes", Bytes{0xD7, 0xCD, 0xC6}},
        {"RandomBytes", RandomBytes(256)},
        {"Bitmap", Bytes{'B', 'M'}.Append(RandomBytes(60))},
        // Placeable header.
        {"BadChecksum", PatchedByte(placeable, 20, placeable[20] ^ 1)},
        {"KeyOneBitOff", PatchedByte(placeable, 0, 0xD6)},
        {"EmptyWidth", BuildPlaceableMetafile(10, 0, 10, 500, 1000)},
        {"InvertedHeight", BuildPlaceableMetafile(0, 500, 1000, 0, 1000)},
        {"InchZero", BuildPlaceableMetafile(0, 0, 1000, 500, 0)},
        {"PlaceableAlone", BuildPlaceableHeader(0, 0, 1000, 500, 1000)},
        {"PlaceableThenBrokenMetaHeader", Patched16(placeable, meta + 2, 8)},  // header size in words
        // METAHEADER.
        {"TypeThree", Patched16(standard, 0, 3)},
        {"HeaderSizeEight", Patched16(standard, 2, 8)},
        {"VersionTwo", Patched16(standard, 4, 0x0200)},
        {"SizeSmallerThanHeader", Patched32(standard, 6, 8)},  // size in words
        {"SizeLargerThanFile", Patched32(standard, 6, static_cast<std::uint32_t>(standard.size() / 2 + 1))},
        {"MetaHeaderCutShort", Cut(standard, 17)},
        {"SizeOfGigabytes", Patched32(standard, 6, 0xFFFFFFFF)},                       // size in words: 8 GiB
        {"PlaceableThenSizeOfGigabytes", Patched32(placeable, meta + 6, 0xFFFFFFFF)},  // size in words
        // EMF header record.
        {"EmfTotalLargerThanFile", BuildEnhancedMetafile(oversized)},
        {"EmfTotalSmallerThanHeader", BuildEnhancedMetafile(undersized)},
        {"EmfRecordUnder88", BuildEnhancedMetafile(shortRecord)},
        {"EmfWrongSignature", BuildEnhancedMetafile(wrongSignature)},
        {"EmfNoRecords", BuildEnhancedMetafile(noRecords)},
        {"EmfRecordOfGigabytes", Patched32(Patched32(emf, 4, 0xFFFFFFF0), 48, 0xFFFFFFF8)},  // record size, total size
        {"EmfTotalOfGigabytes", BuildEnhancedMetafile(hugeTotal)},
        {"EmfHeaderCutShort", Cut(emf, 87)},
    };
}

class InvalidMetafileTest : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidMetafileTest, IsRefused)
{
    const InvalidCase& c = GetParam();
    try {
        Read(c.file);
        FAIL() << "the file was accepted";
    } catch (const EInvalidGraphic& error) {
        EXPECT_EQ(error.Message, Messages::MetafileIsNotValid);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, InvalidMetafileTest, testing::ValuesIn(InvalidCases()), TestNames::CaseName);

}  // namespace
