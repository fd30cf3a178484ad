#include "discovery/DataModel.h"

#include <algorithm>

void TInterfaceEntry::AddDevice(const std::string& mac) {
    if (std::find(Devices.begin(), Devices.end(), mac) == Devices.end())
        Devices.push_back(mac);
}
