// The drivers a Windows machine has or gets from the usual installers: "SQL Server" ships with
// Windows, psqlODBC's 64-bit Unicode driver, and the Access Database Engine's driver.
#include "platform/database/ProviderDrivers.h"

namespace vt {

const TProviderDrivers& ProviderDrivers() {
    static const TProviderDrivers drivers{"SQL Server", "PostgreSQL Unicode(x64)",
                                          "Microsoft Access Driver (*.mdb, *.accdb)", true, true};
    return drivers;
}

} // namespace vt
