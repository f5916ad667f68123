#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include "Exceptions.h"
#include "RecordingBackend.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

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

}  // namespace
