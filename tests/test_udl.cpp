// Connection strings, UDL files and the provider table: pure parsing, no database, so these run
// on every platform (the Windows build's too, under wine).
#include "platform/Exceptions.h"
#include "platform/database/Backend.h"
#include "platform/database/ConnectionString.h"
#include "platform/database/Database.h"
#include "platform/database/Providers.h"
#include "tests/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vt;
using testsupport::TTempDir;

namespace {

// Gives tests one string to compare: the message of a vt exception, or a fixed text if f returns
// normally. That fixed text matches no expected message, so a call that wrongly succeeds fails the
// comparison. Exceptions of other types aren't caught here and fail the running test.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(no error)";
}

// ---- connection strings -------------------------------------------------------------------

struct ParseCase {
    const char* name;
    const char* text;
    std::vector<std::pair<std::string, std::string>> pairs; // expected, in order; empty = error
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

// An empty pair list is the marker for a malformed text, so a text that parses to no pairs at all
// can't be written as a successful case in this table.
TEST_P(ParseTest, Pairs) {
    const auto& c = GetParam();
    if (c.pairs.empty()) {
        const std::string message = ErrorOf([&] { ParseConnectionString(c.text); });
        EXPECT_EQ(message,
                  "Format of the initialization string is not valid: a value or a quote is malformed.");
        return;
    }
    const auto props = ParseConnectionString(c.text);
    // Compares keys, values and order together. Key spelling counts too: in LastWins the key keeps
    // the spelling of its first appearance, "Data Source", while the value comes from the last
    // one, "c".
    EXPECT_EQ(props.Items(), c.pairs);
}

// Rules worth tracing: in DoubleQuoted the semicolon and the equals sign inside quotes are plain
// text, a doubled quote stands for one, and blanks after the closing quote are dropped, which
// gives a;b"c = d. In EqualsInKey "a==b=c" has a doubled equals sign that belongs to the key and a
// single one that ends it, so the key is a=b and the value c. Repeated keys take the last value,
// except Provider, which keeps its first. Names become part of the test names, so they must be
// unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    ConnectionString, ParseTest,
    ::testing::Values(
        ParseCase{"Plain",
                  "Provider=SQLite;Data Source=inv.db",
                  {{"Provider", "SQLite"}, {"Data Source", "inv.db"}}},
        ParseCase{"Trimmed",
                  "  Provider = SQLite ;\tData Source =  my inv.db  ; ",
                  {{"Provider", "SQLite"}, {"Data Source", "my inv.db"}}},
        ParseCase{"DoubleQuoted",
                  "Password=\"a;b\"\"c = d\" ;User ID=x",
                  {{"Password", "a;b\"c = d"}, {"User ID", "x"}}},
        ParseCase{"SingleQuoted", "Password='it''s \"x\"'", {{"Password", "it's \"x\""}}},
        ParseCase{"QuotedKeepsBlanks", "Data Source=\"  a  \"", {{"Data Source", "  a  "}}},
        ParseCase{"LastWins", "Data Source=a;DATA SOURCE=b;data source=c", {{"Data Source", "c"}}},
        ParseCase{
            "ProviderFirstWins", "Provider=SQLite;PROVIDER=MSDASQL;provider=x", {{"Provider", "SQLite"}}},
        ParseCase{"EmptyPairs", ";;Provider=SQLite;;", {{"Provider", "SQLite"}}},
        ParseCase{"EmptyValue", "Password=;User ID=u", {{"Password", ""}, {"User ID", "u"}}},
        ParseCase{"EqualsInKey", "a==b=c", {{"a=b", "c"}}},
        ParseCase{"UnterminatedQuote", "Password=\"abc", {}},
        ParseCase{"TextAfterQuote", "Password=\"abc\"def", {}}, ParseCase{"NoEquals", "Provider", {}},
        ParseCase{"EmptyKey", "=x", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- UDL text ---------------------------------------------------------------------------

std::string Utf16Le(const std::u16string& text, bool bom) {
    // The byte order mark U+FEFF is FF FE when the low byte comes first.
    std::string bytes = bom ? "\xFF\xFE" : "";
    for (char16_t c : text) {
        // Low byte first, taken by mask and shift so that the result doesn't depend on the byte
        // order of the machine: U+20AC becomes AC 20. A character above U+FFFF is already two
        // units in the source text, so U+1F600 (D83D DE00) is written as 3D D8 00 DE.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

struct UdlCase {
    const char* name;
    // A std::string and not a char pointer, because UTF-16 text is full of zero bytes that would
    // end a C string early.
    std::string bytes;
    const char* connectionString; // nullptr: an error
};

class UdlTest : public ::testing::TestWithParam<UdlCase> {};

// Writes the bytes of the case to a file and reads it back through ReadUdlFile, so that detecting
// the encoding is tested together with finding the string.
TEST_P(UdlTest, ConnectionString) {
    const auto& c = GetParam();
    TTempDir dir;
    testsupport::WriteFile(dir / "x.udl", c.bytes);
    // Only a null pointer means an error; the expected message is the same for an empty file and
    // for one with nothing but the header and comments.
    if (!c.connectionString) {
        EXPECT_EQ(ErrorOf([&] { ReadUdlFile(dir / "x.udl"); }),
                  "The data link file holds no connection string.");
        return;
    }
    EXPECT_EQ(ReadUdlFile(dir / "x.udl"), c.connectionString);
}

// Whatever the encoding of the file, the expected string is UTF-8. In the Ansi case the byte F6
// followed by "k" can't be UTF-8, so the text is read as Windows-1252: F6 becomes C3 B6 and 80,
// the euro sign, becomes E2 82 AC. The header may be missing or in capitals, blanks around the
// string are dropped, and only the first string counts. When adding cases, note that a \x escape
// swallows every hex digit after it, so a letter from a to f can't follow directly in the same
// literal.
INSTANTIATE_TEST_SUITE_P(
    Udl, UdlTest,
    ::testing::Values(
        UdlCase{"Utf16Bom",
                Utf16Le(u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"
                        u"Provider=SQLite;Data Source=K\u00F6k \u20AC.db\r\n",
                        true),
                "Provider=SQLite;Data Source=K\xC3\xB6k \xE2\x82\xAC.db"},
        UdlCase{"Utf16Surrogates", Utf16Le(u"[oledb]\r\nData Source=\U0001F600\r\n", true),
                "Data Source=\xF0\x9F\x98\x80"},
        UdlCase{"Utf16NoBom", Utf16Le(u"[oledb]\r\nProvider=SQLite\r\n", false), "Provider=SQLite"},
        UdlCase{"Utf8Bom", "\xEF\xBB\xBF[oledb]\n;c\nData Source=K\xC3\xB6k\n", "Data Source=K\xC3\xB6k"},
        UdlCase{"Utf8", "[OLEDB]\r\n\r\n  ; indented comment\r\n  Provider=SQLite  \r\n", "Provider=SQLite"},
        UdlCase{"Ansi", "[oledb]\r\nData Source=K\xF6k \x80.db\r\n",
                "Data Source=K\xC3\xB6k \xE2\x82\xAC.db"},
        UdlCase{"NoHeader", "Provider=SQLite", "Provider=SQLite"},
        UdlCase{"FirstStringOnly", "[oledb]\nProvider=A\nProvider=B\n", "Provider=A"},
        UdlCase{"OnlyComments", Utf16Le(u"[oledb]\r\n; nothing\r\n", true), nullptr},
        UdlCase{"Empty", "", nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// The folder exists but x.udl is never written, so opening it fails with the system's "no such
// file" reason, which must follow the quoted path.
TEST(Udl, MissingFileNamesPathAndReason) {
    TTempDir dir;
    const std::string path = dir / "x.udl";
    EXPECT_EQ(ErrorOf([&] { ReadUdlFile(path); }),
              "Cannot open file \"" + path + "\". No such file or directory");
}

// ---- provider table ------------------------------------------------------------------------

// Paths in cases are written with "{base}" (the folder relative paths resolve against) and "{abs}"
// (an absolute folder), each with this platform's separator after it.
#ifdef _WIN32
const std::string BaseDir = "C:\\base";
// Ends in its separator, unlike BaseDir, which goes to ResolveProvider as a bare folder and gets
// Separator added only in Expand.
const std::string AbsDir = "D:\\d\\";
constexpr char Separator = '\\';
#else
const std::string BaseDir = "/base";
// Ends in its separator, as Expand inserts it unchanged.
const std::string AbsDir = "/d/";
constexpr char Separator = '/';
#endif

// Replaces every mark in its own copy of the text: with the POSIX values "DBQ={base}inv.mdb;"
// becomes "DBQ=/base/inv.mdb;". Each search starts again from the beginning, so a replacement
// value must never contain its own mark, or the loop wouldn't end.
std::string Expand(std::string text) {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{base}", BaseDir + Separator},
                                      std::pair<std::string, std::string>{"{abs}", AbsDir}})
        for (auto pos = text.find(mark); pos != std::string::npos; pos = text.find(mark))
            text.replace(pos, mark.size(), value);
    return text;
}

struct ProviderCase {
    const char* name;
    const char* text;
    // Neither this nor target is looked at when errorPart is set; error rows fill them only to
    // complete the initializer.
    TBackendSpec::TKind kind;
    const char* target;    // SQLite path or ODBC connection string
    const char* errorPart; // set: an error containing this
};

class ProviderTest : public ::testing::TestWithParam<ProviderCase> {};

TEST_P(ProviderTest, Resolves) {
    const auto& c = GetParam();
    // Parsing happens outside ErrorOf, so a row whose text is malformed fails here and can't pass
    // as a provider error.
    const auto props = ParseConnectionString(Expand(c.text));
    if (c.errorPart) {
        // Looks for a part of the message only. If nothing is thrown, ErrorOf returns its fixed
        // text, the search finds nothing and the check fails.
        EXPECT_NE(ErrorOf([&] { ResolveProvider(props, BaseDir); }).find(c.errorPart), std::string::npos);
        return;
    }
    const TBackendSpec spec = ResolveProvider(props, BaseDir);
    EXPECT_EQ(spec.Kind, c.kind);
    // Checks just the field that belongs to the kind; the other one isn't compared. The target
    // goes through Expand like the input, so both sides hold the same platform paths.
    EXPECT_EQ(c.kind == TBackendSpec::SQLite ? spec.SqlitePath : spec.OdbcConnectionString, Expand(c.target));
}

constexpr auto SQLite = TBackendSpec::SQLite;
constexpr auto ODBC = TBackendSpec::ODBC;

// A numeric suffix such as ".1" is accepted after a provider name, while "SQLiteX" is an unknown
// provider. For MSDASQL, Data Source, User ID and Password turn into DSN, UID and PWD, and
// Extended Properties is handed over as it stands, without an added semicolon. In
// MsdasqlPassThroughAndBraces the parsed password is a;b} and its semicolon requires braces in
// ODBC syntax; the closing brace inside is doubled, which gives {a;b}}}.
INSTANTIATE_TEST_SUITE_P(
    Providers, ProviderTest,
    ::testing::Values(
        ProviderCase{"SqliteRelative", "Provider=SQLite;Data Source=inv.sqlite", SQLite, "{base}inv.sqlite",
                     nullptr},
        ProviderCase{"SqliteAbsolute", "Provider=SQLite.1;Data Source={abs}inv.sqlite", SQLite,
                     "{abs}inv.sqlite", nullptr},
        ProviderCase{"SqliteNoFile", "Provider=SQLite", SQLite, "", "names no Data Source"},
        ProviderCase{"NoProviderIsMsdasql", "Data Source=Inventory;User ID=u;Password=p", ODBC,
                     "DSN=Inventory;UID=u;PWD=p;", nullptr},
        ProviderCase{"MsdasqlExtended",
                     "Provider=MSDASQL.1;Persist Security Info=False;"
                     "Extended Properties=\"DRIVER=SQLite3;Database=/d/x.db\"",
                     ODBC, "DRIVER=SQLite3;Database=/d/x.db", nullptr},
        ProviderCase{"MsdasqlPassThroughAndBraces", "Provider=MSDASQL;Driver=SQLite3;PWD=\"a;b}\"", ODBC,
                     "Driver=SQLite3;PWD={a;b}}};", nullptr},
        ProviderCase{"Unknown", "Provider=Foo.Bar;Data Source=x", ODBC, "", "Provider cannot be found"},
        ProviderCase{"VersionMustBeNumeric", "Provider=SQLiteX;Data Source=x", ODBC, "",
                     "Provider cannot be found"}),
    [](const auto& p) { return std::string(p.param.name); });

// The providers served by an ODBC driver of the platform's own, named as its installers register it.
#ifdef _WIN32
// "SQL Server" ships with Windows and takes the port in SERVER; Windows authentication works.
const ProviderCase DriverCases[] = {
    {"SqlServer",
     "Provider=SQLOLEDB.1;Data Source=127.0.0.5,1444;Initial Catalog=Meridex;User ID=sa;Password=pw", ODBC,
     "DRIVER=SQL Server;SERVER=127.0.0.5,1444;DATABASE=Meridex;UID=sa;PWD=pw;", nullptr},
    {"SqlServerColonPort", "Provider=SQLOLEDB;Data Source=127.0.0.5:1444;User ID=sa", ODBC,
     "DRIVER=SQL Server;SERVER=127.0.0.5,1444;UID=sa;", nullptr},
    {"NativeClientInstance", "Provider=SQLNCLI11;Data Source=127.0.0.5\\SQLEXPRESS;User ID=sa", ODBC,
     "DRIVER=SQL Server;SERVER=127.0.0.5\\SQLEXPRESS;UID=sa;", nullptr},
    {"IntegratedSecurity",
     "Provider=SQLNCLI11;Integrated Security=SSPI;Data Source=127.0.0.5;User ID=u;Password=p", ODBC,
     "DRIVER=SQL Server;SERVER=127.0.0.5;Trusted_Connection=Yes;", nullptr},
    {"TrustedConnection", "Provider=MSOLEDBSQL19;Trusted_Connection=yes", ODBC,
     "DRIVER=SQL Server;Trusted_Connection=Yes;", nullptr},
    {"PostgreSQL",
     "Provider=PostgreSQL OLE DB Provider;Data Source=127.0.0.1:5433;Location=inv;User ID=u;Password=p", ODBC,
     "DRIVER=PostgreSQL Unicode(x64);SERVER=127.0.0.1;PORT=5433;DATABASE=inv;UID=u;PWD=p;", nullptr},
    {"Jet", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=inv.mdb", ODBC,
     "DRIVER=Microsoft Access Driver (*.mdb, *.accdb);DBQ={base}inv.mdb;", nullptr},
    {"Ace", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source={abs}inv.accdb", ODBC,
     "DRIVER=Microsoft Access Driver (*.mdb, *.accdb);DBQ={abs}inv.accdb;", nullptr},
};
#else
// FreeTDS takes the port in a key of its own and has no Windows authentication.
const ProviderCase DriverCases[] = {
    {"SqlServer",
     "Provider=SQLOLEDB.1;Data Source=127.0.0.5,1444;Initial Catalog=Meridex;User ID=sa;Password=pw", ODBC,
     "DRIVER=FreeTDS;SERVER=127.0.0.5;PORT=1444;DATABASE=Meridex;UID=sa;PWD=pw;", nullptr},
    {"SqlServerColonPort", "Provider=SQLOLEDB;Data Source=127.0.0.5:1444;User ID=sa", ODBC,
     "DRIVER=FreeTDS;SERVER=127.0.0.5;PORT=1444;UID=sa;", nullptr},
    {"NativeClientInstance", "Provider=SQLNCLI11;Data Source=127.0.0.5\\SQLEXPRESS;User ID=sa", ODBC,
     "DRIVER=FreeTDS;SERVER=127.0.0.5\\SQLEXPRESS;UID=sa;", nullptr},
    {"IntegratedSecurity", "Provider=SQLNCLI11;Integrated Security=SSPI;Data Source=127.0.0.5", ODBC, "",
     "not supported on this platform"},
    {"TrustedConnection", "Provider=MSOLEDBSQL19;Trusted_Connection=yes", ODBC, "",
     "not supported on this platform"},
    {"PostgreSQL",
     "Provider=PostgreSQL OLE DB Provider;Data Source=127.0.0.1:5433;Location=inv;User ID=u;Password=p", ODBC,
     "DRIVER=PostgreSQL Unicode;SERVER=127.0.0.1;PORT=5433;DATABASE=inv;UID=u;PWD=p;", nullptr},
    {"Jet", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=inv.mdb", ODBC,
     "DRIVER=MDBTools;DBQ={base}inv.mdb;", nullptr},
    {"Ace", "Provider=Microsoft.ACE.OLEDB.12.0;Data Source={abs}inv.accdb", ODBC,
     "DRIVER=MDBTools;DBQ={abs}inv.accdb;", nullptr},
};
#endif

INSTANTIATE_TEST_SUITE_P(Drivers, ProviderTest, ::testing::ValuesIn(DriverCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct DialectCase {
    const char* dbms;
    TSqlDialect dialect;
};

TEST(Dialect, FromDbmsName) {
    const DialectCase cases[] = {{"SQLite", TSqlDialect::Pipes},
                                 {"PostgreSQL", TSqlDialect::Pipes},
                                 {"Microsoft SQL Server", TSqlDialect::Plus},
                                 {"ACCESS", TSqlDialect::Plus},
                                 {"MDBTools", TSqlDialect::Plus}};
    // The name is added to the failure output because all rows share one test.
    for (const auto& c : cases)
        EXPECT_EQ(DialectOfDbms(c.dbms), c.dialect) << c.dbms;
    // Compares the characters and not the pointers. Together with the table this fixes the whole
    // path from name to operator: "ACCESS" gives Plus and so "+", "PostgreSQL" gives Pipes and so
    // "||".
    EXPECT_STREQ(ConcatOperator(TSqlDialect::Plus), "+");
    EXPECT_STREQ(ConcatOperator(TSqlDialect::Pipes), "||");
}

} // namespace
