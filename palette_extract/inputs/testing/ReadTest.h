// What the input readers' tests share: reading bytes as one kind, the
// message of a refusal, and the case of a parameterised refusal test.
#pragma once

#include "BitmapBytes.h"
#include "PaletteInput.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <string>

// A case prints as its name wherever gtest shows it.
using TestNames::PrintTo;

inline BitmapBytes::Bytes TextBytes(const std::string& text)
{
    return BitmapBytes::Bytes(text.begin(), text.end());
}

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

// A file that a reader refuses, and the message it refuses it with.
struct Refusal {
    const char* name;
    InputKind kind;
    BitmapBytes::Bytes file;
    std::string message;
};
