// Directory and string helpers.
#include "platform/ProcessInfo.h"
#include "platform/vtDirs.h"
#include "platform/vtUtils.h"

#include "tests/TempDir.h"
#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

// An installed program's folder is not the user's: what it reads and writes there by default
// falls back to the user's own folders.
TEST(DirectoryWritable, OnlyAnExistingFolderWhereAFileCanBeMade) {
    testsupport::TTempDir dir;
    EXPECT_TRUE(DirectoryWritable(dir.Path().string()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "the probe file stays behind";
    EXPECT_FALSE(DirectoryWritable(dir / "missing"));
    { std::ofstream(dir / "file") << "x"; }
    EXPECT_FALSE(DirectoryWritable(dir / "file"));
}

TEST(DefaultLogDirectory, IsTheProgramsFolderWhenItMayWriteThere) {
    ASSERT_TRUE(DirectoryWritable(ProgramDirectory()));
    EXPECT_EQ(DefaultLogDirectory(), ProgramDirectory());
}

#ifndef _WIN32
// Sets an environment variable for one test (unset for nullopt) and restores it afterwards.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::optional<std::string>& value) : FName(name) {
        if (const char* old = std::getenv(name))
            FOld = old;
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    ~TScopedEnv() { FOld ? setenv(FName, FOld->c_str(), 1) : unsetenv(FName); }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

struct TStateCase {
    const char* Name;
    std::optional<std::string> XdgStateHome;
    std::string Expected;
};

class StateDirectoryTest : public testing::TestWithParam<TStateCase> {};

TEST_P(StateDirectoryTest, FollowsTheXdgRule) {
    TScopedEnv home("HOME", std::string("/home/ana"));
    TScopedEnv state("XDG_STATE_HOME", GetParam().XdgStateHome);
    EXPECT_EQ(StateDirectory(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StateDirectoryTest,
    testing::Values(TStateCase{"Unset", std::nullopt, "/home/ana/.local/state/Veltrana/Portledger/"},
                    TStateCase{"Absolute", std::string("/var/lib/ana"), "/var/lib/ana/Veltrana/Portledger/"},
                    // A relative value is not a base directory: ignored, as the rule says.
                    TStateCase{"Relative", std::string("state"),
                               "/home/ana/.local/state/Veltrana/Portledger/"}),
    [](const auto& i) { return std::string(i.param.Name); });

TEST(UserFilePath, BesideTheProgramWhenThereElseInTheSettingsFolder) {
    testsupport::TTempDir config;
    TScopedEnv xdg("XDG_CONFIG_HOME", config.Path().string());
    const std::string name = "pl-user-file-" + std::to_string(getpid()) + ".udl";
    const std::string beside = ProgramDirectory() + name;
    EXPECT_EQ(UserFilePath(name), config / "Veltrana/" + name);
    { std::ofstream(beside) << "x"; }
    EXPECT_EQ(UserFilePath(name), beside);
    std::filesystem::remove(beside);
}
#endif

} // namespace
