// stb_image's implementation, alone in this file so that only the library's
// own code is compiled without warnings. Its allocations go through the cap
// that PngDecoder.cpp sets for each decode. PNG for icons and --used; TGA
// and GIF for --used.
#include "StbImageAllocation.h"

#include <cstdlib>

#define STBI_MALLOC(size) StbImageMalloc(size)
#define STBI_REALLOC(pointer, size) StbImageRealloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_TGA
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#include <stb_image.h>
