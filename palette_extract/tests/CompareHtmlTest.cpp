// --compare --html: the page's grids, marks, text alternatives and names
// as markup, and that it needs nothing from anywhere else. How a browser
// draws it is checked in html_report_browser_test.py.
#include "CommandRun.h"
#include "ExtractCommand.h"
#include "HtmlReport.h"

#include "BitmapBytes.h"
#include "TemporaryFolder.h"
#include "Unicode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>

using namespace BitmapBytes;
using CommandRun::Outcome;
using CommandRun::RunCommand;

namespace {

std::string Colour(const RGBQUAD& entry)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
    return text;
}

// One cell of a grid as the page writes it.
struct Cell {
    std::string title;
    std::string background;  // empty when the cell has none
    bool marked = false;
};

// Every grid of the page, in order, each as its cells.
std::vector<std::vector<Cell>> Grids(const std::string& page)
{
    static const std::regex cellPattern(
        R"re(<i (class="d" )?title="([^"]*)"( style="background:(#[0-9A-F]{6})")?></i>)re");
    std::vector<std::vector<Cell>> grids;
    for (std::size_t at = page.find("<div class=\"grid\""); at != std::string::npos;
         at = page.find("<div class=\"grid\"", at + 1)) {
        const std::string grid = page.substr(at, page.find("</div>", at) - at);
        std::vector<Cell> cells;
        for (auto match = std::sregex_iterator(grid.begin(), grid.end(), cellPattern); match != std::sregex_iterator();
             ++match)
            cells.push_back({(*match)[2], (*match)[4], (*match)[1].matched});
        grids.push_back(std::move(cells));
    }
    return grids;
}

// The rows of the tables that follow from at, up to the next grid: index and colours.
std::vector<std::string> TableRows(const std::string& page, std::size_t at)
{
    const std::size_t end = std::min(page.find("<div class=\"grid\"", at + 1), page.size());
    // The end tags of rows and cells are left out, as HTML allows.
    static const std::regex rowPattern("<tr><td>([^<\n]*)<td>([^<\n]*)(?:<td>([^<\n]*))?\n");
    std::vector<std::string> rows;
    const std::string part = page.substr(at, end - at);
    for (auto match = std::sregex_iterator(part.begin(), part.end(), rowPattern); match != std::sregex_iterator();
         ++match) {
        std::string row = (*match)[1].str();
        for (std::size_t column = 2; column <= 3; ++column)
            if ((*match)[column].matched)
                row.append(" ").append((*match)[column].str());
        rows.push_back(row);
    }
    return rows;
}

class CompareHtmlTest : public testing::Test {
protected:
    std::string Put(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        return folder_.Write(name, bytes).make_preferred().string();
    }

    TemporaryFolder folder_;
};

TEST_F(CompareHtmlTest, EachGroupIsDrawnWithItsEntriesAsTextAndEachPairMarksTheEntriesThatDiffer)
{
    const auto table = DistinctTable(256, 5);
    auto changed = table;
    changed[3] = {.rgbBlue = 0x30, .rgbGreen = 0x20, .rgbRed = 0x10, .rgbReserved = table[3].rgbReserved};
    changed[255].rgbReserved ^= 0xFF;  // only the fourth byte: marked too
    const std::string a = Put("a.bmp", EightBit(table));
    const std::string b = Put("b&c.bmp", EightBit(table));
    const std::string c = Put("c.bmp", EightBit(changed));
    const std::string d = Put("d.bmp", EightBit(changed));

    const Outcome outcome = RunCommand({"--compare", "--html", a, b, c, d});
    ASSERT_EQ(outcome.status, ExitStatus::Success) << outcome.err;
    const std::string& page = outcome.out;
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n")) << page.substr(0, 200);
    EXPECT_NE(page.find("<title>palette-extract --compare: 2 different tables</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>2 different tables in 4 files</h1>"), std::string::npos);
    EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));

    // The two groups, then the two sides of their one comparison.
    const std::vector<std::vector<Cell>> grids = Grids(page);
    ASSERT_EQ(grids.size(), 4u);
    const std::vector<RGBQUAD>* tables[] = {&table, &changed, &table, &changed};
    for (std::size_t g = 0; g < grids.size(); ++g) {
        ASSERT_EQ(grids[g].size(), 256u) << "grid " << g;
        for (std::size_t k = 0; k < 256; ++k) {
            const Cell& cell = grids[g][k];
            const bool differs = k == 3 || k == 255;
            const std::string colour = Colour((*tables[g])[k]);
            EXPECT_EQ(cell.background, colour) << "grid " << g << " cell " << k;
            EXPECT_EQ(cell.marked, g >= 2 && differs) << "grid " << g << " cell " << k;
            EXPECT_EQ(cell.title, std::to_string(k) + ": " + colour + (g >= 2 && differs ? ", differs" : ""))
                << "grid " << g;
        }
    }

    // Each group's text alternative: every entry's index and colour; its
    // files after it; the grid itself is a picture with a name.
    for (std::size_t g = 0; g < 2; ++g) {
        const std::size_t at = page.find("<div class=\"grid\" role=\"img\" aria-label=\"The table of group " +
                                         std::to_string(g + 1) + ",");
        ASSERT_NE(at, std::string::npos) << g;
        const std::vector<std::string> rows = TableRows(page, at);
        ASSERT_EQ(rows.size(), 256u) << g;
        for (std::size_t k = 0; k < 256; ++k)
            EXPECT_EQ(rows[k], std::to_string(k) + " " + Colour((*tables[g])[k]));
    }
    EXPECT_NE(page.find("<h3 id=\"g1h\">Group 1: 256 entries, CRC-32 "), std::string::npos);
    EXPECT_NE(page.find("<p>2 files:</p>\n<ul>\n<li>" + a + "</li>\n<li>" +
                        (folder_ / "b&amp;c.bmp").make_preferred().string()),
              std::string::npos)
        << page;

    // The comparison: both sides named, each described by the list of the
    // entries that differ.
    EXPECT_NE(page.find("aria-label=\"The table of group 1, the entries that differ from group 2 outlined; they follow "
                        "as text, and all its entries stand under group 1 above\" aria-describedby=\"p1-2d\">"),
              std::string::npos);
    EXPECT_NE(page.find("aria-describedby=\"p1-2d\">"), page.rfind("aria-describedby=\"p1-2d\">"));
    EXPECT_NE(page.find("<table id=\"p1-2d\">\n<caption>The entries that differ</caption>"), std::string::npos);
    EXPECT_NE(page.find(">Group 1 (" + a + ") and group 2 (" + c + "): 2 entries differ</h3>"), std::string::npos);
    const std::vector<std::string> differences = TableRows(page, page.rfind("<div class=\"grid\""));
    char reserved[2][24];
    std::snprintf(reserved[0], sizeof reserved[0], " (reserved %02X)", table[255].rgbReserved);
    std::snprintf(reserved[1], sizeof reserved[1], " (reserved %02X)", changed[255].rgbReserved);
    EXPECT_EQ(differences, (std::vector<std::string>{"3 " + Colour(table[3]) + " #102030",
                                                     "255 " + Colour(table[255]) + reserved[0] + " " +
                                                         Colour(table[255]) + reserved[1]}));
}

TEST_F(CompareHtmlTest, CellsPastTheEndOfAShorterTableStayWhiteAndDiffer)
{
    const auto shorter = DistinctTable(16, 2);
    auto longer = DistinctTable(256, 2);
    std::copy(shorter.begin(), shorter.end(), longer.begin());
    const Outcome outcome =
        RunCommand({"--compare", "--html", Put("a.bmp", FourBit(shorter)), Put("b.bmp", EightBit(longer))});
    const std::vector<std::vector<Cell>> grids = Grids(outcome.out);
    ASSERT_EQ(grids.size(), 4u);
    ASSERT_EQ(grids[0].size(), 256u);
    EXPECT_EQ(grids[0][15].background, Colour(shorter[15]));
    EXPECT_EQ(grids[0][16].background, "");
    EXPECT_EQ(grids[0][16].title, "16: none");
    EXPECT_EQ(grids[2][16].title, "16: none, differs");
    EXPECT_FALSE(grids[2][15].marked);
    EXPECT_TRUE(grids[3][255].marked);
    // The text alternative of the shorter table holds its own entries only.
    EXPECT_EQ(TableRows(outcome.out, outcome.out.find("<div class=\"grid\"")).size(), 16u);
    EXPECT_NE(outcome.out.find("<tr><td>16<td>none<td>" + Colour(longer[16]) + "\n"), std::string::npos);
}

// A name is text: markup in it, control characters and bytes that are not
// UTF-8 are shown, never obeyed, and the page stays UTF-8.
TEST_F(CompareHtmlTest, NamesAreShownAsTextAndThePageStaysUtf8)
{
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"<b>x&y.bmp", "&lt;b&gt;x&amp;y.bmp"},
        {"say \"hi\" it's.bmp", "say &quot;hi&quot; it&#39;s.bmp"},
        {"\x1B[31mred\n.bmp", "\\x1B[31mred\\n.bmp"},
        {"caf\xC3\xA9.bmp", "caf\xC3\xA9.bmp"},
        {"latin\xE9\xFF.bmp", "latin\\xE9\\xFF.bmp"},
        {"c1\xC2\x9B.bmp", "c1\\xC2\\x9B.bmp"},
        {"&lt;.bmp", "&amp;lt;.bmp"},
    };
    for (const auto& [name, shown] : cases) {
        std::string html;
        AppendHtmlText(html, name);
        EXPECT_EQ(html, shown) << name;
    }

#ifndef _WIN32
    // Through the command: the file of the forged name and one that is not UTF-8.
    const std::string forged = Put("<b>x&y.bmp", EightBit(DistinctTable(256, 1)));
    const std::string latin = Put("latin\xE9.bmp", EightBit(DistinctTable(256, 2)));
    const std::string page = RunCommand({"--compare", "--html", forged, latin}).out;
    EXPECT_EQ(page.find("<b>x"), std::string::npos);
    EXPECT_NE(page.find("<li>" + (folder_ / "&lt;b&gt;x&amp;y.bmp").string() + "</li>"), std::string::npos) << page;
    EXPECT_NE(page.find("<li>" + (folder_ / "latin\\xE9.bmp").string() + "</li>"), std::string::npos) << page;
    for (std::size_t at = 0; at < page.size();) {
        const std::size_t length = Utf8SequenceLength(page, at);
        ASSERT_NE(length, 0u) << "a byte that is not UTF-8 at " << at;
        at += length;
    }
#endif
}

// No script, style sheet, font or picture from anywhere: the page opens
// offline. The only links lead to its own sections.
TEST_F(CompareHtmlTest, ThePageNeedsNothingFromAnywhereElse)
{
    std::vector<std::string> arguments = {"--compare", "--html", "--all-pairs"};
    for (int k = 0; k < 3; ++k)
        arguments.push_back(Put(std::to_string(k) + ".bmp", EightBit(DistinctTable(256, std::uint8_t(k)))));
    const std::string page = RunCommand(arguments).out;
    for (const char* outside : {"<script", "<link",      "<img",   "<iframe",          "<object", "<embed", "<base",
                                "<source", "<video",     "<audio", "<meta http-equiv", "src=",    "srcset", "url(",
                                "@import", "@font-face", "http:",  "https:",           "file://", "data:"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    static const std::regex handler(R"(\son[a-z]+\s*=)");
    EXPECT_FALSE(std::regex_search(page, handler));
    std::set<std::string> ids;
    static const std::regex idPattern("id=\"([^\"]*)\"");
    for (auto match = std::sregex_iterator(page.begin(), page.end(), idPattern); match != std::sregex_iterator();
         ++match)
        EXPECT_TRUE(ids.insert((*match)[1]).second) << "id given twice: " << (*match)[1];
    static const std::regex hrefPattern("href=\"([^\"]*)\"");
    std::size_t links = 0;
    for (auto match = std::sregex_iterator(page.begin(), page.end(), hrefPattern); match != std::sregex_iterator();
         ++match, ++links) {
        const std::string target = (*match)[1];
        ASSERT_TRUE(target.starts_with("#")) << target;
        EXPECT_TRUE(ids.count(target.substr(1))) << target;
    }
    EXPECT_EQ(links, 6u);  // the two groups of each of the three pairs
    // What names or describes an element is on the page too.
    static const std::regex referencePattern("aria-(labelledby|describedby)=\"([^\"]*)\"");
    std::size_t references = 0;
    for (auto match = std::sregex_iterator(page.begin(), page.end(), referencePattern); match != std::sregex_iterator();
         ++match, ++references)
        EXPECT_TRUE(ids.count((*match)[2])) << (*match)[2];
    EXPECT_EQ(references, 3u + 3u + 3u * 2u);  // the sections of groups and pairs, the pairs' grids
}

// The pairs, the exit status and where the page goes are the text report's.
TEST_F(CompareHtmlTest, PairsStatusAndOutputAreTheTextReports)
{
    const auto base = DistinctTable(16, 1);
    auto one = base, two = base;
    one[1].rgbRed ^= 0xFF;
    two[2].rgbRed ^= 0xFF;
    const std::string a = Put("a.bmp", FourBit(one));
    const std::string b = Put("b.bmp", FourBit(base));
    const std::string c = Put("c.bmp", FourBit(two));
    const std::string d = Put("d.bmp", FourBit(base));
    const std::string missing = (folder_ / "missing.bmp").make_preferred().string();
    static const std::regex textPair(R"((\S+) and (\S+): \d+ entr)");
    static const std::regex htmlPair(R"re(<h3 id="p\d+-\d+">Group \d+ \(([^)]*)\) and group \d+ \(([^)]*)\))re");
    const auto pairs = [](const std::string& report, const std::regex& pattern) {
        std::vector<std::string> found;
        for (auto match = std::sregex_iterator(report.begin(), report.end(), pattern); match != std::sregex_iterator();
             ++match)
            found.push_back((*match)[1].str() + " / " + (*match)[2].str());
        return found;
    };
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--against-first"}, {"--all-pairs"}, {"--fail-on-diff"}}) {
        std::vector<std::string> arguments = {"--compare"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {a, b, missing, c, d});
        const Outcome text = RunCommand(arguments);
        arguments.push_back("--html");
        const Outcome html = RunCommand(arguments);
        const std::string shown = options.empty() ? "" : options.front();
        EXPECT_EQ(html.status, text.status) << shown;
        EXPECT_EQ(html.err, text.err) << shown;
        EXPECT_FALSE(pairs(text.out, textPair).empty()) << shown;
        EXPECT_EQ(pairs(html.out, htmlPair), pairs(text.out, textPair)) << shown;
    }
    EXPECT_EQ(RunCommand({"--compare", "--html", "--fail-on-diff", b, d}).status, ExitStatus::Success);

    // Into a file with -o, nothing on standard output.
    const std::string page = (folder_ / "report.html").make_preferred().string();
    const Outcome written = RunCommand({"--compare", "--html", "-o", page, a, b});
    EXPECT_EQ(written.status, ExitStatus::Success) << written.err;
    EXPECT_EQ(written.out, "");
    const std::vector<std::uint8_t> bytes = TemporaryFolder::Read(page);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), RunCommand({"--compare", "--html", a, b}).out);

    const Outcome listed = RunCommand({"--list", "--html", a});
    EXPECT_EQ(listed.status, ExitStatus::UsageError);
    EXPECT_TRUE(listed.err.starts_with("palette-extract: --html goes with --compare only\n")) << listed.err;

    // No input read: a page all the same, of no table.
    const Outcome none = RunCommand({"--compare", "--html", missing});
    EXPECT_EQ(none.status, ExitStatus::FileFailed);
    EXPECT_NE(none.out.find("<h1>0 different tables in 0 files</h1>"), std::string::npos) << none.out;
    EXPECT_EQ(Grids(none.out).size(), 0u);
}

// The page grows with the groups and the files, not with their product:
// 10,000 files in 50 groups, each set against the largest.
TEST_F(CompareHtmlTest, ThePageOfTenThousandFilesInFiftyGroupsTakesAFewMegabytes)
{
    std::vector<std::string> pictures;
    pictures.reserve(50);
    for (int g = 0; g < 50; ++g)
        pictures.push_back(Put(std::to_string(g) + ".bmp", EightBit(DistinctTable(256, std::uint8_t(g)))));
    std::vector<std::string> arguments = {"--compare", "--html", "-j", "1"};
    for (int k = 0; k < 10'000; ++k)
        arguments.push_back(pictures[k % 50]);
    const Outcome outcome = RunCommand(arguments);
    ASSERT_EQ(outcome.status, ExitStatus::Success) << outcome.err;
    std::size_t grids = 0;
    for (std::size_t at = 0; (at = outcome.out.find("<div class=\"grid\"", at)) != std::string::npos; ++at)
        ++grids;
    EXPECT_EQ(grids, 50u + 2 * 49u);
    EXPECT_LT(outcome.out.size(), std::size_t{4} << 20);
}

}  // namespace
