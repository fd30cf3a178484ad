/*
 * Keeps the fixed display data of the tree columns in one compile-time table and hands out rows of
 * it by reference. A column's enum value is used directly as its row number, so the table must
 * stay in the order of the enum: a row inserted or moved on its own gives the columns after it the
 * wrong names, bands and widths. The band number in a row is what BandCaption turns into header
 * text.
 */
#include "gui/ResultTreeColumns.h"

#include <array>

namespace {

using A = TCellAlign;

// In tree order, index = static_cast<int>(TTreeColumn).
constexpr std::array<TTreeColumnLook, TreeColumnCount> kLooks = {{
    {"ctlDataSwitchPort", "actShowSwitchPort", 0, A::Left, true, 53},
    {"ctlDataSwitchIfName", "actShowSwitchIfName", 0, A::Left, true, 0},
    {"ctlDataSwitchDescription", "actShowSwitchDescription", 0, A::Left, true, 0},
    {"ctlDataSwitchVLAN", "actShowSwitchVLAN", 0, A::Left, true, 0},
    {"ctlDataSwitchIfIndex", "actShowSwitchIfIndex", 0, A::Left, false, 87},
    {"ctlDataSwitchMACAddress", "actShowSwitchMACAddress", 0, A::Center, false, 130},
    {"ctlDataSwitchType", "actShowSwitchType", 0, A::Left, false, 78},
    {"ctlDataSwitchSpeed", "actShowSwitchSpeed", 0, A::Center, true, 104},
    {"ctlDataSwitchDuplex", "actShowSwitchDuplex", 0, A::Left, false, 0},
    {"ctlDataSwitchAdminStatus", "actShowSwitchAdminStatus", 0, A::Center, false, 79},
    {"ctlDataSwitchOperStatus", "actShowSwitchOperStatus", 0, A::Center, true, 80},
    {"ctlDataSwitchLastChange", "actShowSwitchLastChange", 0, A::Left, false, 0},
    {"ctlDataDeviceName", "actShowDeviceName", 1, A::Left, true, 106},
    {"ctlDataDeviceMACAddress", "actShowDeviceMACAddress", 1, A::Center, true, 123},
    {"ctlDataDeviceVendor", "actShowDeviceVendor", 1, A::Left, true, 150},
    {"ctlDataDeviceIP", "actShowDeviceIP", 1, A::Left, true, 104},
    {"ctlDataDevicePort", "actShowDevicePort", 1, A::Left, true, 52},
    {"ctlDataDeviceCDP", "actShowDeviceCDP", 1, A::Left, false, 28},
    {"ctlDataDeviceLLDP", "actShowDeviceLLDP", 1, A::Left, false, 32},
}};

} // namespace

// The array index is not range-checked, so column must lie below TreeColumnCount. Value 3, for
// example, gives ctlDataSwitchVLAN: band 0, left-aligned, visible, DesignWidth 0.
const TTreeColumnLook& ColumnLook(TTreeColumn column) {
    return kLooks[static_cast<std::size_t>(column)];
}

const char* BandCaption(int band) {
    return band == 0 ? "Switch information" : band == 1 ? "Device information" : "";
}
