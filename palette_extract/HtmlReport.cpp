#include "HtmlReport.h"

#include "Limits.h"

#include <array>
#include <cstdio>

namespace {

// The grid's geometry is the viewer's: a cell is 15 pixels and each has a
// white line above it and to its left, none after the last column, and
// the grid is one row higher than wide. The page draws it at its own
// pixels, never scaled, and keeps its colours in forced-colour modes and
// in print, where browsers would otherwise drop backgrounds. A differing
// cell gets a black ring and a white one inside it: one of them stands
// out against any colour, for any reader's colour vision.
constexpr const char* PageStyle = R"(body{margin:16px;font:15px/1.4 sans-serif;color:#000;background:#fff}
h1{font-size:1.5em}h2{font-size:1.25em;margin-top:2em}h3{font-size:1em;margin:1.5em 0 .5em}
.grid{display:grid;grid-template-columns:repeat(16,15px);grid-template-rows:repeat(16,15px);gap:1px;
padding:1px 0 1px 1px;width:255px;height:255px;box-sizing:content-box;background:#fff;flex:none;
forced-color-adjust:none;print-color-adjust:exact;-webkit-print-color-adjust:exact}
.grid i{display:block}
.grid .d{box-shadow:inset 0 0 0 2px #000,inset 0 0 0 4px #fff}
.sides{display:flex;flex-wrap:wrap;gap:32px}
figure{margin:0}figcaption{margin-bottom:4px}
table{border-collapse:collapse}.sides+table{margin-top:12px}caption{text-align:left}th,td{padding:0 12px 0 0;text-align:left}td{font-family:monospace}
ul{padding-left:1.5em}
)";

constexpr std::size_t GridCells = Limits::MaxColorTableEntries;

// The pieces one after the other, in one string.
template <class... Pieces>
std::string Joined(const Pieces&... pieces)
{
    std::string text;
    (text.append(std::string_view(pieces)), ...);
    return text;
}

std::string Plural(std::size_t count, const char* one, const char* many)
{
    return Joined(std::to_string(count), " ", count == 1 ? one : many);
}

std::string GroupName(std::size_t number)
{
    return Joined("group ", std::to_string(number));
}

// A cell's title: its index and colour, what the pointer shows.
void AppendCell(std::string& page, const std::vector<RGBQUAD>& table, std::size_t index, bool differs)
{
    const std::string colour = ColourTextOrNone(table, index);
    page += differs ? "<i class=\"d\" title=\"" : "<i title=\"";
    page += std::to_string(index);
    page += ": ";
    page += colour;
    if (differs)
        page += ", differs";
    page += '"';
    // A cell past the end of a shorter table stays white, as the viewer's
    // bitmap is before anything is drawn on it.
    if (index < table.size()) {
        page += " style=\"background:";
        page += colour;
        page += '"';
    }
    page += "></i>";
}

// The grid of table, as a picture with a text alternative: label names it
// and says where its entries stand as text; the element describedBy names,
// when given, describes it. differs marks cells, or is empty.
void AppendGrid(std::string& page, const std::vector<RGBQUAD>& table, const std::vector<bool>& differs,
                const std::string& label, const std::string& describedBy = "")
{
    page += "<div class=\"grid\" role=\"img\" aria-label=\"";
    AppendHtmlText(page, label);
    if (!describedBy.empty())
        page.append("\" aria-describedby=\"").append(describedBy);
    page += "\">\n";
    for (std::size_t index = 0; index < GridCells; ++index) {
        AppendCell(page, table, index, !differs.empty() && differs[index]);
        if (index % 16 == 15)
            page += '\n';
    }
    page += "</div>\n";
}

void AppendEntriesTable(std::string& page, const std::vector<RGBQUAD>& table)
{
    page += "<table>\n<thead><tr><th scope=\"col\">Index</th><th scope=\"col\">Colour</th></tr></thead>\n<tbody>\n";
    for (std::size_t index = 0; index < table.size(); ++index) {
        page += "<tr><td>";
        page += std::to_string(index);
        page += "<td>";
        page += ColourTextOrNone(table, index);
        page += '\n';
    }
    page += "</tbody>\n</table>\n";
}

// A group as the comparisons name it: its number and first file.
std::string PairSideName(std::size_t number, const TableGroup& group)
{
    return Joined("Group ", std::to_string(number), " (", group.names.front(), ")");
}

// One side of a difference: the colour, and the fourth byte too when only
// it tells the entries apart, as the text report says it.
std::string DifferenceCell(const std::vector<RGBQUAD>& table, const std::vector<RGBQUAD>& other, std::size_t index)
{
    std::string cell = ColourTextOrNone(table, index);
    if (index < table.size() && index < other.size() && table[index].rgbReserved != other[index].rgbReserved) {
        char reserved[24];
        std::snprintf(reserved, sizeof reserved, " (reserved %02X)", table[index].rgbReserved);
        cell += reserved;
    }
    return cell;
}

}  // namespace

void AppendHtmlText(std::string& out, std::string_view text)
{
    std::string shown;
    AppendShownText(shown, text, NonUtf8Bytes::Escaped);
    for (const char c : shown) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
}

std::string HtmlPageStart(std::size_t groups, std::size_t files)
{
    const std::string heading = groups == 1 ? "1 table" : Joined(std::to_string(groups), " different tables");
    std::string page = Joined("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                              "<meta name=\"viewport\" content=\"width=device-width\">\n"
                              "<title>palette-extract --compare: ",
                              heading, "</title>\n<style>\n", PageStyle, "</style>\n</head>\n<body>\n<h1>", heading,
                              " in ", Plural(files, "file", "files"), "</h1>\n");
    if (groups > 0)
        page += "<h2 id=\"tables\">Tables</h2>\n";
    return page;
}

std::string HtmlGroup(std::size_t number, const TableGroup& group)
{
    const std::string id = Joined("g", std::to_string(number));
    std::string page = Joined("<section id=\"", id, "\" aria-labelledby=\"", id, "h\">\n<h3 id=\"", id, "h\">Group ",
                              std::to_string(number), ": ", Plural(group.table.size(), "entry", "entries"), ", CRC-32 ",
                              TableDigest(group.table), "</h3>\n");
    AppendGrid(page, group.table, {},
               Joined("The table of ", GroupName(number),
                      ", 16 by 16 cells in the order of its entries; its entries follow as text"));
    page += Joined("<details>\n<summary>The entries of ", GroupName(number), " as text</summary>\n");
    AppendEntriesTable(page, group.table);
    page += Joined("</details>\n<p>", Plural(group.names.size(), "file", "files"), ":</p>\n<ul>\n");
    for (const std::string& name : group.names) {
        page += "<li>";
        AppendHtmlText(page, name);
        page += "</li>\n";
    }
    return page + "</ul>\n</section>\n";
}

std::string HtmlPairsStart(std::size_t pairs)
{
    return pairs == 0 ? "" : "<h2 id=\"differences\">Differences</h2>\n";
}

std::string HtmlPair(std::size_t firstNumber, const TableGroup& first, std::size_t secondNumber,
                     const TableGroup& second)
{
    const std::vector<std::size_t> differing = DifferingEntries(first.table, second.table);
    std::vector<bool> differs(GridCells, false);
    for (const std::size_t index : differing)
        if (index < GridCells)
            differs[index] = true;
    const std::string id = Joined("p", std::to_string(firstNumber), "-", std::to_string(secondNumber));
    const std::string count = Plural(differing.size(), "entry differs", "entries differ");
    std::string page = Joined("<section aria-labelledby=\"", id, "\">\n<h3 id=\"", id, "\">");
    AppendHtmlText(page, Joined(PairSideName(firstNumber, first), " and ", GroupName(secondNumber), " (",
                                second.names.front(), "): ", count));
    page += "</h3>\n<div class=\"sides\">\n";
    const auto side = [&](std::size_t number, const TableGroup& group, std::size_t otherNumber) {
        page += "<figure>\n<figcaption>";
        AppendHtmlText(page, PairSideName(number, group));
        page += "</figcaption>\n";
        AppendGrid(page, group.table, differs,
                   Joined("The table of ", GroupName(number), ", the entries that differ from ", GroupName(otherNumber),
                          " outlined; they follow as text, and all its entries stand under ", GroupName(number),
                          " above"),
                   Joined(id, "d"));
        page += "</figure>\n";
    };
    side(firstNumber, first, secondNumber);
    side(secondNumber, second, firstNumber);
    page += "</div>\n";
    // Two groups differ in one entry at least: they would be one group otherwise.
    const std::string firstText = std::to_string(firstNumber);
    const std::string secondText = std::to_string(secondNumber);
    page += Joined("<table id=\"", id,
                   "d\">\n<caption>The entries that differ</caption>\n<thead><tr><th scope=\"col\">Index</th>"
                   "<th scope=\"col\"><a href=\"#g",
                   firstText, "\">Group ", firstText, "</a></th><th scope=\"col\"><a href=\"#g", secondText,
                   "\">Group ", secondText, "</a></th></tr></thead>\n<tbody>\n");
    for (const std::size_t index : differing)
        page += Joined("<tr><td>", std::to_string(index), "<td>", DifferenceCell(first.table, second.table, index),
                       "<td>", DifferenceCell(second.table, first.table, index), "\n");
    return page + "</tbody>\n</table>\n</section>\n";
}

std::string HtmlPageEnd()
{
    return "</body>\n</html>\n";
}
