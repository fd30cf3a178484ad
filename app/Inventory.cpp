#include "app/Inventory.h"

#include "platform/Exceptions.h"
#include "platform/vtDirs.h"

#include <filesystem>
#include <system_error>

const char* const InventoryUdlName = "Meridex.UDL";
const char* const InventoryHint =
    "Please use Meridex\u00AE Configuration Manager to configure the database connection.";

TInventory::TInventory(TShowInventoryError showError) : FShowError(std::move(showError)) {}

std::string TInventory::DefaultUdlPath() {
    return UserFilePath(InventoryUdlName);
}

bool TInventory::ConnectInventory() {
    return ConnectInventory(DefaultUdlPath());
}

bool TInventory::ConnectInventory(const std::string& udlPath) {
    try {
        if (dbData.Connected())
            dbData.Close();
        std::error_code ec;
        if (!std::filesystem::exists(udlPath, ec))
            throw vt::Exception("Could not find \"" + udlPath + "\".");
        dbData.SetConnectionString("FILE NAME=" + udlPath);
        dbData.Open();
        return dbData.Connected();
    } catch (const vt::Exception& e) {
        if (FShowError)
            FShowError(e.Message() + "\r\n\r\n" + InventoryHint);
        return false;
    }
}

std::string TInventory::InventoryStatement(vt::TSqlDialect dialect) {
    const std::string op = vt::ConcatOperator(dialect);
    return "SELECT SysInfoComputerGroup " + op + " '\\' " + op +
           " SysInfoComputerName AS Device, SysInfoValue AS MACAddress\r\n"
           "FROM SysInfo\r\n"
           "WHERE (SysInfoCategory = 'Network') AND (SysInfoGroup = 'Adapters') AND "
           "(SysInfoProperty = 'MACAddress')";
}

void TInventory::Append(std::string mac, std::string name) {
    auto entry = std::make_unique<TDeviceEntry>();
    entry->MacAddress = std::move(mac);
    entry->DeviceName = std::move(name);
    // The first row of a MAC stays. A row without a MAC is never found: an empty text is what a
    // neighbour that did not tell its MAC has, and it must not take an inventory computer's name.
    if (!entry->MacAddress.empty())
        FIndex.try_emplace(entry->MacAddress, FInventoryDevices.size());
    FInventoryDevices.push_back(std::move(entry));
}

void TInventory::LoadInventory() {
    if (OnRepaint)
        OnRepaint();
    vt::TDbQuery qryData(dbData);
    qryData.SetSQL(InventoryStatement(dbData.Dialect()));
    qryData.Open();
    while (!qryData.Eof()) {
        Append(qryData.FieldByName("MACAddress"), qryData.FieldByName("Device"));
        qryData.Next();
    }
    qryData.Close();
}

std::string TInventory::LookupDeviceName(const std::string& mac) const {
    const auto it = FIndex.find(mac);
    return it == FIndex.end() ? std::string() : FInventoryDevices[it->second]->DeviceName;
}

std::string LinearLookupDeviceName(const TDeviceEntries& devices, const std::string& mac) {
    for (const auto& device : devices)
        if (device->MacAddress == mac)
            return device->DeviceName;
    return {};
}
