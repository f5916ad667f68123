// Files that fuzzing found to crash, hang or exhaust memory in a reader,
// kept as they were found. Each goes through the same load as the Load walk,
// TPicture::LoadFromFile, and must end as the table says: with its message,
// or as a picture of the stated size. Under `make test-sanitize` a relapse
// of the fault itself also fails.
#include "Exceptions.h"
#include "Graphics.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct RegressionCase {
    const char* file;
    std::optional<std::string> message;  // the failure expected, or none for a picture
    int width = 0;
    int height = 0;
};

void PrintTo(const RegressionCase& test, std::ostream* out)
{
    *out << test.file;
}

class RegressionFileTest : public testing::TestWithParam<RegressionCase> {};

TEST_P(RegressionFileTest, LoadsAsExpected)
{
    const RegressionCase& test = GetParam();
    TPicture picture;
    const std::string path = std::string(REGRESSION_FILES_DIR) + "/" + test.file;
    if (test.message) {
        try {
            picture.LoadFromFile(path);
            FAIL() << test.file << " loaded";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message, *test.message);
        }
        return;
    }
    picture.LoadFromFile(path);
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Graphic()->Width(), test.width);
    EXPECT_EQ(picture.Graphic()->Height(), test.height);
}

INSTANTIATE_TEST_SUITE_P(Found, RegressionFileTest,
                         testing::Values(
                             // 447 bytes claiming 7 by 16777214 top-down rows at 4 bits: every
                             // missing row was read and decoded one by one.
                             RegressionCase{"tall-4bit-rows-past-the-data.bmp", std::nullopt, 7, 16777214},
                             // An icon DIB of 3 by 37683200 in 61 bytes: the same row-by-row decode
                             // of missing rows, then a row-by-row pass to make them opaque. No
                             // icon image is taller than 256 rows.
                             RegressionCase{"tall-icon-rows-past-the-data.ico", Messages::IconImageIsNotValid},
                             // A PNG image whose first IDAT chunk is empty: stb copied zero bytes
                             // to a null pointer. The rest of this PNG is broken too.
                             RegressionCase{"png-empty-idat-first.ico", Messages::IconImageIsNotValid},
                             // The same with the empty IDAT's CRC cut off by the end of the image.
                             RegressionCase{"png-empty-idat-without-crc.ico", Messages::IconImageIsNotValid}),
                         [](const auto& info) { return TestNames::TestNameOf(info.param.file); });

}  // namespace
