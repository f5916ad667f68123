// How stb_image allocates. StbImage.cpp, which holds the library's
// implementation, calls these; PngDecoder.cpp defines them, with the cap of
// the decode under way.
#pragma once

#include <cstddef>

void* StbImageMalloc(std::size_t size);
void* StbImageRealloc(void* pointer, std::size_t size);
