#pragma once
// Hand-made result lists for the result tree tests: six ports covering the device-band cases
// and two interfaces without a bridge port, plus a small inventory.
#include "app/TreeRows.h"

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

using C = TTreeColumn;

namespace tree_fixture {

struct TNeighbour {
    std::string Name, Port, Ip, Mac;
    bool Cdp = false, Lldp = false;
};

inline std::unique_ptr<TInterfaceEntry> Entry(int bridgePort, int ifIndex, std::vector<std::string> macs = {},
                                              const TNeighbour* neighbour = nullptr) {
    auto e = std::make_unique<TInterfaceEntry>();
    e->BridgePort = bridgePort;
    e->IfIndex = ifIndex;
    e->IfDescr = "GigabitEthernet0/" + std::to_string(ifIndex);
    e->VlanName = "VLAN0010";
    e->MacAddress = "00-11-22-33-44-" + std::to_string(10 + ifIndex);
    e->IfType = 6;
    e->IfSpeed = 100000000;
    e->AdminStatus = 1;
    e->OperStatus = 1;
    e->Duplex = 3;
    e->Devices = std::move(macs);
    if (neighbour) {
        e->RemotePort = std::make_unique<TRemotePortEntry>();
        e->RemotePort->DeviceName = neighbour->Name;
        e->RemotePort->PortName = neighbour->Port;
        e->RemotePort->IpAddress = neighbour->Ip;
        e->RemotePort->MacAddress = neighbour->Mac;
        e->RemotePort->IsCDP = neighbour->Cdp;
        e->RemotePort->IsLLDP = neighbour->Lldp;
    }
    return e;
}

inline std::vector<std::string> Macs(int count, int base = 0) {
    std::vector<std::string> macs;
    for (int i = 0; i < count; ++i)
        macs.push_back(QStringLiteral("AA-BB-CC-00-%1-%2")
                           .arg(base, 2, 16, QLatin1Char('0'))
                           .arg(i, 2, 16, QLatin1Char('0'))
                           .toUpper()
                           .toStdString());
    return macs;
}

inline const std::map<std::string, std::string> kInventory = {
    {"AA-BB-CC-00-00-00", "PC-RECEPTION"},
    {"AA-BB-CC-00-02-01", "PRINTER-2F"},
    {"AA-BB-CC-00-03-00", "LAPTOP-1"},
    {"00-0C-29-00-00-99", "CORE-SWITCH (inventory)"},
};

inline std::string Lookup(const std::string& mac) {
    const auto it = kInventory.find(mac);
    return it == kInventory.end() ? std::string() : it->second;
}

// Ports 1..6 covering the device-band cases, then two interfaces without a bridge port.
inline void FillCases(TInterfaceList& list) {
    const TNeighbour cdp{"sw-floor2.example", "Gi0/48", "127.0.0.21", "00-0C-29-00-00-21", true, false};
    const TNeighbour known{"core-1", "Te1/0/1", "127.0.0.22", "00-0C-29-00-00-99", false, true};
    list.Items.push_back(Entry(1, 1, Macs(12, 9), &cdp)); // neighbour hides 12 MACs
    list.Items.push_back(Entry(2, 2, {}, &known));        // neighbour known to the inventory
    list.Items.push_back(Entry(3, 3, Macs(1, 0)));        // one MAC, known
    list.Items.push_back(Entry(4, 4, Macs(1, 4)));        // one MAC, unknown
    list.Items.push_back(Entry(5, 5, Macs(3, 2)));        // three MACs
    list.Items.push_back(Entry(6, 6));                    // nothing
    auto vlan = Entry(-1, 100);
    vlan->IfDescr = "Vlan10";
    vlan->IfType = 53;
    list.Items.push_back(std::move(vlan));
    list.Items.push_back(Entry(-1, 101));
}

// IPs from ARP tables for the learnt MACs of rows 2 and 3, the first child of row 4 and a MAC
// hidden behind row 0's neighbour: shown in the IP cell, never a reason to query.
inline void AddArpIps(TInterfaceList& list) {
    list.ArpIps[TMacAddress::Parse("AA-BB-CC-00-00-00")] = {"10.0.3.1"};
    list.ArpIps[TMacAddress::Parse("AA-BB-CC-00-04-00")] = {"10.0.4.1", "10.0.4.2"};
    list.ArpIps[TMacAddress::Parse("AA-BB-CC-00-02-00")] = {"10.0.5.1"};
    list.ArpIps[TMacAddress::Parse("AA-BB-CC-00-09-00")] = {"10.0.1.9"};
}

inline QString Q(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace tree_fixture

using namespace tree_fixture;
