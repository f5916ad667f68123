#include "ByteSource.h"

#include "Exceptions.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Numbered(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t k = 0; k < size; ++k)
        bytes[k] = static_cast<std::uint8_t>(k * 7 + k / 256);
    return bytes;
}

// The folder search's entry for a file, as palette-extract opens folders.
FolderEntry EntryFor(const std::filesystem::path& file)
{
    TSearchRec rec;
    for (int result = FindFirst((file.parent_path() / "*.*").string(), faAnyFile, rec); result == 0;
         result = FindNext(rec))
        if (rec.Name == file.filename().string())
            return CurrentEntry(rec);
    return {};
}

struct ReadCase {
    std::size_t fileSize;
    std::uint64_t offset;
    std::size_t length;
};

// The first 4 KiB come from a copy taken at opening, the rest from the file:
// every read must give the file's own bytes, across that seam too, and stop
// only where the file ends.
TEST(FileSource, ReadsGiveTheFilesBytesOnBothSidesOfTheFirstFourKilobytes)
{
    const ReadCase cases[] = {
        {0, 0, 10},          {14, 0, 14},      {14, 10, 10},      {14, 14, 1},         {1078, 0, 1078},
        {4096, 4000, 200},   {4097, 4090, 20}, {4097, 4096, 1},   {10000, 0, 10000},   {10000, 4095, 2},
        {10000, 5000, 6000}, {10000, 9999, 5}, {10000, 20000, 5}, {70000, 100, 65536},
    };
    TemporaryFolder folder;
    for (const ReadCase& c : cases) {
        const std::vector<std::uint8_t> content = Numbered(c.fileSize);
        const auto path = folder.Write("file-" + std::to_string(c.fileSize), content);
        // By path, and from the folder, where a regular file's size is
        // known from a short first read or looked up only when asked.
        const FolderEntry entry = EntryFor(path);
        ASSERT_EQ(entry.name, path.filename().string());
        for (const bool fromFolder : {false, true}) {
            const FileSource source = fromFolder ? FileSource(path.string(), entry) : FileSource(path.string());
            const std::string where = std::string(fromFolder ? "from the folder" : "by path") + ", size " +
                                      std::to_string(c.fileSize) + ", offset " + std::to_string(c.offset) +
                                      ", length " + std::to_string(c.length);
            EXPECT_TRUE(source.Reaches(c.fileSize)) << where;
            EXPECT_FALSE(source.Reaches(c.fileSize + 1)) << where;
            std::vector<std::uint8_t> out(c.length, 0xEE);
            const std::size_t got = source.ReadAt(c.offset, out);
            const std::size_t expected =
                c.offset >= c.fileSize ? 0 : std::min<std::uint64_t>(c.length, c.fileSize - c.offset);
            ASSERT_EQ(got, expected) << where;
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + got,
                                   content.begin() + std::ptrdiff_t(std::min<std::uint64_t>(c.offset, c.fileSize))))
                << where;
            EXPECT_EQ(source.Size(), c.fileSize) << where;
        }
    }
}

// An empty span has no buffer at all: a read into it copies nothing, at
// every offset, from either kind of source (UBSan stops a copy to null).
TEST(ByteSource, AnEmptyReadCopiesNothingAnywhere)
{
    TemporaryFolder folder;
    const std::vector<std::uint8_t> content = Numbered(5000);
    const MemorySource memory(content);
    const FileSource file(folder.Write("file", content).string());
    for (const ByteSource* source : {static_cast<const ByteSource*>(&memory), static_cast<const ByteSource*>(&file)})
        for (const std::uint64_t offset : {0u, 10u, 4096u, 4999u, 5000u, 9000u})
            EXPECT_EQ(source->ReadAt(offset, std::span<std::uint8_t>()), 0u) << "offset " << offset;
}

// A folder holds no picture, whatever the folder read said of it: one made
// in place of a file after the read is refused as a folder always is.
TEST(FileSource, AFolderIsRefusedFromItsFolderAsByItsPath)
{
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "sub.bmp");
    const std::string path = (folder / "sub.bmp").string();
    FolderEntry entry = EntryFor(folder / "sub.bmp");
    ASSERT_EQ(entry.kind, EntryKind::Folder);
    EXPECT_THROW(FileSource{path}, EFOpenError);
    EXPECT_THROW((FileSource{path, entry}), EFOpenError);
    entry.kind = EntryKind::RegularFile;
    EXPECT_THROW((FileSource{path, entry}), EFOpenError);
}

}  // namespace
