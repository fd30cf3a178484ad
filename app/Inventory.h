#pragma once
// Device names from the Meridex inventory: the connection is opened once from Meridex.UDL,
// every adapter MAC is read once, and lookups never go back to the database.
// Toolkit-free, so that the window and portledger-cli share it. Texts are UTF-8.
#include "discovery/DataModel.h"
#include "platform/database/Database.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using TDeviceEntries = std::vector<std::unique_ptr<TDeviceEntry>>;

// Shows an error text to the user and returns when it has been read. The window passes its
// ShowMessageDialog (kind error, button OK); the command line prints a warning.
using TShowInventoryError = std::function<void(const std::string& text)>;

class TInventory {
public:
    explicit TInventory(TShowInventoryError showError = {});
    TInventory(const TInventory&) = delete;
    TInventory& operator=(const TInventory&) = delete;

    void SetShowError(TShowInventoryError showError) { FShowError = std::move(showError); }
    // Called first thing in LoadInventory, so the window is drawn while the database works.
    std::function<void()> OnRepaint;

    // "Meridex.UDL" beside the program when it is there, else in the user's settings folder
    // (an installed program's folder is not the user's to write).
    static std::string DefaultUdlPath();

    // Opens dbData from the UDL file; true when it is open afterwards. A failure is shown
    // through the show-error function (its message, an empty line, the hint) and gives false.
    bool ConnectInventory();
    bool ConnectInventory(const std::string& udlPath);

    // Appends every adapter row of the open connection to InventoryDevices, in the order the
    // database returns them. Raises on a query or read error; the rows read so far stay.
    void LoadInventory();

    // The name of the first inventory row whose MAC text equals mac byte for byte, or "".
    // An empty mac gives "" even when rows without a MAC exist.
    std::string LookupDeviceName(const std::string& mac) const;

    const TDeviceEntries& InventoryDevices() const { return FInventoryDevices; }

    // The inventory statement, three lines joined by CR LF, texts joined with the dialect's operator.
    static std::string InventoryStatement(vt::TSqlDialect dialect);

    vt::TDbConnection dbData;

private:
    void Append(std::string mac, std::string name);

    TShowInventoryError FShowError;
    TDeviceEntries FInventoryDevices;
    // MAC text -> position of its first row, built while loading so a lookup costs O(1).
    std::unordered_map<std::string, std::size_t> FIndex;
};

// The file name of the inventory's data link.
extern const char* const InventoryUdlName;
// The sentence added below every connection failure.
extern const char* const InventoryHint;

// The plain first-match walk over the list, the reference for LookupDeviceName (which differs
// only in never matching an empty text).
std::string LinearLookupDeviceName(const TDeviceEntries& devices, const std::string& mac);
