// The discovery data model, the run's conversions, progress and trace log, without network.
#include "discovery/SNMPThread.h"
#include "platform/Exceptions.h"

#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Bytes(std::initializer_list<int> octets) {
    std::string s;
    for (int o : octets)
        s.push_back(static_cast<char>(o));
    return s;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::unique_ptr<TInterfaceEntry> Entry(int32_t ifIndex, int32_t bridgePort, std::string descr) {
    auto e = std::make_unique<TInterfaceEntry>();
    e->IfIndex = ifIndex;
    e->BridgePort = bridgePort;
    e->IfDescr = std::move(descr);
    return e;
}

// A temporary folder, removed afterwards.
struct TTempDir {
    fs::path Path;
    TTempDir() {
        Path = fs::temp_directory_path() /
               ("pl-discovery-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(Path);
    }
    ~TTempDir() { fs::remove_all(Path); }
};

// --- conversions -----------------------------------------------------------------------

struct TMacCase {
    std::string Octets;
    std::string Text;
};
class MacBytesToTextTest : public testing::TestWithParam<TMacCase> {};
TEST_P(MacBytesToTextTest, Converts) {
    EXPECT_EQ(MacBytesToText(GetParam().Octets), GetParam().Text);
}
INSTANTIATE_TEST_SUITE_P(Cases, MacBytesToTextTest,
                         testing::Values(TMacCase{"", ""}, TMacCase{Bytes({0x07}), "07"},
                                         TMacCase{Bytes({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}),
                                                  "00-1A-2B-3C-4D-5E"},
                                         TMacCase{Bytes({0xff, 0xfe, 0x00}), "FF-FE-00"},
                                         // Longer than six octets: the first six, nothing beyond the buffer.
                                         TMacCase{Bytes({1, 2, 3, 4, 5, 6, 7, 8}), "01-02-03-04-05-06"}),
                         [](const auto& i) { return TestName(i.param.Text); });

struct TOidMacCase {
    std::string Oid;
    int First;
    std::string Text;
};
class OidToMacTextTest : public testing::TestWithParam<TOidMacCase> {};
TEST_P(OidToMacTextTest, Converts) {
    EXPECT_EQ(OidToMacText(GetParam().Oid, GetParam().First), GetParam().Text);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, OidToMacTextTest,
    testing::Values(TOidMacCase{"1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.94", 11, "00-1A-2B-3C-4D-5E"},
                    TOidMacCase{"1.3.6.1.2.1.17.7.1.2.2.1.2.100.0.26.43.60.77.94", 14, "00-1A-2B-3C-4D-5E"},
                    TOidMacCase{"1.3.6.1.2.1.17.4.3.1.2.0.26.43.60.77.300", 11, "00-1A-2B-3C-4D-12C"}),
    [](const auto& i) { return TestName(i.param.Text + " at " + std::to_string(i.param.First)); });

TEST(OidToMacText, NonNumericComponentRaises) {
    EXPECT_THROW(OidToMacText("1.3.6.1.2.1.17.4.3.1.2.0..43.60.77.94", 11), vt::EConvertError);
    EXPECT_THROW(OidToMacText("1.3.6.1.2.1.17.4.3.1.2.0.x.43.60.77.94", 11), vt::EConvertError);
}

struct TIpCase {
    std::string Octets;
    std::string Text;
};
class IpBytesToTextTest : public testing::TestWithParam<TIpCase> {};
TEST_P(IpBytesToTextTest, Converts) {
    EXPECT_EQ(IpBytesToText(GetParam().Octets), GetParam().Text);
}
INSTANTIATE_TEST_SUITE_P(Cases, IpBytesToTextTest,
                         testing::Values(TIpCase{"", ""},
                                         TIpCase{Bytes({0xC0, 0xA8, 0x01, 0x14}), "192.168.1.20"},
                                         TIpCase{Bytes({0x0A, 0x00, 0x00, 0x01}), "10.0.0.1"},
                                         TIpCase{Bytes({0x7F, 0x00}), "127.0"},
                                         // An IPv6 cache address is no IPv4 address to ask.
                                         TIpCase{std::string(15, '\0') + Bytes({1}), ""}),
                         [](const auto& i) { return TestName(i.index, i.param.Text); });

struct TEnterpriseCase {
    std::string Oid;
    int Number;
};
class EnterpriseNumberTest : public testing::TestWithParam<TEnterpriseCase> {};
TEST_P(EnterpriseNumberTest, SeventhComponent) {
    EXPECT_EQ(TSNMPThread::GetEnterpriseNumber(GetParam().Oid), GetParam().Number);
}
INSTANTIATE_TEST_SUITE_P(Cases, EnterpriseNumberTest,
                         testing::Values(TEnterpriseCase{"1.3.6.1.4.1.9.1.516", 9},
                                         TEnterpriseCase{"1.3.6.1.4.1.11.2.3.7.11.50", 11},
                                         TEnterpriseCase{"1.3.6.1.4.1.4526.100.2.2", 4526},
                                         TEnterpriseCase{"1.3.6.1.4.1.abc.1", -1},
                                         TEnterpriseCase{"1.3.6.1.4.1.", -1}),
                         [](const auto& i) { return TestName(i.param.Oid); });

TEST(GetEnterpriseNumber, FewerThanSevenComponentsRaises) {
    EXPECT_THROW(TSNMPThread::GetEnterpriseNumber("1.3.6.1.4.1"), vt::EListError);
}

TEST(IndexOfValue, FirstExactMatchOrMinusOne) {
    const vt::TStringList list{"1", "10", "Ab", "10"};
    EXPECT_EQ(IndexOfValue(list, "10"), 1);
    EXPECT_EQ(IndexOfValue(list, "Ab"), 2);
    EXPECT_EQ(IndexOfValue(list, "ab"), -1);
    EXPECT_EQ(IndexOfValue(list, "20"), -1);
    EXPECT_EQ(IndexOfValue({}, "1"), -1);
}

// --- model -----------------------------------------------------------------------------

TEST(InterfaceEntry, NewEntryHasInitialValues) {
    TInterfaceEntry e;
    EXPECT_EQ(e.IfIndex, 0);
    EXPECT_EQ(e.BridgePort, -1);
    EXPECT_EQ(e.VlanId, -1);
    EXPECT_EQ(e.Duplex, 0);
    EXPECT_EQ(e.IfSpeed, 0);
    EXPECT_TRUE(e.Devices.empty());
    EXPECT_EQ(e.RemotePort, nullptr);
}

TEST(InterfaceEntry, AddDeviceKeepsOneCopyAndIsCaseSensitive) {
    TInterfaceEntry e;
    e.AddDevice("00-1A-2B-3C-4D-5E");
    e.AddDevice("00-50-56-01-02-03");
    e.AddDevice("00-1A-2B-3C-4D-5E");
    e.AddDevice("00-1a-2b-3c-4d-5e");
    EXPECT_EQ(e.Devices, (vt::TStringList{"00-1A-2B-3C-4D-5E", "00-50-56-01-02-03", "00-1a-2b-3c-4d-5e"}));
}

class FindInterfaceTest : public testing::Test {
protected:
    vt::TMessageQueue Queue;
    TInterfaceList List;
    TSNMPThread Thread{Queue};
    void SetUp() override {
        List.Items.push_back(Entry(0, -1, "first zero"));
        List.Items.push_back(Entry(0, 3, "second zero"));
        List.Items.push_back(Entry(10102, 3, "second port 3"));
        List.Items.push_back(Entry(10103, 4, "port 4"));
        Thread.Interfaces = &List;
    }
};

TEST_F(FindInterfaceTest, ByIfIndexReturnsFirstMatch) {
    ASSERT_NE(Thread.FindInterfaceByIfIndex(0), nullptr);
    EXPECT_EQ(Thread.FindInterfaceByIfIndex(0)->IfDescr, "first zero");
    EXPECT_EQ(Thread.FindInterfaceByIfIndex(10103)->IfDescr, "port 4");
    EXPECT_EQ(Thread.FindInterfaceByIfIndex(5), nullptr);
}

TEST_F(FindInterfaceTest, ByBridgePortReturnsFirstMatch) {
    EXPECT_EQ(Thread.FindInterfaceByBridgePort(3)->IfDescr, "second zero");
    EXPECT_EQ(Thread.FindInterfaceByBridgePort(-1)->IfDescr, "first zero");
    EXPECT_EQ(Thread.FindInterfaceByBridgePort(7), nullptr);
}

// --- progress and log ------------------------------------------------------------------

TEST(StepProgress, TwentyOneStepsGiveTheRunsPercentages) {
    vt::TMessageQueue queue;
    TSNMPThread thread(queue);
    std::vector<intptr_t> percents;
    for (int i = 0; i < 21; ++i) {
        thread.StepProgress();
        auto m = queue.Take(std::chrono::milliseconds(0));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Msg, vt::WM_DISCOVERY_PROGRESS);
        EXPECT_EQ(m->LParam, 0);
        percents.push_back(m->WParam);
    }
    EXPECT_EQ(percents, (std::vector<intptr_t>{5,  10, 14, 19, 24, 29, 33, 38, 43, 48, 52,
                                               57, 62, 67, 71, 76, 81, 86, 90, 95, 100}));
    EXPECT_EQ(thread.ProgressCount, 21);
}

TEST(LogWalk, WritesHeaderRowsAndEmptyLineOnlyWhenEnabled) {
    vt::TMessageQueue queue;
    TSNMPThread thread(queue);
    const vt::TStringList oids{"1.3.6.1.2.1.2.2.1.8.1", "1.3.6.1.2.1.2.2.1.8.2"};
    const vt::TStringList values{"1", "2"};
    thread.LogWalk("ifOperStatus", "1.3.6.1.2.1.2.2.1.8", oids, values);
    thread.LogError("GetPortVLAN", "boom", "1.3.6.1.2.1.17.7.1.4.3.1.1");
    EXPECT_TRUE(thread.LogLines.empty());

    thread.LoggingEnabled = true;
    thread.LogWalk("ifOperStatus", "1.3.6.1.2.1.2.2.1.8", oids, values);
    thread.LogError("GetPortVLAN", "boom", "1.3.6.1.2.1.17.7.1.4.3.1.1");
    EXPECT_EQ(thread.LogLines,
              (vt::TStringList{"Property: ifOperStatus  OID: 1.3.6.1.2.1.2.2.1.8", "Replies: 2",
                               "1.3.6.1.2.1.2.2.1.8.1 : 1", "1.3.6.1.2.1.2.2.1.8.2 : 2", "",
                               "Error in function:  GetPortVLAN", "Error message:  boom",
                               "Last OID:  1.3.6.1.2.1.17.7.1.4.3.1.1"}));
}

TEST(SaveLog, WritesEveryLineWithCrLfAsRawBytes) {
    TTempDir dir;
    vt::TMessageQueue queue;
    TSNMPThread thread(queue);
    thread.LogDirectory = dir.Path.string();
    thread.LoggingEnabled = true;
    thread.LogLines = {"Property: ifPhysAddress  OID: 1.3.6.1.2.1.2.2.1.6", "Replies: 1",
                       "1.3.6.1.2.1.2.2.1.6.1 : " + Bytes({0x00, 0x0A, 0xFF, 0x0D}), ""};
    thread.SaveLog();
    EXPECT_EQ(ReadFile(dir.Path / "Portledger.log"),
              "Property: ifPhysAddress  OID: 1.3.6.1.2.1.2.2.1.6\r\nReplies: 1\r\n"
              "1.3.6.1.2.1.2.2.1.6.1 : " +
                  Bytes({0x00, 0x0A, 0xFF, 0x0D}) + "\r\n\r\n");
}

TEST(SaveLog, LeavesTheFileAloneWhenOffOrEmpty) {
    TTempDir dir;
    const fs::path file = dir.Path / "Portledger.log";
    vt::TMessageQueue queue;
    TSNMPThread off(queue);
    off.LogDirectory = dir.Path.string();
    off.LogLines = {"line"};
    off.SaveLog();
    EXPECT_FALSE(fs::exists(file));

    std::ofstream(file) << "previous run\r\n";
    off.SaveLog();
    TSNMPThread empty(queue);
    empty.LogDirectory = dir.Path.string();
    empty.LoggingEnabled = true;
    empty.SaveLog();
    EXPECT_EQ(ReadFile(file), "previous run\r\n");
}

TEST(SaveLog, UnwritableFolderIsIgnored) {
    vt::TMessageQueue queue;
    TSNMPThread thread(queue);
    thread.LogDirectory = "/nonexistent/folder/for/the/log";
    thread.LoggingEnabled = true;
    thread.LogLines = {"line"};
    EXPECT_NO_THROW(thread.SaveLog());
}

} // namespace
