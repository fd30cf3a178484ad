#pragma once
// The ODBC drivers that serve the OLE DB providers on this platform, by the names their installers
// register (ProviderDriversPosix.cpp, ProviderDriversWin32.cpp).

namespace vt {

struct TProviderDrivers {
    const char* SqlServer;
    const char* PostgreSQL;
    const char* Access;
    // Windows authentication for SQL Server (Trusted_Connection); elsewhere refused.
    bool IntegratedSecurity;
    // The SQL Server driver takes "host,port" in SERVER rather than a PORT key.
    bool PortInServer;
};

const TProviderDrivers& ProviderDrivers();

} // namespace vt
