// What a silent agent costs: for v1, v2c and v3, the time from the first request to the
// no-answer error, against tries times the time-out. Exits 1 when a version takes more than 10%
// longer than that.
// usage: bench_silent [TIMEOUT_MS] [RETRIES]   (default 1000 ms and 1 retry)
#include "snmp/SnmpSession.h"
#include "snmp/vtSNMPLib.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const Address = "127.0.0.33";

// A UDP socket that is bound and never read: requests reach it and nothing answers.
int SilentSink(int& port) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, Address, &a.sin_addr);
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return -1;
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    const int timeoutMs = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int retries = argc > 2 ? std::atoi(argv[2]) : 1;
    int port = 0;
    const int sink = SilentSink(port);
    if (sink < 0) {
        std::fprintf(stderr, "bench_silent: cannot bind %s\n", Address);
        return 2;
    }
    const double expected = (retries + 1) * timeoutMs / 1000.0;
    std::printf("silent agent, %d tries of %d ms: %.3f s expected\n", retries + 1, timeoutMs, expected);
    bool within = true;
    for (const auto& [name, version] :
         {std::pair{"v1", TSnmpVersion::V1}, std::pair{"v2c", TSnmpVersion::V2c},
          std::pair{"v3", TSnmpVersion::V3}}) {
        TvtSNMP transport;
        transport.SetTimeout(timeoutMs);
        transport.SetRetries(retries);
        transport.SetPort(port);
        TSnmpSession client(transport);
        TSnmpCredentials credentials;
        credentials.Version = version;
        credentials.Community = "public";
        credentials.User = "nobody";
        vt::TStringList oids, values;
        const auto start = std::chrono::steady_clock::now();
        try {
            client.Walk("1.3.6.1.2.1.1.2", Address, credentials, oids, values);
        } catch (const EvtSNMPNoAnswer&) {
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double ratio = took / expected;
        within = within && ratio <= 1.10;
        std::printf("%-4s %.3f s  (%.0f%% of tries x time-out)\n", name, took, 100 * ratio);
    }
    ::close(sink);
    return within ? 0 : 1;
}
