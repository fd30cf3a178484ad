/*
 * Turns the properties of an OLE DB connection into a TBackendSpec for the SQLite or the ODBC
 * backend. ResolveProvider picks a branch by the provider's name, and the ODBC branches translate
 * the properties into driver keys through TOdbcBuilder, which quotes values and lets the caller's
 * Extended Properties win. Driver names and platform differences come from ProviderDrivers.
 * Nothing is opened here, so a wrong host or path shows only when the spec is used.
 */
#include "platform/database/Providers.h"

#include "platform/database/ProviderDrivers.h"

#include "platform/Exceptions.h"
#include "platform/TextList.h"

#include <filesystem>

namespace vt {

namespace {

bool StartsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// "MSDASQL.1" -> "MSDASQL": OLE DB version suffixes do not change the provider.
bool IsProvider(std::string_view provider, std::string_view name) {
    if (!StartsWithText(provider, name))
        return false;
    std::string_view rest = provider.substr(name.size());
    if (rest.empty())
        return true;
    if (rest[0] != '.')
        return false;
    for (char c : rest.substr(1))
        if (c < '0' || c > '9')
            return false;
    // A dot must be followed by digits alone: "MSDASQL." fails here, and "MSDASQL.1.2" fails in
    // the loop at its second dot.
    return rest.size() > 1;
}

std::string ResolvePath(const std::string& path, const std::string& baseDir) {
    // An absolute path stays as it is; "data/x.mdb" with the base "/srv/udl" becomes
    // "/srv/udl/data/x.mdb".
    if (path.empty() || baseDir.empty())
        return path;
    const std::filesystem::path p(path);
    if (p.is_absolute())
        return path;
    return (std::filesystem::path(baseDir) / p).string();
}

// Accepts the spellings used for Integrated Security and Trusted_Connection; any other value, also
// an empty one, counts as false.
bool IsTrue(const std::string& value) {
    return SameText(value, "SSPI") || SameText(value, "true") || SameText(value, "yes");
}

// Builds "KEY=value;" lists for ODBC, leaving out keys that the caller's extra text already sets.
class TOdbcBuilder {
public:
    explicit TOdbcBuilder(const std::string& extended) : FExtended(Trim(extended)) {
        try {
            FExtendedKeys = ParseConnectionString(FExtended);
        } catch (const Exception&) {
            // Passed to the driver as it is; the driver judges it.
        }
    }
    void Add(const std::string& key, const std::string& value) {
        // The first value added for a key wins, and an empty value leaves the key out. With
        // "PORT=5433" in the extended text, adding PORT with 5432 does nothing.
        if (value.empty() || FExtendedKeys.Has(key) || FAdded.Has(key))
            return;
        FAdded.Set(key, value);
        FText += key + "=" + OdbcValue(value) + ";";
    }
    // Every added pair ends in a semicolon, so the extended text can follow directly.
    std::string Text() const { return FText + FExtended; }

private:
    std::string FExtended;
    TConnectionProperties FExtendedKeys;
    TConnectionProperties FAdded;
    std::string FText;
};

// Splits "host,port" or "host:port" (not an IPv6 text or an instance name).
void SplitHostPort(const std::string& dataSource, std::string& host, std::string& port) {
    host = dataSource;
    port.clear();
    // A comma takes precedence, so "::1,1433" gives "::1" and "1433". Without one, a single colon
    // splits: "db:5432" gives "db" and "5432". A text with several colons, such as "::1", stays
    // whole as the host.
    std::size_t sep = dataSource.rfind(',');
    if (sep == std::string::npos && dataSource.find(':') == dataSource.rfind(':'))
        sep = dataSource.find(':');
    if (sep != std::string::npos) {
        host = Trim(dataSource.substr(0, sep));
        port = Trim(dataSource.substr(sep + 1));
    }
}

// Keys with a meaning for OLE DB itself. The MSDASQL branch does not forward them under these
// names; it passes on all others as driver keys.
const char* const OleDbKeys[] = {"Provider",
                                 "Persist Security Info",
                                 "Prompt",
                                 "Mode",
                                 "Extended Properties",
                                 "Data Source",
                                 "User ID",
                                 "Password",
                                 "Initial Catalog",
                                 "Integrated Security",
                                 "Location",
                                 "Connect Timeout",
                                 "General Timeout",
                                 "Locale Identifier",
                                 "OLE DB Services"};

bool IsOleDbKey(const std::string& key) {
    for (const char* k : OleDbKeys)
        if (SameText(key, k))
            return true;
    return false;
}

TBackendSpec Odbc(std::string text) {
    TBackendSpec spec;
    spec.Kind = TBackendSpec::ODBC;
    spec.OdbcConnectionString = std::move(text);
    return spec;
}

} // namespace

std::string OdbcValue(const std::string& value) {
    // Braces are needed around separators, outer blanks and an empty value, and a closing brace
    // inside is doubled: "a;b}c" becomes "{a;b}}c}".
    const bool plain = value.find_first_of(";{}=") == std::string::npos && !value.empty() &&
                       value.front() != ' ' && value.back() != ' ';
    if (plain)
        return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

TBackendSpec ResolveProvider(const TConnectionProperties& props, const std::string& baseDir) {
    std::string provider = props.Get("Provider");
    if (provider.empty())
        provider = "MSDASQL";
    const std::string dataSource = props.Get("Data Source");
    const std::string user = props.Get("User ID");
    const std::string password = props.Get("Password");
    const std::string extended = props.Get("Extended Properties");

    if (IsProvider(provider, "SQLite")) {
        if (dataSource.empty())
            throw Exception("The SQLite connection names no Data Source file.");
        TBackendSpec spec;
        spec.Kind = TBackendSpec::SQLite;
        spec.SqlitePath = ResolvePath(dataSource, baseDir);
        // Only the value "Read" asks for a read-only database; any other Mode, or none, opens it
        // for writing too.
        spec.ReadOnly = SameText(Trim(props.Get("Mode")), "Read");
        return spec;
    }

    if (IsProvider(provider, "MSDASQL")) {
        TOdbcBuilder odbc(extended);
        odbc.Add("DSN", dataSource);
        odbc.Add("UID", user);
        odbc.Add("PWD", password);
        odbc.Add("DATABASE", props.Get("Initial Catalog"));
        // Runs after the translated keys, so a property named UID is ignored when User ID has
        // already supplied one.
        for (const auto& [key, value] : props.Items())
            if (!IsOleDbKey(key))
                odbc.Add(key, value);
        return Odbc(odbc.Text());
    }

    // Prefixes are enough for the last two, whose names carry a version without a dot, as in
    // "SQLNCLI11".
    if (IsProvider(provider, "SQLOLEDB") || StartsWithText(provider, "SQLNCLI") ||
        StartsWithText(provider, "MSOLEDBSQL")) {
        const TProviderDrivers& drivers = ProviderDrivers();
        const bool integrated =
            IsTrue(props.Get("Integrated Security")) || IsTrue(props.Get("Trusted_Connection"));
        if (integrated && !drivers.IntegratedSecurity)
            throw Exception("Integrated security (Windows authentication) is not supported on this platform. "
                            "Use a SQL Server login with User ID and Password.");
        std::string host, port;
        SplitHostPort(dataSource, host, port);
        TOdbcBuilder odbc(extended);
        odbc.Add("DRIVER", drivers.SqlServer);
        if (drivers.PortInServer) {
            // For the data source "db:1433" this gives SERVER=db,1433, and the other form gives
            // SERVER=db;PORT=1433.
            odbc.Add("SERVER", port.empty() ? host : host + "," + port);
        } else {
            odbc.Add("SERVER", host);
            odbc.Add("PORT", port);
        }
        odbc.Add("DATABASE", props.Get("Initial Catalog"));
        if (integrated) {
            odbc.Add("Trusted_Connection", "Yes");
        } else {
            odbc.Add("UID", user);
            odbc.Add("PWD", password);
        }
        return Odbc(odbc.Text());
    }

    if (StartsWithText(provider, "PostgreSQL") || StartsWithText(provider, "PGNP") ||
        StartsWithText(provider, "PGOLEDB")) {
        std::string host, port;
        SplitHostPort(dataSource, host, port);
        // A Port property replaces the port in Data Source: "db:5432" with Port=5433 connects to
        // 5433.
        if (props.Has("Port"))
            port = props.Get("Port");
        TOdbcBuilder odbc(extended);
        odbc.Add("DRIVER", ProviderDrivers().PostgreSQL);
        odbc.Add("SERVER", host);
        odbc.Add("PORT", port);
        odbc.Add("DATABASE", props.GetAny({"Initial Catalog", "Location", "Database"}));
        odbc.Add("UID", user);
        odbc.Add("PWD", password);
        return Odbc(odbc.Text());
    }

    if (StartsWithText(provider, "Microsoft.Jet.OLEDB") || StartsWithText(provider, "Microsoft.ACE.OLEDB")) {
        if (dataSource.empty())
            throw Exception("The Access connection names no Data Source file.");
        TOdbcBuilder odbc(extended);
        odbc.Add("DRIVER", ProviderDrivers().Access);
        // The same resolved path goes to the driver and into RequiredFile, so both name the same
        // file.
        const std::string file = ResolvePath(dataSource, baseDir);
        odbc.Add("DBQ", file);
        TBackendSpec spec = Odbc(odbc.Text());
        spec.RequiredFile = file; // the MDBTools driver reports a missing file on stdout only
        return spec;
    }

    // The message shows the name as it was given, with its version suffix; a missing provider does
    // not get here because it became MSDASQL above.
    throw Exception("Provider cannot be found. It may not be properly installed. (Provider=" + provider +
                    ")");
}

} // namespace vt
