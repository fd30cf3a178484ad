// A sweep of a generated network of 50 switches (a core, 7 distribution switches with 6 access
// switches each, 48 ports and 20 hosts per access switch) at 1, 4, 8 and 16 switches at once,
// against the same 50 switches queried one after another. The agents run in this process on
// 127.0.2.N; each answer can be held back by --delay-ms to stand in for a network's round trip.
// Run inside scripts/netns-run (the bench_sweep target does).
// usage: bench_sweep [--delay-ms N] [--repeats N] [--switches N] [--version 1|2c] [--in-flight N]
//                    [--parallel N] [--no-sequential]
// --switches makes a larger network of the same shape (up to 250); --parallel sweeps at that one
// count only; --no-sequential leaves out the one-after-another pass.
#include "sweep/Sweep.h"
#include "sweep/SwitchRun.h"
#include "tools/TestAgent.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Ports = 48;

struct TNode {
    std::string Address;
    std::string Name;
    std::vector<int> Children; // indexes of the switches below
    int Parent = -1;
};

std::string Address(int index) {
    return "127.0.2." + std::to_string(index + 1);
}

std::string Hex(const std::vector<int>& bytes) {
    std::string out;
    char buffer[3];
    for (int b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x", b & 255);
        out += buffer;
    }
    return out;
}

// The switch's records: ports 1..48, the parent on port 1 (LLDP), children on ports 2.. (CDP),
// hosts on the other ports of an access switch, and every host below learnt on the child ports.
vt::TStringList SwitchLines(const std::vector<TNode>& nodes, int index,
                            std::vector<std::vector<int>>& hostsBelow) {
    const TNode& node = nodes[index];
    vt::TStringList lines{"1.3.6.1.2.1.1.2.0|6|1.3.6.1.4.1.4526.100.2.2"};
    for (int p = 1; p <= Ports; ++p) {
        const std::string i = std::to_string(p);
        lines.push_back("1.3.6.1.2.1.2.2.1.1." + i + "|2|" + i);
        lines.push_back("1.3.6.1.2.1.2.2.1.2." + i + "|4|Gi0/" + i);
        lines.push_back("1.3.6.1.2.1.2.2.1.3." + i + "|2|6");
        lines.push_back("1.3.6.1.2.1.2.2.1.5." + i + "|66|1000000000");
        lines.push_back("1.3.6.1.2.1.2.2.1.6." + i + "|4x|" + Hex({2, 0, index, 0, 0, p}));
        lines.push_back("1.3.6.1.2.1.2.2.1.7." + i + "|2|1");
        lines.push_back("1.3.6.1.2.1.2.2.1.8." + i + "|2|1");
        lines.push_back("1.3.6.1.2.1.17.1.4.1.1." + i + "|2|" + i);
        lines.push_back("1.3.6.1.2.1.17.1.4.1.2." + i + "|2|" + i);
        lines.push_back("1.3.6.1.2.1.17.7.1.4.5.1.1." + i + "|66|10");
    }
    auto learn = [&](int port, int host) {
        lines.push_back("1.3.6.1.2.1.17.4.3.1.2.0.80.86." + std::to_string(host >> 8) + "." +
                        std::to_string(host & 255) + ".1|2|" + std::to_string(port));
    };
    hostsBelow[index].clear();
    if (node.Children.empty())
        for (int h = 0; h < 20; ++h) {
            const int host = index * 32 + h;
            learn(2 + h, host);
            hostsBelow[index].push_back(host);
        }
    for (std::size_t c = 0; c < node.Children.size(); ++c) {
        const int child = node.Children[c];
        const std::string port = std::to_string(2 + c);
        lines.push_back("1.3.6.1.4.1.9.9.23.1.2.1.1.4." + port + ".1|4x|" + Hex({127, 0, 2, child + 1}));
        lines.push_back("1.3.6.1.4.1.9.9.23.1.2.1.1.6." + port + ".1|4|" + nodes[child].Name);
        lines.push_back("1.3.6.1.4.1.9.9.23.1.2.1.1.7." + port + ".1|4|Gi0/1");
        lines.push_back("1.3.6.1.4.1.9.9.23.1.2.1.1.9." + port + ".1|4x|00000028");
        for (int host : hostsBelow[child]) {
            learn(static_cast<int>(2 + c), host);
            hostsBelow[index].push_back(host);
        }
    }
    if (node.Parent >= 0) {
        const auto& siblings = nodes[node.Parent].Children;
        const auto position = std::find(siblings.begin(), siblings.end(), index) - siblings.begin();
        lines.push_back("1.0.8802.1.1.2.1.4.1.1.7.0.1.1|4|Gi0/" + std::to_string(2 + position));
        lines.push_back("1.0.8802.1.1.2.1.4.1.1.9.0.1.1|4|" + nodes[node.Parent].Name);
        lines.push_back("1.0.8802.1.1.2.1.4.1.1.12.0.1.1|4x|2000");
        lines.push_back("1.0.8802.1.1.2.1.4.2.1.3.0.1.1.1.4." + Address(node.Parent) + "|2|2");
    }
    return lines;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    int delayMs = 2;
    int repeats = 1;
    int switches = 50;
    int inFlight = TQuerySettings().InFlight;
    std::string version = "1";
    std::vector<int> parallels{1, 4, 8, 16};
    bool sequentialPass = true;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--no-sequential") {
            sequentialPass = false;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "bench_sweep: " << option << " needs a value\n";
            return 2;
        }
        if (option == "--delay-ms")
            delayMs = std::atoi(argv[i + 1]);
        else if (option == "--repeats")
            repeats = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--switches")
            switches = std::clamp(std::atoi(argv[i + 1]), 8, 250);
        else if (option == "--in-flight")
            inFlight = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--version")
            version = argv[i + 1];
        else if (option == "--parallel")
            parallels = {std::max(1, std::atoi(argv[i + 1]))};
        else {
            std::cerr << "usage: bench_sweep [--delay-ms N] [--repeats N] [--switches N] [--version 1|2c] "
                         "[--in-flight N] [--parallel N] [--no-sequential]\n";
            return 2;
        }
    }

    // 1 core, 7 distribution, the rest access switches spread over the distribution ones.
    std::vector<TNode> nodes(static_cast<std::size_t>(switches));
    const int access = switches - 8;
    for (int i = 0; i < switches; ++i) {
        nodes[i].Address = Address(i);
        nodes[i].Name = i == 0   ? "core"
                        : i <= 7 ? "dist-" + std::to_string(i)
                                 : "access-" + std::to_string(i);
    }
    for (int d = 1; d <= 7; ++d) {
        nodes[0].Children.push_back(d);
        nodes[d].Parent = 0;
    }
    for (int a = 0; a < access; ++a) {
        const int d = 1 + a % 7;
        nodes[d].Children.push_back(8 + a);
        nodes[8 + a].Parent = d;
    }
    std::vector<std::vector<int>> hostsBelow(nodes.size());
    std::vector<std::unique_ptr<TTestAgent>> agents(nodes.size());
    for (int pass : {0, 1, 2}) // access, distribution, core: children before their parents
        for (int i = switches - 1; i >= 0; --i) {
            const int level = i == 0 ? 2 : i <= 7 ? 1 : 0;
            if (level != pass)
                continue;
            agents[i] = std::make_unique<TTestAgent>(nodes[i].Address, 161, "lantor",
                                                     RecordsFromLines(SwitchLines(nodes, i, hostsBelow)));
            if (delayMs > 0) {
                TFaultRule late;
                late.Fault = TAgentFault::Late;
                late.DelayMs = delayMs;
                agents[i]->SetFault(late);
            }
            agents[i]->Start();
        }

    TSweepOptions options;
    options.Seed = Address(0);
    options.Allowed.Add(ParsePrefix("127.0.2.0/24"));
    options.HopLimit = 3;
    options.Query.TimeoutMs = 2000;
    options.Query.Retries = 1;
    options.Query.InFlight = inFlight;
    if (!ParseSnmpVersion(version, options.Query.Credentials.Version)) {
        std::cerr << "bench_sweep: unknown version " << version << "\n";
        return 2;
    }

    std::printf("%d switches, v%s, %d requests in flight, answers held back %d ms; best of %d\n", switches,
                version.c_str(), inFlight, delayMs, repeats);
    double sequential = 1e9;
    for (int r = 0; r < repeats && sequentialPass; ++r) {
        const auto start = Clock::now();
        for (const auto& node : nodes) {
            const TSwitchRun run = RunSwitch(node.Address, options, {});
            if (!run.Error.empty())
                std::fprintf(stderr, "%s: %s\n", node.Address.c_str(), run.Error.c_str());
        }
        sequential = std::min(sequential, Seconds(start));
    }
    if (sequentialPass)
        std::printf("%-22s %8.3f s\n", "one after another", sequential);
    for (int parallel : parallels) {
        double best = 1e9;
        std::size_t swept = 0, placed = 0;
        for (int r = 0; r < repeats; ++r) {
            options.Parallel = parallel;
            const auto start = Clock::now();
            const TSweepResult result = TSweep(options).Run();
            best = std::min(best, Seconds(start));
            swept = result.Switches.size();
            for (const auto& s : result.Switches)
                if (!s.Swept.Error.empty())
                    std::fprintf(stderr, "%s: %s\n", s.Swept.Address.c_str(), s.Swept.Error.c_str());
            placed = 0;
            for (const auto& s : result.Switches)
                placed += s.Swept.Sightings.size();
        }
        std::printf("sweep, %2d at once      %8.3f s  x%.2f  (%zu switches, %zu devices placed)\n", parallel,
                    best, sequential / best, swept, placed);
    }
    return 0;
}
