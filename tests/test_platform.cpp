#include "platform/Convert.h"
#include "platform/Exceptions.h"
#include "platform/ProcessInfo.h"
#include "platform/Secrets.h"
#include "platform/TextList.h"

#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#ifndef _WIN32
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace vt;

struct IntCase {
    const char* text;
    bool valid;
    int32_t value;
};

class StrToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ParsesSignedDecimalOnly) {
    const auto& c = GetParam();
    EXPECT_EQ(StrToIntDef(c.text, -7), c.valid ? c.value : -7);
    if (c.valid) {
        EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
        try {
            StrToInt(c.text);
            FAIL() << "no error for " << c.text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid integer value");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrToIntTest,
    ::testing::Values(IntCase{"0", true, 0}, IntCase{"42", true, 42}, IntCase{"-2147483648", true, INT32_MIN},
                      IntCase{"2147483647", true, INT32_MAX}, IntCase{"2147483648", false, 0},
                      IntCase{"", false, 0}, IntCase{"-", false, 0}, IntCase{" 5", false, 0},
                      IntCase{"5 ", false, 0}, IntCase{"1e3", false, 0}, IntCase{"abc", false, 0}),
    [](const auto& i) { return TestName(i.index, i.param.text); });

TEST(StrToInt64, RangeAndErrors) {
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    EXPECT_THROW(StrToInt64("x1"), EConvertError);
}

TEST(TextList, SplitLinesHandlesEveryLineEnd) {
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (TStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (TStringList{"a", ""}));
    EXPECT_EQ(SplitLines(""), TStringList{});
    EXPECT_EQ(JoinLines({"x", "y"}), "x\r\ny\r\n");
}

TEST(TextList, ValueOfAndListAt) {
    const TStringList list{"IP=1.2.3.4", "ip=other", "AUTORUN"};
    EXPECT_EQ(ValueOf(list, "ip"), "1.2.3.4");
    EXPECT_EQ(ValueOf(list, "AUTORUN"), "");
    EXPECT_EQ(ListAt(list, 2), "AUTORUN");
    EXPECT_THROW(ListAt(list, 3), EListError);
}

TEST(ProcessInfo, CommandLineKeepsSlashParametersWhole) {
    EXPECT_EQ(BuildCommandLine({"/opt/my app/prog", "/UDL=/home/me/x.udl", "/AUTORUN", "plain", "two words"}),
              "\"/opt/my app/prog\" /\"UDL=/home/me/x.udl\" /AUTORUN plain \"two words\"");
    EXPECT_FALSE(ExecutablePath().empty());
}

// A variable is read once: afterwards neither the process nor a child it starts can see it.
TEST(Secrets, TakenVariableLeavesTheEnvironment) {
    const char* name = "PL_TEST_TAKEN_SECRET";
#ifdef _WIN32
    _putenv_s(name, "s3cret-value");
#else
    setenv(name, "s3cret-value", 1);
#endif
    EXPECT_EQ(TakeEnvironmentVariable(name), std::optional<std::string>("s3cret-value"));
    EXPECT_EQ(std::getenv(name), nullptr);
    EXPECT_EQ(TakeEnvironmentVariable(name), std::nullopt);
}

#ifndef _WIN32
// In a child, so that this test program keeps its own core settings.
TEST(Secrets, CoreDumpsOff) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DisableCoreDumps();
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        const bool off = core.rlim_cur == 0 && core.rlim_max == 0 && prctl(PR_GET_DUMPABLE) == 0;
        _exit(off ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
#endif
