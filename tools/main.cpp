// snmp-test-agent: serves .snmprec files as SNMP v1 agents on loopback addresses until
// SIGTERM or SIGINT (Ctrl+C on Windows). Prints one "agent ..." line per agent and then "ready".
#include "tools/StopRequest.h"
#include "tools/TestAgent.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

int Usage(const std::string& error) {
    if (!error.empty())
        std::cerr << "snmp-test-agent: " << error << "\n";
    std::cerr << "usage: snmp-test-agent [--hold MS] [--community TEXT] ADDRESS[:PORT]=FILE.snmprec ...\n"
                 "  ADDRESS is a 127.x.x.x address or [::1], PORT defaults to 161.\n"
                 "  The community is the file's base name unless --community is given; a\n"
                 "  --community applies to the agents named after it. Files FILE@N.snmprec beside\n"
                 "  FILE.snmprec answer the community with \"@N\" added.\n"
                 "  --hold MS holds every answer MS ms (answers to requests that come meanwhile\n"
                 "  are held alongside, not after it), for agents given after it.\n";
    return 2;
}

std::string BaseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.rfind(".snmprec");
    if (dot != std::string::npos && dot + 8 == name.size())
        name.erase(dot);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    PrepareStopRequest();

    std::string community;
    int hold = 0;
    std::vector<std::unique_ptr<TTestAgent>> agents;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--community") {
                if (++i >= argc)
                    return Usage("--community needs a value");
                community = argv[i];
                continue;
            }
            if (arg == "--hold") {
                if (++i >= argc)
                    return Usage("--hold needs a value");
                try {
                    hold = std::stoi(argv[i]);
                } catch (const std::exception&) {
                    hold = -1;
                }
                if (hold < 0 || hold > 60000)
                    return Usage("--hold takes 0 to 60000 ms");
                continue;
            }
            if (arg == "-h" || arg == "--help")
                return Usage("");
            const std::size_t eq = arg.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size())
                return Usage("expected ADDRESS[:PORT]=FILE, got '" + arg + "'");
            std::string address = arg.substr(0, eq);
            const std::string file = arg.substr(eq + 1);
            int port = 161;
            // [::1] or [::1]:PORT: the port follows the closing bracket.
            std::optional<std::string> portText;
            if (!address.empty() && address[0] == '[') {
                const std::size_t close = address.find(']');
                if (close == std::string::npos || (close + 1 < address.size() && address[close + 1] != ':'))
                    return Usage("bad address in '" + arg + "'");
                if (close + 1 < address.size())
                    portText = address.substr(close + 2);
                address = address.substr(1, close - 1);
            } else if (const std::size_t colon = address.find(':'); colon != std::string::npos) {
                portText = address.substr(colon + 1);
                address.erase(colon);
            }
            if (portText) {
                try {
                    port = std::stoi(*portText);
                } catch (const std::exception&) {
                    port = -1;
                }
                if (port < 0 || port > 65535)
                    return Usage("bad port in '" + arg + "'");
            }
            auto agent = std::make_unique<TTestAgent>(
                address, port, community.empty() ? BaseName(file) : community, LoadSnmpRecFile(file));
            const std::vector<std::string> siblings = ServeCommunitySiblings(*agent, file);
            agent->SetHoldMs(hold);
            agent->Start();
            std::cout << "agent " << agent->Address() << ":" << agent->Port()
                      << " community=" << agent->Community() << " records=" << agent->Records().size()
                      << " file=" << file;
            for (const auto& suffix : siblings)
                std::cout << " +" << agent->Community() << suffix;
            std::cout << "\n";
            agents.push_back(std::move(agent));
        }
    } catch (const std::exception& e) {
        std::cerr << "snmp-test-agent: " << e.what() << "\n";
        return 1;
    }
    if (agents.empty())
        return Usage("no agent given");
    std::cout << "ready" << std::endl;

    WaitForStopRequest();
    for (auto& agent : agents)
        agent->Stop();
    return 0;
}
