/*
 * Runs net-snmp's command-line tools through a shell and turns their printed output into result
 * rows. The three public query functions differ only in tool and flags and share Run, which builds
 * the command, reads stdout through a pipe and stderr through a file, then hands both texts to
 * ParseNetSnmpOutput. That parser first collects OID and value pairs, joining wrapped lines, and
 * only then converts each value. Failures are reported in the result's Error field, while
 * noSuchName and the end of the MIB set EndOfMib instead. Runs share one temporary directory, made
 * on first use and removed at normal process exit.
 */
#include "tests/NetSnmpTool.h"

#include "platform/Convert.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

// Inside single quotes the shell treats only the quote itself specially, so each one closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// net-snmp keeps state in a persistent directory (/var/lib/snmp by default) and reads
// configuration from /etc/snmp and ~/.snmp. The tools here get a fresh directory of their own
// per process, so that neither the machine nor the user changes what they print.
class TPrivateDir {
public:
    TPrivateDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pl-netsnmp-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real path afterwards. On failure
        // Root stays empty, which Run checks before building any path.
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        Root = pattern;
        std::filesystem::create_directory(Root / "conf");
    }
    ~TPrivateDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!Root.empty())
            std::filesystem::remove_all(Root, ignored);
    }
    // A copy would delete the directory while the other object still used it.
    TPrivateDir(const TPrivateDir&) = delete;
    TPrivateDir& operator=(const TPrivateDir&) = delete;

    std::filesystem::path Root;
};

const TPrivateDir& PrivateDir() {
    static const TPrivateDir dir;
    return dir;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TNetSnmpResult Run(const std::string& tool, const std::string& flags, const std::string& endpoint,
                   const std::string& community, const std::string& oid) {
    // Numbers the stderr files, so that overlapping calls in one process do not write to the same
    // one.
    static std::atomic<int> calls{0};
    TNetSnmpResult result;
    const std::filesystem::path& root = PrivateDir().Root;
    if (root.empty()) {
        result.Error = "cannot make a private directory for " + tool;
        return result;
    }
    const std::string conf = ShellQuote((root / "conf").string());
    const std::filesystem::path errFile = root / ("stderr-" + std::to_string(calls++));
    // An empty configuration path and MIB directory; HOME there too, for ~/.snmp.
    const std::string environment = "HOME=" + conf + " SNMPCONFPATH=" + conf + " MIBDIRS=" + conf +
                                    " MIBS= SNMP_PERSISTENT_DIR=" + ShellQuote((root / "persist").string()) +
                                    " ";
    // -m "": no MIBs, so values print by their wire type; -Ox: octet strings as hex.
    const std::string command = environment + tool + " -M " + conf + " -m '' -v1 -On -Oe -Ox -t 1 -r 2 " +
                                flags + " -c " + ShellQuote(community) + " " + ShellQuote(endpoint) + " " +
                                ShellQuote(oid) + " 2>" + ShellQuote(errFile.string());
    // popen passes the line to a shell, so the caller's values are quoted above. tool and flags go
    // in bare, which lets flags be empty or hold several words; they must be plain shell words.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        result.Error = "cannot run " + command;
        return result;
    }
    std::string out;
    std::array<char, 4096> buffer;
    std::size_t n;
    // Reads to end of file before pclose; closing earlier could cut the tool off in the middle of
    // its output.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int status = pclose(pipe);
    const std::string err = ReadFile(errFile);
    std::error_code ignored;
    std::filesystem::remove(errFile, ignored);
    // pclose gives a wait status, not an exit code; -1 stands for an end other than a normal exit.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ParseNetSnmpOutput(out, err, result);
    // A parse error is kept because it says more than the exit code. With EndOfMib set, a non-zero
    // exit is an answer from the agent, not a failure.
    if (result.Error.empty() && result.ExitCode != 0 && !result.EndOfMib)
        result.Error = tool + " exited with " + std::to_string(result.ExitCode);
    return result;
}

// "00 1A 2B " (possibly over several lines) to bytes.
bool HexBytes(const std::string& text, std::string& bytes) {
    // Extraction skips spaces and newlines alike, so wrapped values need no special care. Bytes
    // are appended, and those before a bad pair remain when this returns false.
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        if (pair.size() != 2 || vt::HexDigitValue(pair[0]) < 0 || vt::HexDigitValue(pair[1]) < 0)
            return false;
        bytes.push_back(static_cast<char>(vt::HexDigitValue(pair[0]) * 16 + vt::HexDigitValue(pair[1])));
    }
    return true;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// One printed value ("Gauge32: 5", "Hex-STRING: 00 01", ...) to the client's text form.
bool ConvertValue(const std::string& printed, std::string& value) {
    struct TPrefix {
        const char* Text;
        bool Hex;
    };
    static const TPrefix prefixes[] = {{"INTEGER: ", false},   {"Counter32: ", false}, {"Gauge32: ", false},
                                       {"IpAddress: ", false}, {"Hex-STRING: ", true}, {"OPAQUE: ", true},
                                       {"Opaque: ", true}};
    if (printed == "\"\"" || printed == "NULL") {
        value.clear();
        return true;
    }
    if (StartsWith(printed, "OID: .")) {
        value = printed.substr(6);
        return true;
    }
    // The raw tick count stands in the parentheses: "Timeticks: (12345) 0:02:03.45" has its ")" at
    // 17, so 17 - 12 = 5 characters give "12345".
    if (StartsWith(printed, "Timeticks: (")) {
        const std::size_t close = printed.find(')');
        if (close == std::string::npos)
            return false;
        value = printed.substr(12, close - 12);
        return true;
    }
    if (StartsWith(printed, "Counter64: ")) {
        value.clear(); // the client has no text for Counter64
        return true;
    }
    for (const auto& prefix : prefixes) {
        if (StartsWith(printed, prefix.Text)) {
            std::string rest = printed.substr(std::string(prefix.Text).size());
            if (!prefix.Hex) {
                while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\n'))
                    rest.pop_back();
                value = rest;
                return true;
            }
            value.clear();
            return HexBytes(rest, value);
        }
    }
    return false;
}

} // namespace

// Adds to result without resetting it, so the caller passes a fresh one. ExitCode is left alone.
void ParseNetSnmpOutput(const std::string& out, const std::string& err, TNetSnmpResult& result) {
    result.Output = out + err;
    // The tools report protocol errors on stderr, beside chatter such as "Created directory: ..."
    // that depends on the machine: only noSuchName matters there, other errors show in the exit code.
    std::istringstream errLines(err);
    std::string line;
    bool inError = false;
    while (std::getline(errLines, line)) {
        if (StartsWith(line, "Error in packet"))
            inError = true;
        else if (inError && line.find("(noSuchName)") != std::string::npos)
            result.EndOfMib = true;
    }
    std::vector<std::pair<std::string, std::string>> printed; // OID, printed value
    std::istringstream in(out);
    while (std::getline(in, line)) {
        const std::size_t eq = line.find(" = ");
        // Must come before the continuation test below: "End of MIB" starts with E, a hex digit,
        // and would otherwise be joined to the last value.
        if (line == "End of MIB") {
            result.EndOfMib = true;
        } else if (StartsWith(line, ".") && eq != std::string::npos) {
            // For ".1.3 = NULL", eq is 4: the OID is "1.3", without its leading dot, and the value
            // starts at 7.
            printed.emplace_back(line.substr(1, eq - 1), line.substr(eq + 3));
        } else if (!printed.empty() && !line.empty() && vt::HexDigitValue(line[0]) >= 0) {
            printed.back().second += "\n" + line; // hex strings wrap after 16 bytes
        } else if (!line.empty()) {
            // Parsing goes on after a bad line, so Error names the last problem found.
            result.Error = "unexpected line: " + line;
        }
    }
    // Conversion waits until all lines are read, since a hex value may still grow. A row whose
    // value cannot be read is kept, with Error set.
    for (const auto& [oid, text] : printed) {
        TNetSnmpRow row{oid, ""};
        if (!ConvertValue(text, row.Value))
            result.Error = "cannot read value of " + oid + ": " + text;
        result.Rows.push_back(std::move(row));
    }
}

TNetSnmpResult NetSnmpWalk(const std::string& endpoint, const std::string& community,
                           const std::string& oid) {
    // Without -CI, an empty walk would fall back to a GET of oid itself and could return a row
    // that is not below it.
    return Run("snmpwalk", "-CI", endpoint, community, oid);
}

TNetSnmpResult NetSnmpGetNext(const std::string& endpoint, const std::string& community,
                              const std::string& oid) {
    return Run("snmpgetnext", "", endpoint, community, oid);
}

TNetSnmpResult NetSnmpGet(const std::string& endpoint, const std::string& community, const std::string& oid) {
    return Run("snmpget", "", endpoint, community, oid);
}
