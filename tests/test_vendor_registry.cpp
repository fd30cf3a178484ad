// Vendor names of MACs from the IEEE registries: fixture csv files shaped like Debian's ieee-data,
// and the installed package itself.
#include "discovery/VendorRegistry.h"
#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string kFull = std::string(PL_VENDOR_DATA) + "/full";
const std::string kPartial = std::string(PL_VENDOR_DATA) + "/partial";

const TVendorRegistry& Full() {
    static const TVendorRegistry registry(kFull);
    return registry;
}

struct TVendorCase {
    std::string Name;
    std::string Mac;
    std::string Vendor;
};
class VendorLookupTest : public testing::TestWithParam<TVendorCase> {};
TEST_P(VendorLookupTest, NamesTheMaker) {
    EXPECT_EQ(Full().Vendor(GetParam().Mac), GetParam().Vendor);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, VendorLookupTest,
    testing::Values(
        TVendorCase{"MA-L prefix, name with comma", "00-00-0C-12-34-56", "Cisco Systems, Inc"},
        TVendorCase{"MA-L with colons and lower case", "00:00:0c:ab:cd:ef", "Cisco Systems, Inc"},
        TVendorCase{"MA-L with dotted groups", "0000.0c12.3456", "Cisco Systems, Inc"},
        TVendorCase{"address with quotes and commas", "A0-47-D7-00-00-01", "Best IT World (India) Pvt Ltd"},
        TVendorCase{"quoted name with quotes, address over two lines", "00-11-22-00-00-01",
                    "Multi \"Line\" Co., Ltd."},
        TVendorCase{"record after a two-line address", "00-11-23-00-00-01", "After The Break AS"},
        TVendorCase{"MA-S inside a MA-L block", "70-B3-D5-F2-F0-01", "TELEPLATFORMS"},
        TVendorCase{"MA-L block beside the MA-S", "70-B3-D5-F3-00-01", "IEEE Registration Authority"},
        TVendorCase{"MA-M inside a MA-L block", "1C-87-79-A0-00-01", "Beijing Sample Technology Co., Ltd."},
        TVendorCase{"MA-L block beside the MA-M", "1C-87-79-B0-00-01", "IEEE Registration Authority"},
        TVendorCase{"IAB inside a MA-L block", "00-50-C2-7D-50-01", "DEUTA-WERKE GmbH"},
        TVendorCase{"locally administered", "02-00-00-00-00-01", "(locally administered)"},
        // The same prefix as Cisco's but for the local bit: no registry applies.
        TVendorCase{"locally administered over a registered prefix", "02-00-0C-12-34-56",
                    "(locally administered)"},
        TVendorCase{"locally administered multicast", "03-00-00-00-00-01", "(locally administered)"},
        TVendorCase{"unknown prefix", "00-00-0D-12-34-56", ""},
        TVendorCase{"not a MAC: too short", "00-00-0C-12-34", ""},
        TVendorCase{"not a MAC: no hex", "00-00-0C-12-34-ZZ", ""}, TVendorCase{"empty", "", ""}),
    [](const auto& i) { return TestName(i.param.Name); });

TEST(VendorRegistry, SkipsMalformedAssignmentsAndReadsEveryFile) {
    // Seven MA-L prefixes (one bad row skipped), one MA-M, one MA-S and one IAB.
    EXPECT_EQ(Full().Size(), 10u);
    EXPECT_EQ(Full().LoadNote(), "");
}

TEST(VendorRegistry, MissingFilesLeaveTheirPrefixesOutAndGiveOneNote) {
    const TVendorRegistry partial(kPartial);
    EXPECT_EQ(partial.Vendor("00-00-0C-12-34-56"), "Cisco Systems, Inc");
    // Without oui36.csv the MA-S prefix falls back to its MA-L block.
    EXPECT_EQ(partial.Vendor("70-B3-D5-F2-F0-01"), "IEEE Registration Authority");
    EXPECT_EQ(partial.LoadNote(), "Vendor registry not read: " + kPartial + "/mam.csv, " + kPartial +
                                      "/oui36.csv, " + kPartial + "/iab.csv");
}

TEST(VendorRegistry, MissingFolderLeavesEveryLookupEmpty) {
    const TVendorRegistry none(kPartial + "/no-such-folder");
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.Vendor("00-00-0C-12-34-56"), "");
    EXPECT_EQ(none.Vendor("02-00-00-00-00-01"), "(locally administered)");
    EXPECT_NE(none.LoadNote(), "");
}

// The note a query logs without reading the files is the one reading them gives.
TEST(VendorRegistry, NoteWithoutReadingIsTheNoteOfReading) {
    for (const std::string& folder :
         {kPartial, kPartial + "/no-such-folder", std::string(PL_VENDOR_DATA) + "/full"})
        EXPECT_EQ(TVendorRegistry::LoadNoteOf(folder), TVendorRegistry(folder).LoadNote()) << folder;
}

TEST(VendorRegistry, InstalledPackageNamesWellKnownMakers) {
    if (!std::filesystem::exists(std::string(TVendorRegistry::InstalledFolder()) + "/oui.csv"))
        GTEST_SKIP() << "ieee-data is not installed";
    const TVendorRegistry& installed = TVendorRegistry::Installed();
    EXPECT_EQ(installed.LoadNote(), "");
    EXPECT_GT(installed.Size(), 30000u);
    EXPECT_EQ(MacVendor("00-00-0C-00-00-01"), "Cisco Systems, Inc");
    // Raspberry Pi Trading's MA-L and a MA-S block inside the IEEE's 70-B3-D5.
    EXPECT_EQ(MacVendor("B8-27-EB-00-00-01"), "Raspberry Pi Foundation");
    EXPECT_EQ(MacVendor("70-B3-D5-F2-F0-01"), "TELEPLATFORMS");
}

} // namespace
