#pragma once
// Output of portledger-cli: the tree's rows as an aligned table, as CSV or as JSON. Every cell
// is the text the tree shows in the collapsed state, decoded as UTF-8 where valid, else as
// Latin-1.
#include "app/TreeRows.h"
#include "cli/CliOptions.h"
#include "platform/JsonText.h"

#include <string>
#include <vector>

// {"host": ..., "error": ..., "rows": [{"port", ..., "cdp", "lldp", "children": [...]}]}
// The JSON field of a column's cell ("port", "deviceMacAddress", ...).
const char* JsonFieldName(TTreeColumn column);

std::string FormatJson(const std::string& host, const std::string& error, const std::vector<TTreeRow>& rows);
// Header of the column captions, then one line per row, children after their port row.
// Check-box cells are "true" or "false".
std::string FormatCsv(const std::vector<TTreeRow>& rows);
// The same lines as an aligned table; checked boxes show "x".
std::string FormatText(const std::vector<TTreeRow>& rows);

std::string FormatRows(TCliFormat format, const std::string& host, const std::string& error,
                       const std::vector<TTreeRow>& rows);

// A CSV field, quoted when it holds a comma, a quote or a line break. A cell that begins with
// =, +, -, @, a tab or a CR gets a leading ' so that a spreadsheet shows it as text and never
// runs it as a formula; a plain number ("-5") stays as it is.
std::string CsvField(const std::string& text);

// What a failed query says on stderr, one "portledger-cli: " line each: the plain sentence
// (advice) first, then the run's own text as a detail line. A refusal at once is said alone:
// the run's "retries reached" would contradict it. Without advice, the error alone; without
// either, that nothing was found at address.
std::string FormatFailure(const std::string& address, const std::string& error, const std::string& advice,
                          bool refused);
