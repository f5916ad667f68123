// Every hard limit that protects the readers from hostile files, in one place.
//
// Besides the figures below, the readers keep these rules:
// - Offsets and sizes from a file are added in 64 bits and compared with the
//   file's size before anything is read or allocated, so no sum can wrap.
// - A header, a colour table or an icon directory must lie within the file
//   before its buffer is made; the pixels may end early and read as zero.
// - Run-length data is clipped at every run and delta: nothing is written past
//   the end of a row, and decoding stops at the top of the bitmap.
// - A bitmap keeps at most 2^depth colour-table entries (MaxColorTableEntries
//   at 8 bits per pixel), however many its header counts.
// - A bitmap header of 12 bytes or of 40 and more is read; any other size is
//   not a bitmap. Bytes past the 52 that any field is read from are skipped.
// - A PNG's inflated data may grow to twice the largest buffer an honest image
//   of its size needs, or twice its compressed size, not more (see PngDecoder).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Limits {

// The largest picture a reader decodes: 2^28 pixels, a 16384 by 16384 bitmap,
// 1 GiB at four bytes a pixel. That holds every sprite sheet and scan people
// bring, and keeps a lying header from asking for more memory than the machine
// of a typical user has free. Larger pictures fail with the system's
// out-of-memory error before anything is allocated.
inline constexpr std::uint64_t MaxPixels = std::uint64_t{1} << 28;

// The largest single buffer that a decoder may allocate while it works,
// besides the raster: the raster of the largest picture, and 1 MiB for the
// filter byte of each PNG row and the decoder's own bookkeeping. A PNG of
// 16-bit samples at the pixel cap would inflate to 2 GiB and then convert to
// a copy of half that, so a lying or absurd PNG could ask for several GiB;
// such an image fails to decode instead.
inline constexpr std::uint64_t MaxDecodeBufferBytes = MaxPixels * 4 + (std::uint64_t{1} << 20);

// The bitmap reader reads pixel rows in blocks of about this size, and a
// longer row in pieces of it: the most it holds besides the raster. Small
// enough to stay in the cache while it is decoded, and to come from the heap
// rather than fresh pages on every load.
inline constexpr std::uint64_t PixelBlockBytes = std::uint64_t{64} << 10;

// The largest single image inside an icon file. Real icon images are at most
// 256 by 256 pixels, a few hundred KB even as uncompressed 32-bit; 64 MiB
// leaves room for odd but honest files and stops an entry that claims gigabytes.
inline constexpr std::uint64_t MaxIconImageBytes = std::uint64_t{64} << 20;

// The widest and tallest picture an icon image may decode to: the format's
// own limit, which its directory cannot describe past. A bitmap or PNG image
// that claims more is not a valid icon, so an icon's decoded picture is at
// most 256 KiB whatever its header says.
inline constexpr int MaxIconSide = 256;

// An icon directory holds at most 65535 entries by its 16-bit count; each is
// 16 bytes, so the directory itself needs no extra cap.

// Metafile sizes are clamped to this, so that a lying header cannot hand the
// window a size its arithmetic overflows on. It is the widest extent that a
// 16-bit bounding box can span.
inline constexpr int MaxMetafileExtent = 65535;

// The largest metafile whose records are kept for drawing. Real pictures of
// the kind take kilobytes to a few megabytes; a larger file is still checked,
// and becomes a picture that draws nothing, rather than a buffer as large as
// the file.
inline constexpr std::uint64_t MaxMetafileBytes = std::uint64_t{64} << 20;

// The largest colour table a bitmap keeps: a bitmap of 8 bits per pixel can
// address no more entries, and the palette table holds exactly this many.
inline constexpr std::uint32_t MaxColorTableEntries = 256;

// ---- palette-extract's other inputs: palette files and the tables of PNG,
// GIF, PCX and TGA pictures. Those readers read a header and a table, never
// pixels, so what they may be made to do is walk a file's chunks or blocks
// and read a text; these caps bound both. ----

// Chunks that a PNG or a RIFF file may hold before its table, and GIF blocks
// (extensions and their sub-blocks) before the first image. Real files carry
// a handful, a few hundred with XMP in a GIF; each costs a read, so a file
// of nothing but empty chunks could otherwise keep the reader busy for as
// many reads as it has bytes.
inline constexpr std::uint32_t MaxChunksBeforeTable = 65536;

// The largest palette text (JASC-PAL, GIMP palette) that is read. 256 entries
// with names and comments take a few KB; 1 MiB leaves room for long
// comments and stops a text that would be held whole in memory.
inline constexpr std::uint64_t MaxPaletteTextBytes = std::uint64_t{1} << 20;

// The most that is read of a stream (standard input, a pipe named as a
// PATH), whose size nothing tells before it ends: a picture or palette file,
// not a film. What is read is held in memory, since the readers go back in
// it; a reader that needs no more than the first bytes (a PNG's table, a
// bitmap's headers) stops there, so only the files read to their end (a
// PCX, a palette text) must fit.
inline constexpr std::uint64_t MaxStreamBytes = std::uint64_t{256} << 20;

// The most that is read of a list of names (--files0-from), whose names are
// held in memory with the inputs: 1 GiB is ten million long paths, more than
// any tree a user has, and a stream that never ends (/dev/zero) stops there.
inline constexpr std::uint64_t MaxNameListBytes = std::uint64_t{1} << 30;

// A table of more entries than MaxColorTableEntries (a TGA map, a RIFF or
// text palette of more) is refused rather than cut: the palette files hold
// 256 at most, and a silent cut would lose colours.

// ---- open descriptors (DescriptorBudget). A login's soft limit is often
// 1,024 and may be as low as 256; a tree holds any number of folders. ----

// The descriptors of the limit that the budget leaves to what opens files
// for a moment: standard input, output and error, the file being read, the
// folder being listed and its copy, a single save's file and folder, and
// whatever a test harness or the C library holds.
inline constexpr std::size_t DescriptorsOutsideBudget = 32;

// The largest budget, however high the limit: more folders kept open and
// more files held by a batch save no time worth the kernel's memory for
// each open file.
inline constexpr std::size_t MaxDescriptorBudget = 8192;

}  // namespace Limits
