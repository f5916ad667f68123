// Standard input and named pipes are read only as far as the format needs:
// a table at the start of an endless stream is had without its end, and a
// stream that must be read whole stops at the cap with a message.
#include "StreamSource.h"

#include "Limits.h"
#include "PaletteImageBytes.h"
#include "PaletteInput.h"
#include "PictureBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using BitmapBytes::Bytes;
using BitmapBytes::DistinctTable;
using namespace PaletteImageBytes;

// A stream that never ends: the head given, then filler bytes for ever,
// with a count of what was taken from it.
class EndlessStream {
public:
    explicit EndlessStream(Bytes head) : head_(std::move(head))
    {
        const cookie_io_functions_t functions{.read = Read, .write = nullptr, .seek = nullptr, .close = nullptr};
        file_ = ::fopencookie(this, "rb", functions);
    }
    ~EndlessStream() { std::fclose(file_); }
    EndlessStream(const EndlessStream&) = delete;
    EndlessStream& operator=(const EndlessStream&) = delete;

    std::FILE* File() const { return file_; }
    std::uint64_t Taken() const { return taken_; }

private:
    static ssize_t Read(void* cookie, char* buffer, std::size_t size)
    {
        auto& stream = *static_cast<EndlessStream*>(cookie);
        for (std::size_t k = 0; k < size; ++k, ++stream.taken_)
            buffer[k] = stream.taken_ < stream.head_.size() ? static_cast<char>(stream.head_[stream.taken_]) : 0x55;
        return static_cast<ssize_t>(size);
    }

    Bytes head_;
    std::FILE* file_ = nullptr;
    std::uint64_t taken_ = 0;
};

struct EndlessCase {
    const char* name;
    Bytes head;  // the file up to its table, and a little past it
    std::vector<RGBQUAD> table;
};

class StreamReadTest : public testing::TestWithParam<EndlessCase> {};

TEST_P(StreamReadTest, ATableAtTheStartIsReadWithoutTheStreamsEnd)
{
    const EndlessStream stream(GetParam().head);
    const StreamSource source(stream.File());
    const std::optional<InputKind> kind = DetectInputKind(source, "");
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(ReadPaletteInput(*kind, source).table, GetParam().table);
    EXPECT_LT(stream.Taken(), std::uint64_t{1} << 20);
}

// The first bytes of an image whose data runs on for ever.
Bytes Head(const Bytes& file, std::size_t size)
{
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
}

std::vector<EndlessCase> EndlessCases()
{
    const std::vector<RGBQUAD> table = DistinctTable(16, 3);
    const std::vector<RGBQUAD> read = WithoutFourthByte(table);
    // A PNG up to the length and type of its image data, which claims the
    // format's longest chunk.
    Bytes png = BuildIndexedPng({.table = table, .bitDepth = 4});
    const std::string idat = "IDAT";
    png.resize(static_cast<std::size_t>(std::search(png.begin(), png.end(), idat.begin(), idat.end()) - png.begin()) -
               4);
    PictureBytes::BigEndian32(png, 0x7FFFFFFF);  // IDAT's length
    png.Text("IDAT");                            // its type
    const Bytes gif = BuildGif({.globalTable = table});
    const Bytes tga = BuildTga({.mapEntries = BlueGreenRed(table)});
    const Bytes bitmap = BitmapBytes::FourBit(table);
    return {
        {"Png", png, read},
        {"Gif", Head(gif, gif.size() - 6), read},  // up to the image's data
        {"Tga", Head(tga, tga.size() - 1), read},  // up to the pixels
        {"Bitmap", Head(bitmap, 14 + 40 + 16 * 4), table},
    };
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamReadTest, testing::ValuesIn(EndlessCases()),
                         [](const testing::TestParamInfo<EndlessCase>& info) { return info.param.name; });

// A stream told by its size, or by nothing, is read to its end, which comes
// at the cap at the latest.
TEST(StreamSource, AStreamReadToItsEndStopsAtTheCap)
{
    const EndlessStream stream({});
    const StreamSource source(stream.File());
    try {
        source.Size();
        ADD_FAILURE() << "an endless stream has a size";
    } catch (const EReadError& error) {
        EXPECT_STREQ(error.what(), "more than 256 MiB in a stream");
    }
    EXPECT_LE(stream.Taken(), Limits::MaxStreamBytes + (64 << 10) + 1);
}

// What a stream holds reads back at any offset, and a stream that ends is
// as long as it is.
TEST(StreamSource, ReadsBackWhatItHoldsAndEndsWhereTheStreamEnds)
{
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7};
    std::FILE* file = ::fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
    ASSERT_NE(file, nullptr);
    {
        const StreamSource source(file);
        std::uint8_t three[3] = {};
        EXPECT_EQ(source.ReadAt(4, three), 3u);
        EXPECT_EQ(three[0], 5);
        EXPECT_EQ(source.ReadAt(1, three), 3u);
        EXPECT_EQ(three[2], 4);
        EXPECT_TRUE(source.Reaches(7));
        EXPECT_FALSE(source.Reaches(8));
        EXPECT_EQ(source.ReadAt(6, three), 1u);
        EXPECT_EQ(source.Size(), 7u);
    }
    std::fclose(file);
}

}  // namespace
