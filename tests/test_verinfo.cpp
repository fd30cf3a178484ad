#include "platform/ProcessInfo.h"
#include "platform/VersionInfo.h"
#include "platform/VersionInfoWriter.h"
#include "platform/vtVerInfo.h"

#include "tests/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

const std::string kPeDir = PL_VERINFO_PE_DIR;
const std::string kDataDir = PL_VERINFO_DATA_DIR;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

std::string Pe(const std::string& name) {
    return kPeDir + "/" + name + ".dll";
}

#define REQUIRE_FILE(path)                                                                                   \
    if (!std::filesystem::exists(path))                                                                      \
    GTEST_SKIP() << "fixture " << (path) << " was not built (mingw-w64 windres missing)"

// The project version as the version resource spells it: four numbers.
std::string FourPartVersion() {
    std::string v = PL_TEST_VERSION;
    for (auto dots = std::count(v.begin(), v.end(), '.'); dots < 3; ++dots)
        v += ".0";
    return v;
}

// String value at path in a buffer, or nullopt when VerQueryValue does not find it.
std::optional<std::string> Query(std::string& buffer, const std::string& path, uint32_t* lenOut = nullptr) {
    void* value = nullptr;
    uint32_t len = 0;
    if (!vt::VerQueryValue(buffer.data(), path, &value, &len))
        return std::nullopt;
    if (lenOut)
        *lenOut = len;
    return std::string(static_cast<const char*>(value));
}

struct TTexts {
    std::string Copyright, Description, Language, Version, Company, Product, LanguageId;
};

constexpr const char* kOld = "old";
const TTexts kAllOld{kOld, kOld, kOld, kOld, kOld, kOld, kOld};
// No resource: the texts are emptied, LanguageId is left alone.
const TTexts kEmptied{"", "", "", "", "", "", kOld};

struct TFileCase {
    const char* Name;
    std::string Path;
    bool Pe;
    TTexts Expected;
};

void PrintTo(const TFileCase& c, std::ostream* os) {
    *os << c.Name;
}

class VerInfoFile : public ::testing::TestWithParam<TFileCase> {};

TEST_P(VerInfoFile, FilenameFillsTheTexts) {
    const auto& c = GetParam();
    if (c.Pe)
        REQUIRE_FILE(c.Path);
    TvtVerInfo vi;
    vi.SetCopyright(kOld), vi.SetDescription(kOld), vi.SetLanguage(kOld), vi.SetVersion(kOld);
    vi.SetCompany(kOld), vi.SetProduct(kOld), vi.SetLanguageId(kOld);

    vi.SetFilename(c.Path);

    EXPECT_EQ(vi.Filename(), c.Path);
    EXPECT_EQ(vi.Copyright(), c.Expected.Copyright);
    EXPECT_EQ(vi.Description(), c.Expected.Description);
    EXPECT_EQ(vi.Language(), c.Expected.Language);
    EXPECT_EQ(vi.Version(), c.Expected.Version);
    EXPECT_EQ(vi.Company(), c.Expected.Company);
    EXPECT_EQ(vi.Product(), c.Expected.Product);
    EXPECT_EQ(vi.LanguageId(), c.Expected.LanguageId);
}

INSTANTIATE_TEST_SUITE_P(
    Files, VerInfoFile,
    ::testing::Values(
        // Version is the FileVersion text (the fixed version is 9.8.7.6); texts come as Windows-1252.
        TFileCase{"Swedish",
                  Pe("swedish"),
                  true,
                  {"\xA9 2026 Veltrana", "K\xF6r script \x96 test", "Swedish", "1.0.0.1", "Veltrana",
                   "Batchrun", "041D04E4"}},
        TFileCase{"English",
                  Pe("english"),
                  true,
                  {"Copyright 2024", "Sample library", "English (United States)", "2.5.0.17 (release)",
                   "Example Tools", "Sample Suite", "040904E4"}},
        // Several translations: no id, so no strings, but the first one's language.
        TFileCase{"TwoTranslations", Pe("two_translations"), true, {"", "", "Swedish", "", "", "", ""}},
        TFileCase{
            "MissingProductName",
            Pe("no_product"),
            true,
            {"(c) 2026 Veltrana", "Utan produktnamn", "Swedish", "1.2.0.0", "Veltrana", "", "041D04E4"}},
        TFileCase{"NoTranslationTable", Pe("no_translation"), true, kAllOld},
        TFileCase{"PeWithoutVersionResource", Pe("no_version"), true, kEmptied},
        TFileCase{"PlainTextFile", kDataDir + "/plain.txt", false, kEmptied},
        TFileCase{"MissingFile", kDataDir + "/does-not-exist.exe", false, kEmptied},
        TFileCase{"EmptyName", "", false, kEmptied}, TFileCase{"Directory", kDataDir, false, kEmptied}),
    [](const auto& tp) { return std::string(tp.param.Name); });

TEST(VerInfo, OwnExecutableCarriesTheProjectVersion) {
    TvtVerInfo vi;
    vi.SetFilename(vt::ExecutablePath());
    EXPECT_EQ(vi.Version(), FourPartVersion());
    EXPECT_EQ(vi.Company(), PL_TEST_COMPANY);
    EXPECT_EQ(vi.Copyright(), PL_TEST_COPYRIGHT);
    EXPECT_EQ(vi.Description(), "Version information tests");
    EXPECT_EQ(vi.Product(), "Portledger tests");
    EXPECT_EQ(vi.Language(), "Swedish");
    EXPECT_EQ(vi.LanguageId(), "041D04E4");
}

// portledger-cli's resource: on Windows the one windres compiled into the .exe, elsewhere the
// generated section.
TEST(VerInfo, CliProgramCarriesTheProjectVersion) {
    ASSERT_TRUE(std::filesystem::exists(PL_TEST_CLI_PROGRAM)) << PL_TEST_CLI_PROGRAM;
    TvtVerInfo vi;
    vi.SetFilename(PL_TEST_CLI_PROGRAM);
    EXPECT_EQ(vi.Version(), FourPartVersion());
    EXPECT_EQ(vi.Company(), PL_TEST_COMPANY);
    EXPECT_EQ(vi.Description(), "Portledger command line");
    EXPECT_EQ(vi.Product(), "Portledger");
    EXPECT_EQ(vi.LanguageId(), "041D04E4");
}

// The generated ELF section holds exactly what the Windows resource compiler makes of the
// .rc form of the same version resource.
TEST(VerInfo, OwnSectionMatchesTheResourceCompiler) {
    REQUIRE_FILE(Pe("self"));
    const std::string fromPe = vt::FindVersionResource(ReadFile(Pe("self")));
    const std::string fromElf = vt::FindVersionResource(ReadFile(vt::ExecutablePath()));
    ASSERT_FALSE(fromPe.empty());
    EXPECT_EQ(fromElf, fromPe);
}

TEST(VerInfo, WriterMatchesTheResourceCompiler) {
    REQUIRE_FILE(Pe("swedish"));
    vt::TVersionResource res;
    const uint16_t v[4] = {9, 8, 7, 6};
    std::copy(v, v + 4, res.FileVersion);
    std::copy(v, v + 4, res.ProductVersion);
    res.FileType = 2;
    res.Tables.push_back({"041D04E4",
                          {{"CompanyName", "Veltrana"},
                           {"FileDescription", "Kör script – test"},
                           {"FileVersion", "1.0.0.1"},
                           {"LegalCopyright", "© 2026 Veltrana"},
                           {"ProductName", "Batchrun"}}});
    res.Translations = {0x04E4041D};
    EXPECT_EQ(vt::BuildVersionResource(res), vt::FindVersionResource(ReadFile(Pe("swedish"))));
}

struct TOverwriteCase {
    const char* Name;
    std::string Path;
    std::string Version; // after writing Filename
};

class VerInfoOverwrite : public ::testing::TestWithParam<TOverwriteCase> {};

TEST_P(VerInfoOverwrite, WritingVersionThenFilename) {
    const auto& c = GetParam();
    if (c.Path.rfind(kPeDir, 0) == 0)
        REQUIRE_FILE(c.Path);
    TvtVerInfo vi;
    vi.SetVersion("7.7.7.7");
    EXPECT_EQ(vi.Version(), "7.7.7.7");
    EXPECT_EQ(vi.Company(), "");
    EXPECT_EQ(vi.Filename(), "");
    vi.SetFilename(c.Path);
    EXPECT_EQ(vi.Version(), c.Version);
}

INSTANTIATE_TEST_SUITE_P(Files, VerInfoOverwrite,
                         ::testing::Values(TOverwriteCase{"OwnExecutable", vt::ExecutablePath(),
                                                          FourPartVersion()},
                                           TOverwriteCase{"SwedishPe", Pe("swedish"), "1.0.0.1"},
                                           TOverwriteCase{"PlainText", kDataDir + "/plain.txt", ""}),
                         [](const auto& tp) { return std::string(tp.param.Name); });

// ---- the service --------------------------------------------------------------------------

struct TQueryCase {
    const char* Path;
    const char* Text; // nullptr: not found
    uint32_t Length;
};

TEST(VerQueryValue, PathsOverARealResource) {
    REQUIRE_FILE(Pe("swedish"));
    uint32_t handle = 99;
    const uint32_t size = vt::GetFileVersionInfoSize(Pe("swedish"), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::string buffer(size, '\xCC');
    ASSERT_TRUE(vt::GetFileVersionInfo(Pe("swedish"), handle, size, buffer.data()));

    const TQueryCase cases[] = {
        {"\\StringFileInfo\\041D04E4\\CompanyName", "Veltrana", 9},
        {"\\stringfileinfo\\041d04e4\\COMPANYNAME", "Veltrana", 9},
        {"StringFileInfo\\041D04E4\\FileVersion", "1.0.0.1", 8},
        {"\\StringFileInfo\\041D04E4\\\\LegalCopyright", "\xA9 2026 Veltrana", 16},
        {"\\StringFileInfo\\\\FileVersion", nullptr, 0},
        {"\\StringFileInfo\\040904E4\\FileVersion", nullptr, 0},
        {"\\StringFileInfo\\041D04E4\\InternalName", nullptr, 0},
        {"\\StringFileInfo\\041D04E4\\FileVersion\\More", nullptr, 0},
        {"\\VarFileInfo\\Nothing", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        uint32_t len = 0;
        const auto text = Query(buffer, c.Path, &len);
        ASSERT_EQ(text.has_value(), c.Text != nullptr);
        if (c.Text) {
            EXPECT_EQ(*text, c.Text);
            EXPECT_EQ(len, c.Length);
        }
    }

    void* value = nullptr;
    uint32_t len = 0;
    ASSERT_TRUE(vt::VerQueryValue(buffer.data(), "\\", &value, &len));
    ASSERT_EQ(len, 52u);
    uint32_t fixed[13];
    std::memcpy(fixed, value, sizeof fixed);
    EXPECT_EQ(fixed[0], 0xFEEF04BDu);
    EXPECT_EQ(fixed[2], 0x00090008u); // 9.8
    EXPECT_EQ(fixed[3], 0x00070006u); // 7.6
    ASSERT_TRUE(vt::VerQueryValue(buffer.data(), "\\VarFileInfo\\Translation", &value, &len));
    ASSERT_EQ(len, 4u);
    EXPECT_EQ(std::string(static_cast<const char*>(value), 4), std::string("\x1D\x04\xE4\x04", 4));

    // Earlier answers stay valid after later queries.
    void* company = nullptr;
    ASSERT_TRUE(vt::VerQueryValue(buffer.data(), "\\StringFileInfo\\041D04E4\\CompanyName", &company, &len));
    ASSERT_TRUE(Query(buffer, "\\StringFileInfo\\041D04E4\\ProductName").has_value());
    EXPECT_STREQ(static_cast<const char*>(company), "Veltrana");
}

TEST(VerQueryValue, SmallBufferKeepsWhatFits) {
    REQUIRE_FILE(Pe("swedish"));
    const uint32_t size = vt::GetFileVersionInfoSize(Pe("swedish"));
    std::string tiny(27, '\0');
    EXPECT_FALSE(vt::GetFileVersionInfo(Pe("swedish"), 0, 27, tiny.data()));
    // Half the buffer holds only the start of the resource: the later strings are gone.
    std::string half(size / 2, '\0');
    ASSERT_TRUE(vt::GetFileVersionInfo(Pe("swedish"), 0, size / 2, half.data()));
    EXPECT_FALSE(Query(half, "\\VarFileInfo\\Translation").has_value());
    EXPECT_EQ(Query(half, "\\StringFileInfo\\041D04E4\\CompanyName").value_or("?"), "Veltrana");
}

struct TLanguageCase {
    uint32_t Lang;
    const char* Name;
};

class VerLanguageNameTest : public ::testing::TestWithParam<TLanguageCase> {};

TEST_P(VerLanguageNameTest, EnglishNames) {
    const auto& c = GetParam();
    char name[255];
    std::memset(name, 'x', sizeof name);
    const uint32_t n = vt::VerLanguageName(c.Lang, name, sizeof name);
    EXPECT_EQ(std::string(name), c.Name);
    EXPECT_EQ(n, std::strlen(c.Name));
    EXPECT_EQ(vt::VerLanguageName(c.Lang, nullptr, 0), n);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, VerLanguageNameTest,
    ::testing::Values(
        TLanguageCase{0x041D, "Swedish"}, TLanguageCase{0x04E4041D, "Swedish"},
        TLanguageCase{0x0409, "English (United States)"}, TLanguageCase{0x0809, "English (United Kingdom)"},
        TLanguageCase{0x0407, "German (Germany)"}, TLanguageCase{0x040C, "French (France)"},
        TLanguageCase{0x0414, "Norwegian (Bokm\xE5l)"}, TLanguageCase{0x0406, "Danish"},
        TLanguageCase{0x040B, "Finnish"}, TLanguageCase{0x040A, "Spanish (Traditional Sort)"},
        TLanguageCase{0x0C0A, "Spanish (International Sort)"}, TLanguageCase{0x0410, "Italian (Italy)"},
        TLanguageCase{0x0413, "Dutch (Netherlands)"}, TLanguageCase{0x0415, "Polish"},
        TLanguageCase{0x0411, "Japanese"}, TLanguageCase{0x0804, "Chinese (PRC)"},
        TLanguageCase{0x0404, "Chinese (Taiwan)"}, TLanguageCase{0x001D, "Swedish"},
        TLanguageCase{0x0009, "English"}, TLanguageCase{0x0000, "Language Neutral"},
        TLanguageCase{0x0400, "Process Default Language"}, TLanguageCase{0x0800, "System Default Language"},
        TLanguageCase{0x0FFF, "Language Neutral"}, TLanguageCase{0x1C09, "English (South Africa)"}),
    [](const auto& i) { return TestName(std::string(i.param.Name) + " " + std::to_string(i.param.Lang)); });

TEST(VerLanguageName, TruncatesToTheBuffer) {
    char name[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(vt::VerLanguageName(0x041D, name, sizeof name), 4u);
    EXPECT_STREQ(name, "Swed");
    EXPECT_EQ(vt::VerLanguageName(0x041D, name, 0), 0u);
    EXPECT_EQ(name[0], 'S');
}

// ---- hostile images -----------------------------------------------------------------------

// A minimal ELF image with a section table, a name table and a ".vt_version" section.
std::string MakeElf(bool is64, bool bigEndian, const std::string& payload) {
    std::string out;
    auto put = [&](uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            out += static_cast<char>(v >> (8 * (bigEndian ? n - 1 - i : i)));
    };
    const std::string names = std::string("\0.shstrtab\0", 11) + vt::VersionSectionName + '\0';
    const int word = is64 ? 8 : 4;
    const uint64_t ehsize = is64 ? 64 : 52, shentsize = is64 ? 64 : 40;
    const uint64_t namesOff = ehsize, payloadOff = namesOff + names.size();
    const uint64_t shoff = (payloadOff + payload.size() + 7) & ~uint64_t{7};
    out += "\x7F"
           "ELF";
    out += static_cast<char>(is64 ? 2 : 1);
    out += static_cast<char>(bigEndian ? 2 : 1);
    out += '\x01';
    out.append(9, '\0');
    put(2, 2), put(62, 2), put(1, 4);
    put(0, word), put(0, word), put(shoff, word); // entry, phoff, shoff
    put(0, 4), put(ehsize, 2), put(0, 2), put(0, 2), put(shentsize, 2), put(3, 2), put(1, 2);
    out += names + payload;
    out.resize(shoff, '\0');
    auto section = [&](uint32_t name, uint32_t type, uint64_t off, uint64_t size) {
        put(name, 4), put(type, 4), put(0, word), put(0, word), put(off, word), put(size, word);
        put(0, 4), put(0, 4), put(1, word), put(0, word);
    };
    section(0, 0, 0, 0);
    section(1, 3, namesOff, names.size());
    section(11, 1, payloadOff, payload.size());
    return out;
}

std::string SampleBlob() {
    vt::TVersionResource res;
    res.FileVersion[0] = 1;
    res.Tables.push_back({"041D04E4", {{"CompanyName", "Veltrana"}, {"FileVersion", "1.0.0.0"}}});
    res.Translations = {0x04E4041D};
    return vt::BuildVersionResource(res);
}

struct TElfCase {
    bool Is64, BigEndian;
};

class ElfLayouts : public ::testing::TestWithParam<TElfCase> {};

TEST_P(ElfLayouts, FindsTheSection) {
    const std::string blob = SampleBlob();
    // Padding after the blob, as a sanitizer's red zone or section alignment adds, is dropped.
    const std::string image = MakeElf(GetParam().Is64, GetParam().BigEndian, blob + std::string(12, '\0'));
    EXPECT_EQ(vt::FindVersionResource(image), blob);
    std::string buffer = vt::VersionInfoBuffer(vt::FindVersionResource(image));
    EXPECT_EQ(Query(buffer, "\\StringFileInfo\\041D04E4\\CompanyName").value_or("?"), "Veltrana");
}

INSTANTIATE_TEST_SUITE_P(Elf, ElfLayouts,
                         ::testing::Values(TElfCase{true, false}, TElfCase{false, false},
                                           TElfCase{true, true}, TElfCase{false, true}),
                         [](const auto& i) {
                             return std::string(i.param.Is64 ? "Elf64" : "Elf32") +
                                    (i.param.BigEndian ? "BigEndian" : "LittleEndian");
                         });

// Reads everything a caller could ask for; only the absence of crashes (and of sanitizer
// reports) is checked here.
void QueryAll(const std::string& image) {
    const std::string blob = vt::FindVersionResource(image);
    std::string buffer = vt::VersionInfoBuffer(blob.empty() ? image : blob);
    if (buffer.empty())
        return;
    for (const char* path :
         {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\041D04E4\\CompanyName",
          "\\StringFileInfo\\041D04E4\\FileVersion", "\\StringFileInfo\\041D04E4\\ProductName"}) {
        void* value = nullptr;
        uint32_t len = 0;
        if (vt::VerQueryValue(buffer.data(), path, &value, &len) && len > 0) {
            volatile char sink = static_cast<const char*>(value)[len - 1];
            (void)sink;
        }
    }
}

// Flips every byte of a valid image in turn (from position from on, and below headerEnd), and
// cuts it at each of those lengths.
void Mutate(const std::string& image, std::size_t headerEnd = 0, std::size_t from = 0) {
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (i >= headerEnd && i < from)
            continue;
        for (unsigned char x : {0xFFu, 0x80u, 0x01u}) {
            std::string bad = image;
            bad[i] = static_cast<char>(bad[i] ^ x);
            QueryAll(bad);
        }
        QueryAll(image.substr(0, i));
    }
}

TEST(Hostile, MutatedBlobs) {
    const std::string blob = SampleBlob();
    Mutate(blob);
    // All lengths at their extremes.
    for (std::size_t at = 0; at + 1 < blob.size(); at += 2) {
        for (uint16_t v : {0, 1, 5, 6, 0x7FFF, 0xFFFF}) {
            std::string bad = blob;
            bad[at] = static_cast<char>(v & 0xFF), bad[at + 1] = static_cast<char>(v >> 8);
            QueryAll(bad);
        }
    }
    EXPECT_EQ(vt::VersionInfoBuffer(std::string(5, '\0')), "");
}

TEST(Hostile, MutatedElfImages) {
    Mutate(MakeElf(true, false, SampleBlob()));
    Mutate(MakeElf(false, true, SampleBlob()));
    EXPECT_EQ(vt::FindVersionResource(MakeElf(true, false, "not a version resource")), "");
}

TEST(Hostile, MutatedPeImage) {
    REQUIRE_FILE(Pe("swedish"));
    const std::string image = ReadFile(Pe("swedish"));
    const std::string blob = vt::FindVersionResource(image);
    ASSERT_FALSE(blob.empty());
    // The headers with the section table, and the resource section: its directory precedes the blob.
    const std::size_t at = image.find(blob);
    ASSERT_NE(at, std::string::npos);
    Mutate(image, 0x400, at > 0x100 ? at - 0x100 : 0);
}

} // namespace
