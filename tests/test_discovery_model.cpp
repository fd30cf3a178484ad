// The discovery data model, the run's progress and trace log, without network.
#include "discovery/DataModel.h"
#include "discovery/InterfaceIndex.h"
#include "discovery/RunLog.h"
#include "discovery/RunProgress.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

TEST(InterfaceEntry, AddDeviceSeesTextsAppendedToTheListDirectly) {
    TInterfaceEntry e;
    e.AddDevice("00-00-00-00-00-01");
    e.Devices.push_back("00-00-00-00-00-02");
    e.AddDevice("00-00-00-00-00-02");
    e.AddDevice("00-00-00-00-00-01");
    e.AddDevice("00-00-00-00-00-03");
    EXPECT_EQ(e.Devices, (vt::TStringList{"00-00-00-00-00-01", "00-00-00-00-00-02", "00-00-00-00-00-03"}));
}

TEST(InterfaceEntry, AddDeviceAfterTheListWasClearedStartsAfresh) {
    TInterfaceEntry e;
    e.AddDevice("00-00-00-00-00-01");
    e.AddDevice("00-00-00-00-00-02");
    e.Devices.clear();
    e.AddDevice("00-00-00-00-00-02");
    e.Devices = {"00-00-00-00-00-07"};
    e.AddDevice("00-00-00-00-00-07");
    e.AddDevice("00-00-00-00-00-01");
    EXPECT_EQ(e.Devices, (vt::TStringList{"00-00-00-00-00-07", "00-00-00-00-00-01"}));
}

TEST(InterfaceEntry, AddDeviceKeepsFirstSightingOrderOverManyRepeats) {
    TInterfaceEntry e;
    vt::TStringList expected;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 5000; ++i) {
            // Each round sees the MACs in another order; only the first round adds.
            const int n = round == 1 ? 4999 - i : i;
            char mac[18];
            std::snprintf(mac, sizeof mac, "02-00-00-00-%02X-%02X", n >> 8, n & 0xFF);
            if (round == 0)
                expected.push_back(mac);
            e.AddDevice(mac);
        }
    EXPECT_EQ(e.Devices, expected);
}

class InterfaceIndexTest : public testing::Test {
protected:
    TInterfaceEntries Items;
    void SetUp() override {
        Items.push_back(Entry(0, -1, "first zero"));
        Items.push_back(Entry(0, 3, "second zero"));
        Items.push_back(Entry(10102, 3, "second port 3"));
        Items.push_back(Entry(10103, 4, "port 4"));
    }
};

TEST_F(InterfaceIndexTest, ByIfIndexReturnsFirstMatch) {
    const TInterfaceIndex index(Items);
    ASSERT_NE(index.ByIfIndex(0), nullptr);
    EXPECT_EQ(index.ByIfIndex(0)->IfDescr, "first zero");
    EXPECT_EQ(index.ByIfIndex(10103)->IfDescr, "port 4");
    EXPECT_EQ(index.ByIfIndex(5), nullptr);
}

TEST_F(InterfaceIndexTest, ByBridgePortReturnsFirstMatch) {
    const TInterfaceIndex index(Items);
    EXPECT_EQ(index.ByBridgePort(3)->IfDescr, "second zero");
    EXPECT_EQ(index.ByBridgePort(-1)->IfDescr, "first zero");
    EXPECT_EQ(index.ByBridgePort(7), nullptr);
}

TEST(InterfaceIndex, EmptyListFindsNothing) {
    const TInterfaceIndex index(TInterfaceEntries{});
    EXPECT_EQ(index.ByIfIndex(0), nullptr);
    EXPECT_EQ(index.ByBridgePort(-1), nullptr);
}

// --- progress and log ------------------------------------------------------------------

TEST(RunProgress, TwentyOneStepsGiveTheRunsPercentages) {
    vt::TMessageQueue queue;
    TRunProgress progress(queue);
    std::vector<intptr_t> percents;
    for (int i = 0; i < 21; ++i) {
        progress.Step();
        auto m = queue.Take(std::chrono::milliseconds(0));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Msg, vt::WM_DISCOVERY_PROGRESS);
        EXPECT_EQ(m->LParam, 0);
        percents.push_back(m->WParam);
    }
    EXPECT_EQ(percents, (std::vector<intptr_t>{5,  10, 14, 19, 24, 29, 33, 38, 43, 48, 52,
                                               57, 62, 67, 71, 76, 81, 86, 90, 95, 100}));
    EXPECT_EQ(progress.Count(), 21);
    progress.Reset();
    EXPECT_EQ(progress.Count(), 0);
}

TEST(RunProgress, InterfacesReadyPostsItsMessageAndTakesNoStep) {
    vt::TMessageQueue queue;
    TRunProgress progress(queue);
    progress.InterfacesReady();
    auto m = queue.Take(std::chrono::milliseconds(0));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Msg, vt::WM_INTERFACES_READY);
    EXPECT_EQ(m->WParam, 0);
    EXPECT_EQ(progress.Count(), 0);
}

TEST(RunLog, WritesHeaderRowsAndEmptyLineOnlyWhenEnabled) {
    const vt::TStringList oids{"1.3.6.1.2.1.2.2.1.8.1", "1.3.6.1.2.1.2.2.1.8.2"};
    const vt::TStringList values{"1", "2"};
    vt::TStringList lines;
    TRunLog off(false, lines);
    off.Walk("ifOperStatus", "1.3.6.1.2.1.2.2.1.8", oids, values);
    off.Error("GetPortVLAN", "boom", "1.3.6.1.2.1.17.7.1.4.3.1.1");
    EXPECT_TRUE(lines.empty());

    TRunLog on(true, lines);
    on.Walk("ifOperStatus", "1.3.6.1.2.1.2.2.1.8", oids, values);
    on.Error("GetPortVLAN", "boom", "1.3.6.1.2.1.17.7.1.4.3.1.1");
    EXPECT_EQ(lines, (vt::TStringList{"Property: ifOperStatus  OID: 1.3.6.1.2.1.2.2.1.8", "Replies: 2",
                                      "1.3.6.1.2.1.2.2.1.8.1 : 1", "1.3.6.1.2.1.2.2.1.8.2 : 2", "",
                                      "Error in function:  GetPortVLAN", "Error message:  boom",
                                      "Last OID:  1.3.6.1.2.1.17.7.1.4.3.1.1"}));
}

TEST(SaveRunLog, WritesEveryLineWithCrLfAsRawBytes) {
    TTempDir dir;
    const vt::TStringList lines{"Property: ifPhysAddress  OID: 1.3.6.1.2.1.2.2.1.6", "Replies: 1",
                                "1.3.6.1.2.1.2.2.1.6.1 : " + Bytes({0x00, 0x0A, 0xFF, 0x0D}), ""};
    SaveRunLog(lines, dir.Path.string());
    EXPECT_EQ(ReadFile(dir.Path / "Portledger.log"),
              "Property: ifPhysAddress  OID: 1.3.6.1.2.1.2.2.1.6\r\nReplies: 1\r\n"
              "1.3.6.1.2.1.2.2.1.6.1 : " +
                  Bytes({0x00, 0x0A, 0xFF, 0x0D}) + "\r\n\r\n");
}

TEST(SaveRunLog, ReplacesAnOlderFile) {
    TTempDir dir;
    const fs::path file = dir.Path / "Portledger.log";
    std::ofstream(file) << "a previous, longer run\r\n";
    SaveRunLog({"line"}, dir.Path.string());
    EXPECT_EQ(ReadFile(file), "line\r\n");
}

TEST(SaveRunLog, NoLinesLeaveTheFileAlone) {
    TTempDir dir;
    const fs::path file = dir.Path / "Portledger.log";
    SaveRunLog({}, dir.Path.string());
    EXPECT_FALSE(fs::exists(file));
    std::ofstream(file, std::ios::binary) << "previous run\r\n";
    SaveRunLog({}, dir.Path.string());
    EXPECT_EQ(ReadFile(file), "previous run\r\n");
}

TEST(SaveRunLog, UnwritableFolderIsIgnored) {
    EXPECT_NO_THROW(SaveRunLog({"line"}, "/nonexistent/folder/for/the/log"));
}

} // namespace
