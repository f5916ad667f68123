// The main window of the Win32 build, shown over an all-zero palette, for
// the tests that talk to its windows as the system does. The program's
// folder is a fresh one of each test, so that genew is the test's own.
#pragma once

#include "Unit1.h"

#include "TemporaryFolder.h"
#include "Win32FormWindow.h"

#include <gtest/gtest.h>

#include <memory>

class Win32FormTest : public testing::Test {
protected:
    void SetUp() override
    {
        Application->SetExeName((app_ / "palette-viewer.exe").string());
        Application->Initialize();
        CurrentPalette = {};
        form_ = std::make_unique<TForm1>(nullptr);
        Form1 = form_.get();
        form_->Show();
        handle_ = static_cast<Win32FormWindow*>(form_->Native())->Handle();
    }

    void TearDown() override
    {
        Form1 = nullptr;
        form_.reset();
        Application->SetExeName({});
        Application->OnException = nullptr;
    }

    TemporaryFolder app_;  // the program's folder
    std::unique_ptr<TForm1> form_;
    HWND handle_ = nullptr;  // the form's window
};
