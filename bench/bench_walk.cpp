// End-to-end walk speed: the test agent serves a 10,000-row column on loopback; our client
// and net-snmp's `snmpwalk -v1 -On` each walk it, and the rows per second are compared.
// usage: bench_walk [ROWS] [REPEATS]
#include "snmp/SnmpSession.h"
#include "snmp/vtSNMPLib.h"
#include "tools/TestAgent.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const Address = "127.0.0.31";
const char* const Community = "lantor";
const std::string Column = "1.3.6.1.2.1.2.2.1.2";

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Rows walked and seconds taken by our client.
std::pair<int, double> WalkOurs(int port) {
    TvtSNMP transport;
    transport.SetPort(port);
    transport.SetTimeout(1000);
    TSnmpSession client(transport);
    TSnmpCredentials v1;
    v1.Community = Community;
    vt::TStringList oids, values;
    oids.reserve(20000);
    values.reserve(20000);
    const auto start = Clock::now();
    const int rows = client.Walk(Column, Address, v1, oids, values);
    return {rows, Seconds(start)};
}

// Rows printed and seconds taken by snmpwalk, process start included.
std::pair<int, double> WalkNetSnmp(int port) {
    const std::string cmd = "snmpwalk -v1 -On -c " + std::string(Community) + " " + Address + ":" +
                            std::to_string(port) + " " + Column + " 2>&1";
    const auto start = Clock::now();
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe)
        return {-1, 0};
    int rows = 0;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        if (std::string(line).rfind("." + Column + ".", 0) == 0)
            ++rows;
    const int status = ::pclose(pipe);
    const double secs = Seconds(start);
    return {status == 0 ? rows : -1, secs};
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int rowCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    vt::TStringList lines;
    for (int i = 1; i <= rowCount; ++i)
        lines.push_back(Column + "." + std::to_string(i) + "|4|GigabitEthernet1/0/" + std::to_string(i));
    lines.push_back("1.3.6.1.2.1.2.2.1.3.1|2|6"); // the walk leaves the column here
    TTestAgent agent(Address, 0, Community, RecordsFromLines(lines));
    agent.Start();

    std::vector<double> ours, theirs;
    for (int r = 0; r < repeats; ++r) {
        const auto [rows, secs] = WalkOurs(agent.Port());
        if (rows != rowCount) {
            std::cerr << "our walk gave " << rows << " rows, expected " << rowCount << "\n";
            return 1;
        }
        ours.push_back(rows / secs);
        const auto [nrows, nsecs] = WalkNetSnmp(agent.Port());
        if (nrows != rowCount) {
            std::cerr << "snmpwalk gave " << nrows << " rows, expected " << rowCount
                      << " (is net-snmp installed?)\n";
            return 1;
        }
        theirs.push_back(nrows / nsecs);
        std::printf("run %d: ours %.0f rows/s, snmpwalk %.0f rows/s\n", r + 1, ours.back(), theirs.back());
    }
    const double a = Median(ours), b = Median(theirs);
    std::printf("rows %d, median of %d runs\n", rowCount, repeats);
    std::printf("ours:     %.0f rows/s\n", a);
    std::printf("snmpwalk: %.0f rows/s\n", b);
    std::printf("ratio:    %.2fx\n", a / b);
    return 0;
}
