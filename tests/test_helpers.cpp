// Directory and string helpers.
#include "platform/ProcessInfo.h"
#include "platform/vtDirs.h"
#include "platform/vtUtils.h"

#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string Join(const vt::TStringList& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? "|" : "") + (fields[i].empty() ? std::string("(empty)") : fields[i]);
    return out;
}

struct SplitCase {
    std::string Text;
    char Separator;
    const char* Fields;
    int Count;
};

class SplitAtCharTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitAtCharTest, SplitsIntoFields) {
    vt::TStringList list{"old", "entries"};
    EXPECT_EQ(SplitAtChar(GetParam().Text, GetParam().Separator, list), GetParam().Count);
    EXPECT_EQ(Join(list), GetParam().Fields);
    EXPECT_EQ(static_cast<int>(list.size()), GetParam().Count);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitAtCharTest,
    testing::Values(SplitCase{"1.3.6.1.2.1", '.', "1|3|6|1|2|1", 6}, SplitCase{"", '.', "(empty)", 1},
                    SplitCase{".5", '.', "(empty)|5", 2}, SplitCase{"5.", '.', "5|(empty)", 2},
                    SplitCase{"5..7", '.', "5|(empty)|7", 3},
                    SplitCase{"...", '.', "(empty)|(empty)|(empty)|(empty)", 4},
                    // No trimming, no case folding, other separators.
                    SplitCase{" a . b ", '.', " a | b ", 2}, SplitCase{"aXbxc", 'x', "aXb|c", 2},
                    SplitCase{"no separator", '.', "no separator", 1}),
    [](const auto& i) { return TestName(i.param.Fields); });

TEST(SplitAtChar, NulFieldKeepsItsBytes) {
    vt::TStringList list;
    ASSERT_EQ(SplitAtChar(std::string("a\0b.c", 5), '.', list), 2);
    EXPECT_EQ(list[0], std::string("a\0b", 3));
}

struct TrailingCase {
    const char* Path;
    const char* Expected;
};

class EnsureTrailingTest : public testing::TestWithParam<TrailingCase> {};

TEST_P(EnsureTrailingTest, AppendsOnlyWhenMissing) {
    EXPECT_EQ(EnsureTrailingBackslash(GetParam().Path), GetParam().Expected);
}

// The separator is "/" on this platform; only the last character counts.
INSTANTIATE_TEST_SUITE_P(Paths, EnsureTrailingTest,
                         testing::Values(TrailingCase{"/home/me", "/home/me/"},
                                         TrailingCase{"/home/me/", "/home/me/"}, TrailingCase{"/", "/"},
                                         TrailingCase{"C:\\Data\\", "C:\\Data\\/"},
                                         TrailingCase{"a//", "a//"}, TrailingCase{"x", "x/"}),
                         [](const auto& i) { return TestName(i.index, i.param.Path); });

TEST(ProgramDirectory, IsTheExecutablesFolderWhateverTheWorkingDirectory) {
    namespace fs = std::filesystem;
    const std::string exe = vt::ExecutablePath();
    const std::string expected = fs::path(exe).parent_path().string() + "/";
    const fs::path before = fs::current_path();
    fs::current_path("/");
    const std::string dir = ProgramDirectory();
    fs::current_path(before);
    EXPECT_EQ(dir, expected);
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(fs::exists(dir + fs::path(exe).filename().string()));
}

} // namespace
