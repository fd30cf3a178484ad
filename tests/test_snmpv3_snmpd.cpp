// SNMP v3 against net-snmp's snmpd, an agent nobody here wrote: every authentication and
// privacy protocol pair, the three security levels, and the reports it sends for an unknown
// user, a wrong authentication passphrase and an unsupported level. The test starts its own
// snmpd on 127.0.0.62 with a throwaway configuration and persistent folder; the passphrases
// are random, live only in that configuration file and never appear in the test's output.
#include "snmp/SnmpSession.h"
#include "snmp/vtSNMPLib.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

extern char** environ;

namespace {

constexpr const char* AgentAddress = "127.0.0.62";
const char* const SnmpdPath = "/usr/sbin/snmpd";

// Draws 16 characters from letters and digits only, so the result can stand between quotes in
// snmpd.conf without escaping. The generator is static and seeded once, so the two calls in the
// TSnmpd constructor continue one sequence instead of each starting anew.
std::string RandomPassphrase() {
    static std::mt19937_64 random{std::random_device{}()};
    const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string s;
    // sizeof counts the terminating NUL of the array; the minus one keeps it from being drawn as a
    // character.
    for (int i = 0; i < 16; ++i)
        s += letters[random() % (sizeof letters - 1)];
    return s;
}

int FreeUdpPort() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, AgentAddress, &a.sin_addr);
    // sin_port is still zero here, which asks the kernel to pick an unused port; getsockname then
    // reads back which one it chose. The socket is closed before returning so that snmpd can bind
    // the port itself.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    close(s);
    return ntohs(a.sin_port);
}

// Ties this library's enum values to the words net-snmp expects in a createUser line, so one entry
// drives both the agent's configuration and the client's credentials.
struct ProtocolPair {
    TSnmpAuthProtocol Auth;
    const char* NetSnmpAuth;
    TSnmpPrivProtocol Priv; // None: an authNoPriv user
    const char* NetSnmpPriv;
};

// Derives the name from Auth and Priv alone, so the configuration, the credentials and the gtest
// parameter names agree without a lookup table. Every other character than a letter or digit
// becomes an underscore, the leading "u-" turning into "u_", because gtest accepts only letters,
// digits and underscores in parameter names.
std::string UserName(const ProtocolPair& p) {
    std::string name = "u-" + AuthProtocolName(p.Auth) + "-" + PrivProtocolName(p.Priv);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

const std::vector<ProtocolPair>& Pairs() {
    static const std::vector<ProtocolPair> pairs = [] {
        const std::pair<TSnmpAuthProtocol, const char*> auths[] = {
            {TSnmpAuthProtocol::MD5, "MD5"},        {TSnmpAuthProtocol::SHA1, "SHA"},
            {TSnmpAuthProtocol::SHA224, "SHA-224"}, {TSnmpAuthProtocol::SHA256, "SHA-256"},
            {TSnmpAuthProtocol::SHA384, "SHA-384"}, {TSnmpAuthProtocol::SHA512, "SHA-512"}};
        // net-snmp's "-C" AES are the Reeder extension, its plain AES-192/256 the Blumenthal one.
        const std::pair<TSnmpPrivProtocol, const char*> privs[] = {
            {TSnmpPrivProtocol::None, ""},
            {TSnmpPrivProtocol::DES, "DES"},
            {TSnmpPrivProtocol::AES128, "AES"},
            {TSnmpPrivProtocol::AES192, "AES-192-C"},
            {TSnmpPrivProtocol::AES256, "AES-256-C"},
            {TSnmpPrivProtocol::AES192Blumenthal, "AES-192"},
            {TSnmpPrivProtocol::AES256Blumenthal, "AES-256"}};
        // Six authentication protocols times seven privacy choices give 42 pairs. Authentication
        // is the outer loop, so the first seven entries are MD5 with each privacy choice, starting
        // with None.
        std::vector<ProtocolPair> all;
        for (const auto& [auth, authName] : auths)
            for (const auto& [priv, privName] : privs)
                all.push_back({auth, authName, priv, privName});
        return all;
    }();
    return pairs;
}

// One snmpd for the whole program.
class TSnmpd {
public:
    static TSnmpd& Instance() {
        static TSnmpd snmpd;
        return snmpd;
    }
    // Separates a missing snmpd, which skips the tests, from one that is present but failed to
    // start or answer, which fails them. In the second case this is true and Problem() is not
    // empty.
    bool Installed() const { return FInstalled; }
    const std::string& Problem() const { return FProblem; }
    int Port() const { return FPort; }
    const std::string& AuthPassphrase() const { return FAuth; }
    const std::string& PrivPassphrase() const { return FPriv; }
    // Can be called repeatedly: main calls it and the destructor calls it again. The test for a
    // positive process id matters, since kill with -1 would signal every process this user may
    // signal. Waiting for the child before deleting the folder ensures that snmpd no longer writes
    // there.
    void Stop() {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
            FPid = -1;
        }
        std::error_code ignored;
        // FDir is empty if the constructor returned early. The error_code overload reports a
        // failed removal without a filesystem exception, which must not escape from the
        // destructor.
        if (!FDir.empty())
            std::filesystem::remove_all(FDir, ignored);
    }

private:
    // Reports failure through FInstalled and FProblem instead of throwing, so the fixture can
    // decide between skipping and failing. An empty FProblem at the end means that the agent has
    // answered.
    TSnmpd() {
        if (access(SnmpdPath, X_OK) != 0) {
            FProblem = "net-snmp's snmpd is not installed (Debian package snmpd; run scripts/install-deps).";
            return;
        }
        FInstalled = true;
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/pl-snmpd.XXXXXX";
        FDir = mkdtemp(pattern);
        FAuth = RandomPassphrase();
        FPriv = RandomPassphrase();
        FPort = FreeUdpPort();
        const std::string conf = FDir + "/snmpd.conf";
        {
            // The enclosing block closes the stream, and so flushes it, before snmpd is started
            // and reads the file.
            std::ofstream out(conf);
            out << "agentAddress udp:" << AgentAddress << ":" << FPort << "\n";
            out << "createUser noauth\nrouser noauth noauth\n";
            // For SHA256 with AES128 this writes createUser with the user name, SHA-256, the
            // quoted authentication passphrase, AES and the quoted privacy passphrase, then a
            // rouser line ending in priv. A pair without privacy stops after the first passphrase
            // and gets auth as its minimum level.
            for (const auto& p : Pairs()) {
                out << "createUser " << UserName(p) << " " << p.NetSnmpAuth << " \"" << FAuth << "\"";
                if (p.Priv != TSnmpPrivProtocol::None)
                    out << " " << p.NetSnmpPriv << " \"" << FPriv << "\"";
                out << "\nrouser " << UserName(p)
                    << (p.Priv == TSnmpPrivProtocol::None ? " auth\n" : " priv\n");
            }
        }
        std::filesystem::permissions(conf, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
        std::filesystem::create_directory(FDir + "/persist");
        const std::string log = FDir + "/snmpd.log", pid = FDir + "/snmpd.pid";
        // With -f snmpd stays in the foreground, so FPid remains the process that Stop must signal
        // and wait for. -C together with -c makes it read this configuration file and not the
        // system's default ones.
        std::vector<std::string> args = {SnmpdPath, "-f", "-C", "-c", conf, "-Lf",      log,
                                         "-p",      pid,  "-m", "",   "-M", "/dev/null"};
        // Holds pointers into the strings of args, so args must not be changed or destroyed before
        // posix_spawn returns. The same holds for envp and env.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + FDir + "/persist",
                                        "PATH=/usr/sbin:/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn returns an error number and may leave the process id unspecified on failure,
        // hence the reset to -1 that keeps Stop from signalling a stray process.
        if (posix_spawn(&FPid, SnmpdPath, nullptr, nullptr, argv.data(), envp.data()) != 0) {
            FPid = -1;
            FProblem = "snmpd could not be started.";
            return;
        }
        // Ready once it answers the unauthenticated user.
        TvtSNMP transport;
        transport.SetPort(FPort);
        transport.SetTimeout(100);
        transport.SetRetries(0);
        TSnmpSession client(transport);
        TSnmpCredentials noauth;
        noauth.Version = TSnmpVersion::V3;
        noauth.User = "noauth";
        // Any exception counts as not ready yet. After 100 failed tries, with pauses adding up to
        // 5 seconds, FProblem is set; the process is still recorded in FPid, so Stop ends it.
        for (int i = 0; i < 100; ++i) {
            try {
                vt::TStringList oids, values;
                client.Walk("1.3.6.1.2.1.1.1", AgentAddress, noauth, oids, values);
                return;
            } catch (const vt::Exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        FProblem = "snmpd did not answer on " + std::string(AgentAddress) + ":" + std::to_string(FPort) + ".";
    }
    ~TSnmpd() { Stop(); }

    bool FInstalled = false;
    pid_t FPid = -1;
    int FPort = 0;
    std::string FDir, FAuth, FPriv, FProblem;
};

// Not derived from testing::Test, so it can be combined with TestWithParam for different parameter
// types.
class SnmpdFixture {
protected:
    // The skip and assert macros return only from this function. That suffices because SetUp does
    // nothing after calling it, and gtest does not run a test body after a skip or fatal failure
    // in SetUp.
    void Prepare() {
        TSnmpd& snmpd = TSnmpd::Instance();
        if (!snmpd.Installed())
            GTEST_SKIP() << snmpd.Problem();
        ASSERT_EQ(snmpd.Problem(), "");
        FTransport.SetPort(snmpd.Port());
        FTransport.SetTimeout(1000);
        FTransport.SetRetries(0);
    }
    TSnmpCredentials User(const ProtocolPair& p) const {
        TSnmpCredentials c;
        c.Version = TSnmpVersion::V3;
        c.User = UserName(p);
        c.Level =
            p.Priv == TSnmpPrivProtocol::None ? TSnmpSecurityLevel::AuthNoPriv : TSnmpSecurityLevel::AuthPriv;
        c.AuthProtocol = p.Auth;
        c.AuthPassphrase = TSnmpd::Instance().AuthPassphrase();
        c.PrivProtocol = p.Priv;
        c.PrivPassphrase = TSnmpd::Instance().PrivPassphrase();
        return c;
    }
    // Joins each OID with its value, so comparing two results checks both, and their order.
    // Exceptions from the client pass through to the caller.
    std::vector<std::string> Walk(const std::string& base, const TSnmpCredentials& c) {
        vt::TStringList oids, values;
        FClient.Walk(base, AgentAddress, c, oids, values);
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < oids.size(); ++i)
            rows.push_back(oids[i] + " = " + values[i]);
        return rows;
    }
    // The error text of a walk that must fail; never holds a passphrase.
    std::string FailingWalk(const TSnmpCredentials& c, TUsmReportKind* kind = nullptr) {
        // Only a caught report writes to kind; after any other exception it keeps the caller's
        // value.
        try {
            Walk("1.3.6.1.2.1.1.1", c);
        } catch (const EvtSNMPReport& e) {
            if (kind)
                *kind = e.Kind;
            return CheckedText(e.what());
        } catch (const vt::Exception& e) {
            return CheckedText(e.what());
        }
        // Matches none of the expected texts, so a walk that wrongly succeeds fails the test.
        return "<no error>";
    }
    // Replaces a leaking text before returning it, since callers print the text when an
    // expectation fails. A passphrase with an added "x" is still found, as it contains the
    // original.
    static std::string CheckedText(const std::string& text) {
        const TSnmpd& snmpd = TSnmpd::Instance();
        const bool leaks = text.find(snmpd.AuthPassphrase()) != std::string::npos ||
                           text.find(snmpd.PrivPassphrase()) != std::string::npos;
        EXPECT_FALSE(leaks) << "an error text holds a passphrase";
        return leaks ? "<withheld>" : text;
    }

    // Must stay declared before FClient, which is constructed from it.
    TvtSNMP FTransport;
    TSnmpSession FClient{FTransport};
};

class SnmpdPairTest : public SnmpdFixture, public testing::TestWithParam<ProtocolPair> {
protected:
    void SetUp() override { Prepare(); }
};

// The interface names, the agent's capabilities and its engine ID (values that do not tick
// like the engine time): what the unauthenticated user reads is what every protocol pair
// reads, with GetBulk and with GetNext.
TEST_P(SnmpdPairTest, ReadsTheSameRowsAsNoAuthNoPriv) {
    TSnmpCredentials noauth;
    noauth.Version = TSnmpVersion::V3;
    noauth.User = "noauth";
    TSnmpCredentials user = User(GetParam());
    for (const char* column : {"1.3.6.1.2.1.2.2.1.2", "1.3.6.1.2.1.1.9.1.2", "1.3.6.1.6.3.10.2.1.1"}) {
        SCOPED_TRACE(column);
        const auto expected = Walk(column, noauth);
        // Without this, two empty walks would compare equal and the test would prove nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(Walk(column, user), expected);
        user.MaxRepetitions = 0;
        EXPECT_EQ(Walk(column, user), expected);
        // Returns to GetBulk for the next column; the first column uses the default of
        // TSnmpCredentials.
        user.MaxRepetitions = 25;
    }
}

INSTANTIATE_TEST_SUITE_P(Snmpd, SnmpdPairTest, testing::ValuesIn(Pairs()),
                         [](const testing::TestParamInfo<ProtocolPair>& p) { return UserName(p.param); });

// Change is applied to credentials that are otherwise valid, so each case differs from a working
// login in one respect.
struct FaultCase {
    const char* Name;
    std::function<void(TSnmpCredentials&)> Change;
    TUsmReportKind Kind; // Other: no report, the request times out
    const char* Text;    // a part of the error text
};

class SnmpdFaultTest : public SnmpdFixture, public testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override { Prepare(); }
};

TEST_P(SnmpdFaultTest, GivesAClearErrorWithinTheTimeOut) {
    TSnmpCredentials c = User({TSnmpAuthProtocol::SHA256, "SHA-256", TSnmpPrivProtocol::AES128, "AES"});
    GetParam().Change(c);
    // Starts as Other so that cases ending without a report compare equal to their expected Kind.
    TUsmReportKind kind = TUsmReportKind::Other;
    const std::string text = FailingWalk(c, &kind);
    EXPECT_EQ(kind, GetParam().Kind) << text;
    EXPECT_NE(text.find(GetParam().Text), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Snmpd, SnmpdFaultTest,
    testing::Values(
        FaultCase{"UnknownUser", [](TSnmpCredentials& c) { c.User = "nobody-here"; },
                  TUsmReportKind::UnknownUserName, "does not know the user name \"nobody-here\""},
        FaultCase{"WrongAuthPassphrase", [](TSnmpCredentials& c) { c.AuthPassphrase += "x"; },
                  TUsmReportKind::WrongDigest,
                  "authentication failed: check the user's authentication passphrase and protocol"},
        FaultCase{"WrongAuthProtocol",
                  [](TSnmpCredentials& c) { c.AuthProtocol = TSnmpAuthProtocol::SHA512; },
                  TUsmReportKind::WrongDigest,
                  "authentication failed: check the user's authentication passphrase and protocol"},
        FaultCase{"UnsupportedLevel",
                  [](TSnmpCredentials& c) {
                      // Picks the user configured without privacy while Level stays AuthPriv. The
                      // net-snmp names can be empty here because UserName does not read them.
                      c.User = UserName({TSnmpAuthProtocol::SHA256, "", TSnmpPrivProtocol::None, ""});
                  },
                  TUsmReportKind::UnsupportedSecurityLevel, "does not support the security level authPriv"},
        // snmpd drops what it cannot decrypt without a report: the time-out names the cause.
        FaultCase{"WrongPrivPassphrase", [](TSnmpCredentials& c) { c.PrivPassphrase += "x"; },
                  TUsmReportKind::Other, "privacy passphrase"},
        FaultCase{"ShortPassphrase", [](TSnmpCredentials& c) { c.AuthPassphrase = "short"; },
                  TUsmReportKind::Other, "at least 8 characters"}),
    [](const testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.Name); });

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // Ends snmpd and removes its folder before main returns; the result is already held in rc.
    TSnmpd::Instance().Stop();
    return rc;
}
