// A fresh main window over an all-zero palette for each test, and, unless
// the test watches the error box itself, every failure the window would
// show, collected as the exception's message.
#pragma once

#include "Unit1.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

enum class WindowShown { No, Yes };
enum class FailureDisplay { Collected, ErrorBox };

class ViewerWindowTest : public testing::Test {
protected:
    explicit ViewerWindowTest(WindowShown shown = WindowShown::No, FailureDisplay failures = FailureDisplay::Collected)
        : shown_(shown), failures_display_(failures)
    {
    }

    void SetUp() override
    {
        if (failures_display_ == FailureDisplay::Collected)
            Application->OnException = [this](TObject*, const std::exception& error) {
                failures_.push_back(error.what());
            };
        CurrentPalette = {};
        form_ = std::make_unique<TForm1>(nullptr);
        Form1 = form_.get();
        if (shown_ == WindowShown::No)
            return;
        form_->Show();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "Form1")
                window_ = widget;
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override
    {
        Form1 = nullptr;
        form_.reset();
        Application->OnException = nullptr;
    }

    std::unique_ptr<TForm1> form_;
    QWidget* window_ = nullptr;  // the shown window, when it is shown
    std::vector<std::string> failures_;

private:
    WindowShown shown_;
    FailureDisplay failures_display_;
};
