// A refused header must not cost memory: every allocation this executable
// makes is counted, and each hostile header of the table must be refused
// with no single allocation over a small bound. It has its own executable
// because it replaces the global operator new.
#include "BitmapReader.h"
#include "Exceptions.h"
#include "Graphics.h"
#include "PictureBytes.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

namespace {

using TestNames::PrintTo;

std::atomic<std::size_t> largestAllocation{0};

void* CountedAllocation(std::size_t size)
{
    std::size_t largest = largestAllocation.load();
    while (size > largest && !largestAllocation.compare_exchange_weak(largest, size)) {
    }
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size)
{
    if (void* memory = CountedAllocation(size))
        return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

using BitmapBytes::BuildBitmapFile;
using BitmapBytes::DistinctTable;
using BitmapBytes::IndexRows;
using PictureBytes::Bytes;

// Far below what any of these headers claims (gigabytes), and above the
// reader's own fixed buffers.
constexpr std::size_t LargeAllocation = 1 << 20;

struct HostileHeader {
    const char* name;
    std::function<std::unique_ptr<TGraphic>()> graphic;
    std::function<Bytes()> file;
};

Bytes Valid8Bit()
{
    return BuildBitmapFile({.width = 4, .height = 2, .colorTable = DistinctTable(256), .pixels = IndexRows(4, 2)});
}

Bytes With(Bytes file, std::size_t offset, std::uint32_t value)
{
    file.PutU32(offset, value);
    return file;
}

std::unique_ptr<TGraphic> NewBitmap()
{
    return std::make_unique<TBitmap>();
}
std::unique_ptr<TGraphic> NewIcon()
{
    return std::make_unique<TIcon>();
}
std::unique_ptr<TGraphic> NewMetafile()
{
    return std::make_unique<TMetafile>();
}

std::vector<HostileHeader> HostileHeaders()
{
    return {
        {"Bitmap3000000By2000000In24KB", NewBitmap,
         [] {
             Bytes file = BuildBitmapFile({.width = 3'000'000, .height = 2'000'000, .bitCount = 24});
             file.resize(24 * 1024, 0);
             return file;
         }},
        {"BitmapColourCount0x12341234", NewBitmap, [] { return With(Valid8Bit(), 46, 0x12341234); }},  // colours used
        {"BitmapHeaderSizeOfGigabytes", NewBitmap, [] { return With(Valid8Bit(), 14, 0xFFFFFFF0); }},  // header size
        {"BitmapWidthAndHeightNegative", NewBitmap,
         [] { return With(With(Valid8Bit(), 18, 0xFFFFFFFC), 22, 0x80000000); }},
        {"BitmapRunLength16384Squared", NewBitmap,
         [] {  // over the cap once the height is doubled
             return BuildBitmapFile({.width = 16384,
                                     .height = 32768,
                                     .compression = BitmapCompression::RunLength8,
                                     .colorTable = DistinctTable(256),
                                     .pixels = {0, 1}});
         }},
        {"IconCount65535", NewIcon,
         [] {
             Bytes file = PictureBytes::BuildIconFile({{1, 1, 0, 1, 32, PictureBytes::SolidIconDib(1, 2, 3)}});
             file[4] = 0xFF;  // image count: 65535
             file[5] = 0xFF;
             return file;
         }},
        {"IconImageSizeOfGigabytes", NewIcon,
         [] {
             Bytes file = PictureBytes::BuildIconFile({{1, 1, 0, 1, 32, PictureBytes::SolidIconDib(1, 2, 3)}});
             file.PutU32(PictureBytes::IconEntryField(0, 8), 0xFFFFFF00);  // image size
             return file;
         }},
        {"IconPngOf2To31Squared", NewIcon,
         [] {
             const Bytes rgba = PictureBytes::ZlibStored(PictureBytes::RgbaScanlines(1, 1, {0xFF000000}));
             return PictureBytes::BuildIconFile(
                 {{0, 0, 0, 1, 32, PictureBytes::BuildPng(0x7FFFFFFF, 0x7FFFFFFF, rgba)}});
         }},
        {"WindowsMetafileSizeOfGigabytes", NewMetafile,
         [] { return With(PictureBytes::BuildWindowsMetafile(), 6, 0xFFFFFFFF); }},
        {"EnhancedMetafileTotalOfGigabytes", NewMetafile,
         [] {
             return With(PictureBytes::BuildEnhancedMetafile(), 48, 0xFFFFFFFF);  // size of the whole metafile
         }},
    };
}

class RefusalAllocationTest : public testing::TestWithParam<HostileHeader> {};

TEST_P(RefusalAllocationTest, RefusesWithoutALargeAllocation)
{
    const Bytes file = GetParam().file();
    const MemorySource source(file);
    std::unique_ptr<TGraphic> graphic = GetParam().graphic();

    largestAllocation = 0;
    EXPECT_THROW(graphic->LoadFromSource(source), Exception);
    EXPECT_LT(largestAllocation.load(), LargeAllocation);
}

INSTANTIATE_TEST_SUITE_P(Headers, RefusalAllocationTest, testing::ValuesIn(HostileHeaders()), TestNames::CaseName);

// The counter itself works: an accepted picture of 4 MiB is counted.
TEST(RefusalAllocationTest, CountsTheRasterOfAnAcceptedPicture)
{
    const Bytes file = BuildBitmapFile({.width = 1024, .height = 1024, .colorTable = DistinctTable(256)});
    const MemorySource source(file);
    TBitmap bitmap;
    largestAllocation = 0;
    bitmap.LoadFromSource(source);
    EXPECT_GE(largestAllocation.load(), std::size_t{4} << 20);
}

}  // namespace
