// The icon (ICO) reader. An icon file holds several images of one picture;
// the viewer shows one of them, so the reader picks the largest and reads
// only the directory and that image.
#pragma once

#include "ByteSource.h"
#include "Raster.h"

struct DecodedIcon {
    Raster pixels;  // with the icon's own transparency in the alpha byte
};

// Reads the image with the most pixels, of the greatest depth among equals,
// the first among full ties. Raises EInvalidGraphic ("Icon image is not
// valid") for any file or image it cannot read, an image larger than
// Limits::MaxIconSide on either side among them, and EOSError (out of
// memory) only when an honest picture's memory cannot be had.
DecodedIcon ReadIconFile(const ByteSource& file);
