#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include "Exceptions.h"
#include "RecordingBackend.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(ApplicationTitle, IsTheFileNameCutAtItsFirstDotAndLowerCasedAfterTheFirstLetter)
{
    const std::string d(1, PathDelim);
    const std::pair<std::string, std::string> cases[] = {
        {d + "usr" + d + "local" + d + "bin" + d + "palette-viewer", "palette-viewer"},
        {"C" + d + "VIEWER.EXE", "Viewer"},
        {d + "opt" + d + "my.tool.exe", "my"},
        {"relative", "relative"},
        {d + "opt" + d + std::string(300, 'A'), "A" + std::string(254, 'a')},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(ApplicationTitleFromExeName(path), title) << path;
}

TEST(FailureDisplayText, AddsAFullStopAfterLettersAndDigitsOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Bitmap image is not valid", "Bitmap image is not valid."},
        {"Unknown picture file extension (.txt)", "Unknown picture file extension (.txt)"},
        {"Stream read error", "Stream read error."},
        {"Code 12", "Code 12."},
        {"Ends with a stop.", "Ends with a stop."},
        {"Ends with a comma,", "Ends with a comma,"},
        {"Exclaims!", "Exclaims!"},
        {"Trailing space ", "Trailing space "},
        {"Slash/", "Slash/."},  // '/' is 47, just past the full stop
        {"", ""},
    };
    for (const auto& [message, text] : cases)
        EXPECT_EQ(FailureDisplayText(message), text) << message;
}

TEST(FailureDisplay, AFailingClickShowsOneBoxTitledWithTheApplicationTitle)
{
    Recording().boxes.clear();
    const std::string d(1, PathDelim);
    Application->SetExeName(d + "opt" + d + "tools" + d + "palette-viewer");
    TForm form(nullptr);
    form.SetCaption("a-picture.bmp");
    TButton* button = new TButton(&form);
    int clicks = 0;
    button->OnClick = [&](TObject*) {
        ++clicks;
        throw EInvalidGraphic(Messages::BitmapImageIsNotValid);
    };

    button->Click();  // never throws
    button->Click();  // and the button still works afterwards

    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(Recording().boxes.size(), 2u);
    EXPECT_EQ(Recording().boxes[0].title, "palette-viewer");
    EXPECT_EQ(Recording().boxes[0].text, "Bitmap image is not valid.");
    Application->SetExeName({});
}

TEST(FailureDisplay, OnExceptionReceivesTheFailureInsteadOfTheBox)
{
    Recording().boxes.clear();
    TForm form(nullptr);
    TButton* button = new TButton(&form);
    button->OnClick = [](TObject*) { throw std::runtime_error("plain"); };
    std::string seen;
    Application->OnException = [&](TObject*, const std::exception& error) { seen = error.what(); };
    button->Click();
    Application->OnException = nullptr;
    EXPECT_EQ(seen, "plain");
    EXPECT_TRUE(Recording().boxes.empty());
}

TEST(ImageHint, IsOnHintsTextAndAFailureInItGoesToTheFailureDisplay)
{
    Recording().boxes.clear();
    TForm form(nullptr);
    TImage* image = new TImage(&form);
    EXPECT_EQ(image->HintAt(3, 4), "");  // no handler

    image->OnHint = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
    EXPECT_EQ(image->HintAt(3, 4), "3,4");

    image->OnHint = [](int, int) -> std::string { throw std::runtime_error("no hint"); };
    EXPECT_EQ(image->HintAt(3, 4), "");  // never throws
    ASSERT_EQ(Recording().boxes.size(), 1u);
    EXPECT_EQ(Recording().boxes[0].text, "no hint.");
}

TEST(ControlLifetime, ADeletedControlLeavesItsFormBeforeAndAfterTheFirstShow)
{
    Recording().Clear();
    TForm form(nullptr);
    form.Name = "Form1";
    auto* first = new TButton(&form);
    first->Name = "Button1";
    auto* second = new TButton(&form);
    second->Name = "Button2";
    auto* image = new TImage(&form);
    image->Name = "Image1";

    // Before the form has windows: none is made for it, and the focus goes
    // to the next button in tab order.
    delete first;
    EXPECT_EQ(form.Controls(), (std::vector<TControl*>{second, image}));
    form.Show();
    EXPECT_EQ(Recording().requests, (std::vector<std::string>{"form Form1", "button Button2", "image Image1",
                                                              "show Form1", "focus Button2"}));

    // After: its window goes with it, and showing again reaches only the rest.
    Recording().Clear();
    delete second;
    EXPECT_EQ(form.Controls(), (std::vector<TControl*>{image}));
    form.Show();
    image->Invalidate();
    EXPECT_EQ(Recording().requests, (std::vector<std::string>{"show Form1", "invalidate Image1"}));
}

TEST(ImageCanvas, AnEmptyImageGetsAWhiteBitmapOfItsOwnSize)
{
    TForm form(nullptr);
    TImage* image = new TImage(&form);
    image->SetBounds(0, 0, 256, 257);
    TCanvas& canvas = image->Canvas();
    ASSERT_NE(image->Picture.Bitmap(), nullptr);
    EXPECT_EQ(image->Picture.Bitmap()->Width(), 256);
    EXPECT_EQ(image->Picture.Bitmap()->Height(), 257);
    EXPECT_EQ(canvas.Pixels(255, 256), clWhite);
    EXPECT_EQ(&image->Canvas(), &canvas);
}

TEST(ImageCanvas, APictureOtherThanABitmapCannotBeDrawnOn)
{
    TForm form(nullptr);
    TImage* image = new TImage(&form);
    image->Picture.SetGraphic(std::make_unique<TIcon>());
    try {
        image->Canvas();
        FAIL() << "canvas given";
    } catch (const EInvalidOperation& error) {
        EXPECT_EQ(error.Message, "Can only modify an image if it contains a bitmap");
    }
}

TEST(ScaledRounded, RoundsHalvesAwayFromZero)
{
    const std::array<int, 4> cases[] = {
        // value, multiplier, divisor, result
        {11, 144, 96, 17},  // 16.5
        {11, 120, 96, 14},  // 13.75
        {8, 20, 13, 12},    // 12.31
        {1, 1, 2, 1},      {-1, 1, 2, -1}, {-11, 144, 96, -17}, {0, 7, 3, 0},
    };
    for (const auto& [value, multiplier, divisor, result] : cases)
        EXPECT_EQ(ScaledRounded(value, multiplier, divisor), result)
            << value << " * " << multiplier << " / " << divisor;
}

struct DensityCase {
    const char* name;
    int pixelsPerInch;
    int digitHeight;  // what the toolkit measures in the scaled font
    int fontHeight;   // the font afterwards
    TRect button;     // a control at 8,8 to 65,41 afterwards
    TRect image;      // one at 272,48 to 528,305
};

class ScreenDensity : public testing::TestWithParam<DensityCase> {};

TEST_P(ScreenDensity, ScalesTheFontByDensityAndTheControlsByTheDigitHeight)
{
    const DensityCase& density = GetParam();
    Recording().Clear();
    Recording().pixelsPerInch = density.pixelsPerInch;
    Recording().digitHeight = density.digitHeight;

    TForm form(nullptr);
    form.Left = 237;
    form.Top = 198;
    form.Width = 553;
    form.Height = 354;
    form.Font = TFont{"MS Sans Serif", 11, clBlack};
    TButton* button = new TButton(&form);
    button->SetBounds(8, 8, 57, 33);
    TImage* image = new TImage(&form);
    image->SetBounds(272, 48, 256, 257);

    form.Show();
    form.Show();  // the form is built once, and scaled once

    EXPECT_EQ(form.Font.Height, density.fontHeight);
    const auto edges = [](const TControl& control) {
        return TRect{control.Left, control.Top, control.Left + control.Width, control.Top + control.Height};
    };
    EXPECT_EQ(edges(*button), density.button);
    EXPECT_EQ(edges(*image), density.image);
    // The outer place and size never scale.
    EXPECT_EQ((TRect{form.Left, form.Top, form.Width, form.Height}), (TRect{237, 198, 553, 354}));
    // The digit is measured in the scaled font, and only off 96 pixels per inch.
    if (density.pixelsPerInch == 96)
        EXPECT_TRUE(Recording().measuredFonts.empty());
    else
        EXPECT_EQ(Recording().measuredFonts, std::vector<int>{density.fontHeight});
    Recording().Clear();
}

INSTANTIATE_TEST_SUITE_P(
    Densities, ScreenDensity,
    testing::Values(
        DensityCase{"At96NothingChanges", 96, 20, 11, {8, 8, 65, 41}, {272, 48, 528, 305}},
        DensityCase{"ADigitOf13KeepsTheControls", 144, 13, 17, {8, 8, 65, 41}, {272, 48, 528, 305}},
        // 8 * 20/13 = 12.3, 65 * 20/13 = 100, 41 * 20/13 = 63.08; 272 → 418.46, 48 → 73.8, 528 → 812.3, 305 → 469.2
        DensityCase{"At144ADigitOf20", 144, 20, 17, {12, 12, 100, 63}, {418, 74, 812, 469}},
        // 8 * 16/13 = 9.8, 65 → 80, 41 → 50.5; 272 → 334.8, 48 → 59.1, 528 → 649.8, 305 → 375.4
        DensityCase{"At120ADigitOf16", 120, 16, 14, {10, 10, 80, 50}, {335, 59, 650, 375}},
        // Fewer pixels per inch: everything shrinks.
        DensityCase{"At72ADigitOf10", 72, 10, 8, {6, 6, 50, 32}, {209, 37, 406, 235}}),
    [](const testing::TestParamInfo<DensityCase>& info) { return std::string(info.param.name); });

TEST(ScreenDensity, AFormThatIsNotScaledKeepsItsFontAndControls)
{
    Recording().Clear();
    Recording().pixelsPerInch = 144;
    Recording().digitHeight = 20;
    TForm form(nullptr);
    form.Scaled = false;
    TButton* button = new TButton(&form);
    button->SetBounds(8, 8, 57, 33);
    form.Show();
    EXPECT_EQ(form.Font.Height, 11);
    EXPECT_EQ((TRect{button->Left, button->Top, button->Width, button->Height}), (TRect{8, 8, 57, 33}));
    Recording().Clear();
}

}  // namespace
