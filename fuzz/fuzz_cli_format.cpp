// The CLI's JSON and CSV output of rows whose texts come from an agent (any bytes). The JSON
// reads back, by a strict reader, to the same cell texts, and the CSV splits back to the same
// fields, one record per row and child.
#include "cli/CliFormat.h"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// ---- a strict JSON reader, just enough for the CLI's document ----

struct TJson {
    enum TKind { Null, Bool, String, Array, Object } Kind = Null;
    bool Flag = false;
    std::string Text;
    std::vector<TJson> Items;      // array items, or object member values
    std::vector<std::string> Keys; // object member names

    const TJson& operator[](const std::string& key) const {
        for (std::size_t i = 0; i < Keys.size(); ++i)
            if (Keys[i] == key)
                return Items[i];
        std::abort();
    }
};

class TJsonReader {
public:
    explicit TJsonReader(const std::string& text) : FText(text) {}

    TJson Document() {
        TJson value = Value();
        Space();
        Check(FPos == FText.size());
        return value;
    }

private:
    void Space() {
        while (FPos < FText.size() &&
               (FText[FPos] == ' ' || FText[FPos] == '\n' || FText[FPos] == '\r' || FText[FPos] == '\t'))
            ++FPos;
    }

    char Next() {
        Check(FPos < FText.size());
        return FText[FPos++];
    }

    void Expect(const std::string& word) {
        Check(FText.compare(FPos, word.size(), word) == 0);
        FPos += word.size();
    }

    static void PutUtf8(std::string& out, std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    std::string Str() {
        Check(Next() == '"');
        std::string out;
        for (;;) {
            const auto c = static_cast<unsigned char>(Next());
            if (c == '"')
                return out;
            Check(c >= 0x20); // control characters must be escaped
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            const char e = Next();
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t v = 0;
                for (int i = 0; i < 4; ++i) {
                    const char h = Next();
                    const int d = h >= '0' && h <= '9'   ? h - '0'
                                  : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                  : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                         : -1;
                    Check(d >= 0);
                    v = v << 4 | static_cast<std::uint32_t>(d);
                }
                Check(v < 0xD800 || v > 0xDFFF); // the CLI escapes control characters only
                PutUtf8(out, v);
                break;
            }
            default:
                std::abort();
            }
        }
    }

    TJson Value() {
        Space();
        TJson v;
        Check(FPos < FText.size());
        const char c = FText[FPos];
        if (c == '"') {
            v.Kind = TJson::String;
            v.Text = Str();
        } else if (c == 'n') {
            Expect("null");
        } else if (c == 't' || c == 'f') {
            v.Kind = TJson::Bool;
            v.Flag = c == 't';
            Expect(v.Flag ? "true" : "false");
        } else if (c == '[') {
            v.Kind = TJson::Array;
            ++FPos;
            Space();
            if (FText[FPos] == ']') {
                ++FPos;
                return v;
            }
            for (;;) {
                v.Items.push_back(Value());
                Space();
                const char d = Next();
                if (d == ']')
                    break;
                Check(d == ',');
            }
        } else if (c == '{') {
            v.Kind = TJson::Object;
            ++FPos;
            Space();
            if (FText[FPos] == '}') {
                ++FPos;
                return v;
            }
            for (;;) {
                Space();
                std::string key = Str();
                Space();
                Check(Next() == ':');
                v.Keys.push_back(std::move(key));
                v.Items.push_back(Value());
                Space();
                const char d = Next();
                if (d == '}')
                    break;
                Check(d == ',');
            }
        } else {
            std::abort();
        }
        return v;
    }

    const std::string& FText;
    std::size_t FPos = 0;
};

// ---- RFC 4180 records, "\n" between records ----

// What a CSV cell holds for a text: a text a spreadsheet would run as a formula gets a leading
// apostrophe; a plain number does not.
std::string CsvCellOf(const std::string& text) {
    static const std::regex number("[+-]?[0-9]+(\\.[0-9]+)?");
    const bool formula = !text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos &&
                         !std::regex_match(text, number);
    return formula ? "'" + text : text;
}

std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    bool wasQuoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            Check(field.empty() && !wasQuoted); // a quote only opens a field
            quoted = wasQuoted = true;
        } else if (c == ',' || c == '\n') {
            fields.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
            if (c == '\n') {
                records.push_back(std::move(fields));
                fields.clear();
            }
        } else {
            Check(!wasQuoted && c != '\r'); // nothing after a closing quote; CR only quoted
            field += c;
        }
    }
    Check(!quoted && field.empty() && fields.empty()); // the text ends with a whole record
    return records;
}

// The input as rows: texts split at 0x1F; each row takes 14 texts and one flag byte, and
// the texts left over become children of the last row.
std::vector<TTreeRow> RowsOf(const std::string& input) {
    std::vector<std::string> texts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = input.find('\x1F', start);
        texts.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::vector<TTreeRow> rows;
    std::size_t t = 0;
    while (texts.size() - t >= 15 && rows.size() < 4) {
        TTreeRow row;
        for (std::string* field :
             {&row.Port, &row.InterfaceName, &row.Vlan, &row.InterfaceIndex, &row.SwitchMacAddress, &row.Type,
              &row.Speed, &row.Duplex, &row.AdminStatus, &row.OperStatus, &row.DeviceName,
              &row.DeviceMacAddress, &row.Ip, &row.DevicePort})
            *field = texts[t++];
        const std::string& flags = texts[t++];
        const unsigned bits = flags.empty() ? 0 : static_cast<unsigned char>(flags[0]);
        row.IsVirtual = bits & 1;
        row.Cdp = bits & 2;
        row.Lldp = bits & 4;
        rows.push_back(std::move(row));
    }
    if (rows.empty()) {
        rows.emplace_back();
        rows.back().DeviceName = input;
        return rows;
    }
    for (; t + 1 < texts.size(); t += 2)
        rows.back().Children.push_back({texts[t], texts[t + 1], "", ""});
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<TTreeRow> rows = RowsOf(input);

    const TJson doc = TJsonReader(FormatJson(input, input, rows)).Document();
    Check(doc["host"].Text == DisplayText(input) && doc["error"].Text == DisplayText(input));
    const TJson& jsonRows = doc["rows"];
    Check(jsonRows.Kind == TJson::Array && jsonRows.Items.size() == rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TJson& row = jsonRows.Items[r];
        for (int c = 0; c < TreeColumnCount; ++c) {
            const auto col = static_cast<TTreeColumn>(c);
            const TJson& cell = row[JsonFieldName(col)];
            if (col == TTreeColumn::DeviceCDP || col == TTreeColumn::DeviceLLDP)
                Check(cell.Kind == TJson::Bool &&
                      cell.Flag == (col == TTreeColumn::DeviceCDP ? rows[r].Cdp : rows[r].Lldp));
            else if (col == TTreeColumn::SwitchLastChange) // ISO 8601 or null, never the cell text
                Check(rows[r].LastChangeIso.empty()
                          ? cell.Kind == TJson::Null
                          : cell.Kind == TJson::String && cell.Text == rows[r].LastChangeIso);
            else
                Check(cell.Kind == TJson::String && cell.Text == DisplayText(rows[r].CellText(col)));
        }
        const TJson& children = row["children"];
        Check(children.Kind == TJson::Array && children.Items.size() == rows[r].Children.size());
        for (std::size_t i = 0; i < children.Items.size(); ++i) {
            Check(children.Items[i]["deviceName"].Text == DisplayText(rows[r].Children[i].DeviceName));
            Check(children.Items[i]["deviceMacAddress"].Text ==
                  DisplayText(rows[r].Children[i].DeviceMacAddress));
            Check(children.Items[i]["deviceVendor"].Text == DisplayText(rows[r].Children[i].DeviceVendor));
        }
    }

    const auto records = ReadCsv(FormatCsv(rows));
    std::size_t line = 1; // after the header
    for (const TTreeRow& row : rows) {
        Check(line < records.size() && records[line].size() == TreeColumnCount);
        for (int c = 0; c < TreeColumnCount; ++c)
            Check(records[line][static_cast<std::size_t>(c)] ==
                  CsvCellOf(DisplayText(row.CellText(static_cast<TTreeColumn>(c)))));
        ++line;
        for (const TTreeChildRow& child : row.Children) {
            Check(line < records.size() && records[line].size() == TreeColumnCount);
            for (int c = 0; c < TreeColumnCount; ++c)
                Check(records[line][static_cast<std::size_t>(c)] ==
                      CsvCellOf(DisplayText(ChildCellText(child, static_cast<TTreeColumn>(c)))));
            ++line;
        }
    }
    Check(line == records.size());
    (void)FormatText(rows);
    return 0;
}
