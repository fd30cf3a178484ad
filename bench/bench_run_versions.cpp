// Whole discovery runs of one switch over a chosen SNMP version, set up the way the window and
// portledger-cli set up TSNMPThread. Prints the best time of REPEATS runs, the rows found and
// the error (if any); with --columns, the columns a run walked (from its log), one per line.
// usage: bench_run_versions HOST [--version 1|2c|3] [--community C] [--max-repetitions N]
//        [--user U --level L --auth-protocol A --priv-protocol P --context C] [--repeats N] [--columns]
// v3 passphrases come from PORTLEDGER_AUTH_PASSPHRASE and PORTLEDGER_PRIV_PASSPHRASE.
#include "discovery/SNMPThread.h"
#include "platform/MessageTarget.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct TRunResult {
    double Seconds = 0;
    std::size_t Rows = 0;
    std::string Error;
    vt::TStringList Log;
};

TRunResult RunOnce(const std::string& host, const TSnmpCredentials& credentials, bool logging) {
    vt::TMessageQueue queue;
    TInterfaceList interfaces;
    TSNMPThread thread(queue);
    thread.Interfaces = &interfaces;
    thread.HostAddress = host;
    thread.Settings.Credentials = credentials;
    thread.Settings.Logging = logging;
    thread.Settings.LogDirectory = std::filesystem::temp_directory_path().string();
    // The recordings hold no VLAN bridge instances: their contexts' time-outs would be all
    // that is measured (bench/per-vlan-vs-snmpwalk measures that pass).
    thread.Settings.PerVlan = false;
    const auto start = Clock::now();
    thread.Resume();
    while (auto m = queue.Take(std::chrono::minutes(10)))
        if (m->Msg == vt::WM_DISCOVERY_DONE)
            break;
    thread.WaitFor();
    TRunResult result;
    result.Seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.Rows = interfaces.Items.size();
    result.Error = thread.ErrorMessage;
    result.Log = thread.LogLines;
    return result;
}

int Usage() {
    std::cerr << "usage: bench_run_versions HOST [--version 1|2c|3] [--community C] [--max-repetitions N]\n"
                 "       [--user U --level L --auth-protocol A --priv-protocol P --context C] [--repeats N] "
                 "[--columns]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string host = argv[1];
    TSnmpCredentials credentials;
    int repeats = 3;
    bool columns = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--columns") {
            columns = true;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        bool ok = true;
        if (option == "--version")
            ok = ParseSnmpVersion(value, credentials.Version);
        else if (option == "--community")
            credentials.Community = value;
        else if (option == "--max-repetitions")
            credentials.MaxRepetitions = std::stoi(value);
        else if (option == "--user")
            credentials.User = value;
        else if (option == "--level")
            ok = ParseSecurityLevel(value, credentials.Level);
        else if (option == "--auth-protocol")
            ok = ParseAuthProtocol(value, credentials.AuthProtocol);
        else if (option == "--priv-protocol")
            ok = ParsePrivProtocol(value, credentials.PrivProtocol);
        else if (option == "--context")
            credentials.Context = value;
        else if (option == "--repeats")
            repeats = std::max(1, std::stoi(value));
        else
            ok = false;
        if (!ok)
            return Usage();
    }
    if (const char* auth = std::getenv("PORTLEDGER_AUTH_PASSPHRASE"))
        credentials.AuthPassphrase = auth;
    if (const char* priv = std::getenv("PORTLEDGER_PRIV_PASSPHRASE"))
        credentials.PrivPassphrase = priv;

    if (columns) {
        // The "Property: NAME  OID: OID" lines name every column a run walked.
        const TRunResult run = RunOnce(host, credentials, true);
        const std::string marker = "  OID: ";
        for (const std::string& line : run.Log)
            if (line.rfind("Property: ", 0) == 0 && line.find(marker) != std::string::npos)
                std::cout << line.substr(line.find(marker) + marker.size()) << "\n";
        return run.Error.empty() ? 0 : 1;
    }
    TRunResult best;
    for (int r = 0; r < repeats; ++r) {
        TRunResult run = RunOnce(host, credentials, false);
        if (r == 0 || run.Seconds < best.Seconds)
            best = std::move(run);
    }
    std::cout << best.Seconds << " " << best.Rows << " "
              << (best.Error.empty() ? "ok" : "error: " + best.Error) << "\n";
    return best.Error.empty() ? 0 : 1;
}
