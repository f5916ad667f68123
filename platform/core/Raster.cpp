#include "Raster.h"

#include "Exceptions.h"
#include "Limits.h"

#include <algorithm>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <cstdint>
#include <windows.h>
#endif

namespace {

#if defined(__linux__) || defined(_WIN32)
// A filled raster of this size or more is mapped, copy-on-write, from one
// block of fill pixels repeated over its length: a row costs memory only once
// it is written. A header that claims 16384 by 16384 pixels over a file of a
// few KB then holds a few MB, not 1 GiB, and every row still reads as fill.
constexpr std::uint64_t MappedFillBytes = std::uint64_t{8} << 20;
// The block: few enough mappings for the largest raster (1024 for 1 GiB),
// little memory for the block itself.
constexpr std::size_t FillBlockBytes = std::size_t{1} << 20;

#endif

#if defined(__linux__)
// Gives nothing when the system refuses any step; the caller then fills.
std::uint32_t* MapFilled(std::uint64_t bytes, std::uint32_t fill, std::size_t& mappedBytes)
{
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (bytes < MappedFillBytes || FillBlockBytes % page != 0)
        return nullptr;
    const std::size_t length = static_cast<std::size_t>((bytes + page - 1) / page * page);
    const int block = ::memfd_create("raster-fill", MFD_CLOEXEC);
    if (block < 0)
        return nullptr;
    void* base = MAP_FAILED;
    if (::ftruncate(block, FillBlockBytes) == 0) {
        void* pattern = ::mmap(nullptr, FillBlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, block, 0);
        if (pattern != MAP_FAILED) {
            std::fill_n(static_cast<std::uint32_t*>(pattern), FillBlockBytes / sizeof(std::uint32_t), fill);
            ::munmap(pattern, FillBlockBytes);
            base = ::mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        }
    }
    for (std::size_t offset = 0; base != MAP_FAILED && offset < length; offset += FillBlockBytes) {
        void* at = static_cast<char*>(base) + offset;
        const std::size_t piece = std::min(FillBlockBytes, length - offset);
        if (::mmap(at, piece, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED | MAP_NORESERVE, block, 0) ==
            MAP_FAILED) {
            ::munmap(base, length);
            base = MAP_FAILED;
        }
    }
    ::close(block);  // the mappings keep the block
    if (base == MAP_FAILED)
        return nullptr;
    mappedBytes = length;
    return static_cast<std::uint32_t*>(base);
}
#elif defined(_WIN32)
// The same on Windows: a section of one block, viewed copy-on-write at each
// block of a stretch of address space that is free. The stretch is found by
// reserving it and letting it go; should anything take a piece of it before
// the views are in place, the views go and the caller fills.
std::uint32_t* MapFilled(std::uint64_t bytes, std::uint32_t fill, std::size_t& mappedBytes)
{
    if (bytes < MappedFillBytes || bytes > SIZE_MAX - FillBlockBytes)
        return nullptr;
    const std::size_t length = static_cast<std::size_t>((bytes + FillBlockBytes - 1) / FillBlockBytes * FillBlockBytes);
    const HANDLE block = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            static_cast<DWORD>(FillBlockBytes), nullptr);
    if (block == nullptr)
        return nullptr;
    char* base = nullptr;
    if (void* pattern = MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, FillBlockBytes)) {
        std::fill_n(static_cast<std::uint32_t*>(pattern), FillBlockBytes / sizeof(std::uint32_t), fill);
        UnmapViewOfFile(pattern);
        base = static_cast<char*>(VirtualAlloc(nullptr, length, MEM_RESERVE, PAGE_NOACCESS));
    }
    if (base != nullptr) {
        VirtualFree(base, 0, MEM_RELEASE);
        std::size_t offset = 0;
        for (; offset < length; offset += FillBlockBytes)
            if (MapViewOfFileEx(block, FILE_MAP_COPY, 0, 0, FillBlockBytes, base + offset) != base + offset)
                break;
        if (offset < length) {
            for (std::size_t mapped = 0; mapped < offset; mapped += FillBlockBytes)
                UnmapViewOfFile(base + mapped);
            base = nullptr;
        }
    }
    CloseHandle(block);  // the views keep the section
    if (base == nullptr)
        return nullptr;
    mappedBytes = length;
    return reinterpret_cast<std::uint32_t*>(base);
}
#else
std::uint32_t* MapFilled(std::uint64_t, std::uint32_t, std::size_t&)
{
    return nullptr;
}
#endif

// A large picture is first touched page by page as it is decoded. Huge pages
// make that one fault per 2 MiB instead of one per 4 KB, which is most of the
// time a fresh 64 MiB buffer costs. Only a hint: where the system has none,
// nothing changes.
void PreferHugePages([[maybe_unused]] void* memory, [[maybe_unused]] std::uint64_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uint64_t worthwhile = std::uint64_t{4} << 20;
    if (bytes < worthwhile)
        return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(memory) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) / page * page;
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace

Raster::Raster(int width, int height, std::uint32_t fill) : Raster(width, height, fill, Start::Filled) {}

Raster Raster::Unfilled(int width, int height)
{
    return Raster(width, height, 0, Start::Unfilled);
}

Raster::Raster(int width, int height, std::uint32_t fill, Start start)
{
    if (width <= 0 || height <= 0)
        return;
    const std::uint64_t pixelCount = std::uint64_t(width) * std::uint64_t(height);
    if (pixelCount > Limits::MaxPixels)
        RaiseOSError(OutOfMemoryErrorCode());
    width_ = width;
    height_ = height;
    if (start == Start::Filled) {
        std::size_t mappedBytes = 0;
        if (std::uint32_t* mapped = MapFilled(pixelCount * sizeof(std::uint32_t), fill, mappedBytes)) {
            pixels_ = std::unique_ptr<std::uint32_t[], RasterRelease>(mapped, RasterRelease{mappedBytes});
            return;
        }
    }
    pixels_.reset(new (std::nothrow) std::uint32_t[pixelCount]);
    if (!pixels_)
        RaiseOSError(OutOfMemoryErrorCode());
    PreferHugePages(pixels_.get(), pixelCount * sizeof(std::uint32_t));
    if (start == Start::Filled)
        std::fill_n(pixels_.get(), pixelCount, fill);
}

void RasterRelease::operator()(std::uint32_t* pixels) const
{
#if defined(__linux__)
    if (mappedBytes != 0) {
        ::munmap(pixels, mappedBytes);
        return;
    }
#elif defined(_WIN32)
    if (mappedBytes != 0) {
        for (std::size_t offset = 0; offset < mappedBytes; offset += FillBlockBytes)
            UnmapViewOfFile(reinterpret_cast<char*>(pixels) + offset);
        return;
    }
#endif
    delete[] pixels;
}
