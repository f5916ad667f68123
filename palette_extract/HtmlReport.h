// --compare --html: the report as one HTML page that needs nothing from
// anywhere else (no script, style sheet, font or picture of its own), so
// that it opens offline and travels as an attachment. Each table is drawn
// as the viewer draws Image2: 16 by 16 cells of 15 by 15 pixels in the
// page's own pixels, 1-pixel white lines between and above them, a white
// row below. The pieces come in the order of the page and are written as
// they come, as the text report's lines are.
#pragma once

#include "ExtractReport.h"

#include <cstddef>
#include <string>
#include <string_view>

// The page's head and heading, for the number of groups and of files.
std::string HtmlPageStart(std::size_t groups, std::size_t files);
// Group number (from 1): its table drawn and as a table of text, its entry
// count, CRC-32 and files.
std::string HtmlGroup(std::size_t number, const TableGroup& group);
// The heading of the comparisons that follow; nothing when there are none.
std::string HtmlPairsStart(std::size_t pairs);
// Two groups' tables side by side, the entries that differ outlined on
// both, and the list of those entries with both colours.
std::string HtmlPair(std::size_t firstNumber, const TableGroup& first, std::size_t secondNumber,
                     const TableGroup& second);
std::string HtmlPageEnd();

// text as HTML character data or an attribute's value: shown as ShownText
// shows it, each byte that is not part of UTF-8 as \xHH too (the page is
// UTF-8), and the characters of markup as references.
void AppendHtmlText(std::string& out, std::string_view text);
