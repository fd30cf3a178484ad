/*
 * Runs commands and queries on the backend that the connection text selects, and strips passwords
 * from the errors they raise. TDbConnection::Open turns the text into a TDbBackend and a list of
 * secrets. TDbCommand and TDbQuery reach that backend through their connection, and a query then
 * reads from the cursor it was given. The connection must be open before anything is run, or
 * Backend() raises. Command texts and text parameters are checked for NUL bytes before the backend
 * sees them.
 */
#include "platform/database/Database.h"

#include "platform/Exceptions.h"
#include "platform/TextList.h"
#include "platform/database/Backend.h"
#include "platform/database/ConnectionString.h"
#include "platform/database/Providers.h"

#include <filesystem>

namespace vt {

// ODBC errors are judged by SQLSTATE and SQLite errors by code; the field a backend does not use
// holds "" or 0, which matches nothing here.
bool EDbError::Retryable() const noexcept {
    // SQLITE_BUSY 5, SQLITE_LOCKED 6
    return FSqlState == "40001" || FSqlState == "40P01" || FCode == 5 || FCode == 6;
}

namespace {

const char* const NotOpen = "Operation is not allowed when the object is closed.";

// Runs f; an error leaves with every secret taken out of its text.
template <class F> auto Guarded(const std::vector<std::string>& secrets, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const EDbError& e) {
        // Caught ahead of its base class so that SQLSTATE and code survive; as a plain Exception
        // the error could no longer answer Retryable.
        throw EDbError(ScrubSecrets(e.Message(), secrets), e.SqlState(), e.Code());
    } catch (const Exception& e) {
        throw Exception(ScrubSecrets(e.Message(), secrets));
    } catch (const std::exception& e) {
        // Errors from the standard library, such as those of std::filesystem, leave as
        // vt::Exception too, so callers handle one type.
        throw Exception(ScrubSecrets(e.what(), secrets));
    }
}

// "FILE NAME=<path>": the path when text has that form (the rest of the text, trimmed and
// without enclosing quotes, so that ";" and "=" may occur in it); false for any other form.
bool FileNameOf(const std::string& text, std::string& path) {
    // For example, File Name = "C:\a;b.udl" gives the path C:\a;b.udl. The keyword ignores case,
    // and blanks around it are allowed.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    static const std::string key = "file name";
    if (text.size() - i < key.size() || !SameText(std::string_view(text).substr(i, key.size()), key))
        return false;
    i += key.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i >= text.size() || text[i] != '=')
        return false;
    path = Trim(std::string_view(text).substr(i + 1)); // unquoted values are trimmed
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (path.size() >= 2 && (path.front() == '"' || path.front() == '\'') && path.back() == path.front())
        path = path.substr(1, path.size() - 2);
    return true;
}

// SQLite reads a command text up to its first NUL, and psqlODBC sends it only that far: the
// rest would be dropped without a word. Such a text is refused whole.
void RefuseNul(const std::string& text) {
    // The reported offset counts bytes from 0.
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        throw Exception("The command text holds a NUL byte at offset " + std::to_string(nul) + ".");
}

// The same for a text value: psqlODBC would cut it at the NUL, and PostgreSQL refuses one.
void RefuseNul(const TDbParams& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        // get_if gives null for NULL and integer parameters, so only texts are searched. The
        // message counts parameters from 1.
        const auto* text = std::get_if<std::string>(&params[i]);
        if (text && text->find('\0') != std::string::npos)
            throw Exception("Parameter " + std::to_string(i + 1) + " holds a NUL byte.");
    }
}

} // namespace

const char* ConcatOperator(TSqlDialect dialect) {
    return dialect == TSqlDialect::Pipes ? "||" : "+";
}

// Looks for a known name anywhere in the product name, ignoring case: "PostgreSQL" contains
// "postgres" and gives Pipes. An unknown product gets Plus.
TSqlDialect DialectOfDbms(const std::string& dbmsName) {
    std::string lower;
    for (char c : dbmsName)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (const char* name : {"sqlite", "postgres", "oracle", "db2", "firebird", "informix"})
        if (lower.find(name) != std::string::npos)
            return TSqlDialect::Pipes;
    return TSqlDialect::Plus;
}

// The name is looked up before eof is considered, so an unknown field is reported as such even
// past the last row. When names repeat, the first one wins.
std::size_t FieldPosition(const std::vector<std::string>& names, const std::string& name, bool eof) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!SameText(names[i], name))
            continue;
        if (eof)
            throw Exception("Either BOF or EOF is True, or the current record has been deleted.");
        return i;
    }
    throw Exception(
        "Item cannot be found in the collection corresponding to the requested name or ordinal. (" + name +
        ")");
}

TDbConnection::TDbConnection() = default;
TDbConnection::~TDbConnection() = default;

void TDbConnection::SetConnectionString(const std::string& text) {
    FConnectionString = text;
}

void TDbConnection::Open() {
    // Closing first means that a failure below leaves the connection closed, not still attached to
    // the previous database.
    Close();
    std::vector<std::string> secrets;
    // Secrets are gathered as early as possible so that even a failed parse shows none.
    FBackend = Guarded(secrets, [&] {
        std::string udlPath;
        std::string baseDir;
        TConnectionProperties props;
        // With a data link file the provider preset is not applied; only the other branch looks at
        // FProvider.
        if (FileNameOf(FConnectionString, udlPath)) {
            props = ParseConnectionString(ReadUdlFile(udlPath));
            baseDir = std::filesystem::absolute(std::filesystem::path(udlPath)).parent_path().string();
        } else {
            props = ParseConnectionString(FConnectionString);
            // Has tests presence only, so an empty "Provider=" also keeps the preset out.
            if (!props.Has("Provider") && !FProvider.empty())
                props.Set("Provider", FProvider);
        }
        // Guarded holds a reference to this vector, so errors from the steps below are scrubbed
        // with the values stored here. It must stay ahead of ResolveProvider and the open calls.
        secrets = SecretsOf(props);
        const TBackendSpec spec = ResolveProvider(props, baseDir);
        if (spec.Kind == TBackendSpec::SQLite)
            return OpenSqliteBackend(spec.SqlitePath, spec.ReadOnly, FTimeoutSeconds);
        // With an error code, exists does not throw; a path that cannot be examined is reported as
        // not found.
        std::error_code ec;
        if (!spec.RequiredFile.empty() && !std::filesystem::exists(spec.RequiredFile, ec))
            throw Exception("Could not find file '" + spec.RequiredFile + "'.");
        return OpenOdbcBackend(spec.OdbcConnectionString, FTimeoutSeconds);
    });
    // Reached only on success; after a failure FSecrets stays empty, as Close left it.
    FSecrets = std::move(secrets);
}

bool TDbConnection::Connected() const {
    return FBackend != nullptr;
}

void TDbConnection::Close() {
    // An open query may keep the backend alive after the reset, so the transaction is ended
    // explicitly. A failed rollback is ignored so that closing always completes.
    if (FBackend && FBackend->InTransaction()) {
        try {
            FBackend->RollbackTrans();
        } catch (const std::exception&) {
        }
    }
    FBackend.reset();
    FSecrets.clear();
}

TDbBackend& TDbConnection::Backend() const {
    if (!FBackend)
        throw Exception(NotOpen);
    return *FBackend;
}

void TDbConnection::Execute(const std::string& commandText) {
    Guarded(FSecrets, [&] {
        // Fetched before the NUL check, so a closed connection is reported first.
        TDbBackend& backend = Backend();
        RefuseNul(commandText);
        backend.Execute(commandText);
    });
}

void TDbConnection::Execute(std::u16string_view commandText) {
    std::string text;
    for (std::size_t i = 0; i < commandText.size(); ++i) {
        char32_t c = commandText[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < commandText.size() && commandText[i + 1] >= 0xDC00 &&
            commandText[i + 1] <= 0xDFFF) {
            // The ++i consumes the low surrogate as well: D834 DD1E gives 0x10000 + (0x34 << 10) +
            // 0x11E = U+1D11E.
            c = 0x10000 + ((c - 0xD800) << 10) + (commandText[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(text, c);
    }
    // The UTF-8 overload does the open check, the NUL check and the scrubbing.
    Execute(text);
}

void TDbConnection::BeginTrans() {
    Guarded(FSecrets, [&] {
        TDbBackend& backend = Backend();
        // Checked here so that the message is the same whichever backend is open.
        if (backend.InTransaction())
            throw Exception("The connection is already in a transaction.");
        backend.BeginTrans();
    });
}

void TDbConnection::CommitTrans() {
    Guarded(FSecrets, [&] {
        TDbBackend& backend = Backend();
        if (!backend.InTransaction())
            throw Exception("No transaction is active.");
        backend.CommitTrans();
    });
}

void TDbConnection::RollbackTrans() {
    Guarded(FSecrets, [&] {
        TDbBackend& backend = Backend();
        if (!backend.InTransaction())
            throw Exception("No transaction is active.");
        backend.RollbackTrans();
    });
}

bool TDbConnection::InTransaction() const {
    return FBackend && FBackend->InTransaction();
}

// Uses the connection's backend and secrets of the moment, so a command still works after the
// connection is reopened. The connection must outlive it.
int64_t TDbCommand::Execute() {
    return Guarded(FConnection.FSecrets, [&] {
        TDbBackend& backend = FConnection.Backend();
        RefuseNul(FSQL);
        RefuseNul(FParams);
        return backend.ExecuteParams(FSQL, FParams);
    });
}

TSqlDialect TDbConnection::Dialect() const {
    return Backend().Dialect();
}

std::string TDbConnection::DbmsName() const {
    return Backend().DbmsName();
}

TDbQuery::TDbQuery(TDbConnection& connection) : FConnection(connection) {}
// Defined here, where Backend.h makes TDbCursor complete, as destroying the unique_ptr requires.
TDbQuery::~TDbQuery() = default;

void TDbQuery::Open() {
    Close();
    // A copy, because the connection's Close clears its own list while this cursor may still be
    // read and raise errors.
    FSecrets = FConnection.FSecrets;
    FCursor = Guarded(FSecrets, [&] {
        TDbBackend& backend = FConnection.Backend();
        RefuseNul(FSQL);
        RefuseNul(FParams);
        return backend.Query(FSQL, FParams);
    });
}

bool TDbQuery::Active() const {
    return FCursor != nullptr;
}

bool TDbQuery::Eof() const {
    // A query that was never opened raises instead of passing for an empty result.
    if (!FCursor)
        throw Exception(NotOpen);
    return FCursor->Eof();
}

void TDbQuery::Next() {
    if (!FCursor)
        throw Exception(NotOpen);
    Guarded(FSecrets, [&] { FCursor->Next(); });
}

std::string TDbQuery::FieldByName(const std::string& name) const {
    if (!FCursor)
        throw Exception(NotOpen);
    return Guarded(FSecrets, [&] { return FCursor->Field(name); });
}

// Releases only the cursor; the SQL text and parameters remain, so Open can run the query again.
void TDbQuery::Close() {
    FCursor.reset();
}

} // namespace vt
