// Hostile bytes as a .wmf or .emf file, through the load that
// TPicture::LoadFromFile does; the reader tells the kind by the content.
#include "Graphics.h"
#include "HostileBytes.h"
#include "Limits.h"

#include <cstdint>
#include <span>

using HostileBytes::ReadExpectingOnlyReaderFailures;
using HostileBytes::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const MemorySource source(std::span(data, size));
    ReadExpectingOnlyReaderFailures([&] {
        TMetafile metafile;
        metafile.LoadFromSource(source);
        Require(metafile.Width() >= 0 && metafile.Width() <= Limits::MaxMetafileExtent, "width within its cap");
        Require(metafile.Height() >= 0 && metafile.Height() <= Limits::MaxMetafileExtent, "height within its cap");
    });
    return 0;
}
