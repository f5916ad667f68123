// What the input readers' tests share: reading bytes as one kind, and the
// message of a refusal.
#pragma once

#include "BitmapBytes.h"
#include "PaletteInput.h"

#include <gtest/gtest.h>

#include <string>

inline PaletteInput ReadBytes(InputKind kind, const std::vector<std::uint8_t>& bytes)
{
    const MemorySource source(bytes);
    return ReadPaletteInput(kind, source);
}

// The message that reading bytes as kind raises, or "read" when it succeeds.
inline std::string RefusalOf(InputKind kind, const std::vector<std::uint8_t>& bytes)
{
    try {
        ReadBytes(kind, bytes);
    } catch (const Exception& error) {
        return error.Message;
    }
    return "read";
}
