// The text of palette-extract's reports: --list lines and JSON objects,
// --compare groups and differences, and the CRC-32 that names a table.
#pragma once

#include "PaletteInput.h"
#include "PictureColorTable.h"

#include <string>
#include <vector>

// The CRC-32 of the entries as a palette file holds them, four bytes each,
// as eight lower-case hexadecimal digits.
std::string TableDigest(const std::vector<RGBQUAD>& table);

// bytes as a JSON string, quotes included; bytes that are not UTF-8 are read as Latin-1.
std::string JsonString(const std::string& bytes);

// One --list line for the file name, its newline included.
std::string ListLine(const std::string& name, const PictureColorTable& picture);
// The same as a JSON object, and the object of a file that failed with message.
std::string ListObject(const std::string& name, const PictureColorTable& picture);
std::string ListFailureObject(const std::string& name, const std::string& message);
// The line and object of a file that Load does not read: a palette file, a
// PNG, GIF, PCX or TGA picture; kind, where the table came from, its entries.
std::string ListLine(const std::string& name, const PaletteInput& input);
std::string ListObject(const std::string& name, const PaletteInput& input);
// The objects as a JSON array, one a line, its newline included.
std::string JsonArray(const std::vector<std::string>& objects);

// --compare: how many different tables there are, then one line per group of
// files with identical tables (number counts from 1), then, for two groups,
// the count of differing entries and one line for each.
std::string GroupCountLine(std::size_t groups);
std::string GroupLine(std::size_t number, const std::vector<RGBQUAD>& table, const std::vector<std::string>& names);
std::string Differences(const std::vector<RGBQUAD>& first, const std::vector<RGBQUAD>& second);
