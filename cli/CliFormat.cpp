#include "cli/CliFormat.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// The JSON field of each column, in column order.
const char* const JsonNames[TreeColumnCount] = {"port",
                                                "interfaceName",
                                                "portDescription",
                                                "vlan",
                                                "interfaceIndex",
                                                "switchMacAddress",
                                                "type",
                                                "speed",
                                                "duplex",
                                                "adminStatus",
                                                "operStatus",
                                                "lastChange",
                                                "deviceName",
                                                "deviceMacAddress",
                                                "deviceVendor",
                                                "ip",
                                                "devicePort",
                                                "cdp",
                                                "lldp"};

bool IsCheckColumn(int c) {
    return TreeColumns()[static_cast<std::size_t>(c)].Kind == TCellKind::CheckBox;
}

// All lines of the table or CSV: a row's cells, then one line per child.
std::vector<std::vector<std::string>> Lines(const std::vector<TTreeRow>& rows) {
    std::vector<std::vector<std::string>> lines;
    for (const TTreeRow& row : rows) {
        std::vector<std::string> cells;
        for (int c = 0; c < TreeColumnCount; ++c)
            cells.push_back(row.DisplayCellText(static_cast<TTreeColumn>(c)));
        lines.push_back(std::move(cells));
        for (const TTreeChildRow& child : row.Children) {
            std::vector<std::string> childCells;
            for (int c = 0; c < TreeColumnCount; ++c)
                childCells.push_back(DisplayChildCellText(child, static_cast<TTreeColumn>(c)));
            lines.push_back(std::move(childCells));
        }
    }
    return lines;
}

std::size_t DisplayWidth(const std::string& utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0u) != 0x80u)
            ++n;
    return n;
}

} // namespace

const char* JsonFieldName(TTreeColumn column) {
    return JsonNames[static_cast<int>(column)];
}

namespace {

// "-5", "+3", "-0.25": a number a spreadsheet reads as a number, never as a formula.
bool PlainNumber(const std::string& text) {
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == digits)
        return false;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == fraction)
            return false;
    }
    return i == text.size();
}

} // namespace

std::string CsvField(const std::string& cell) {
    // An agent's text that a spreadsheet would run as a formula ("=HYPERLINK(...)") is shown as
    // text: a leading apostrophe.
    const bool formula = !cell.empty() &&
                         std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos &&
                         !PlainNumber(cell);
    const std::string text = formula ? "'" + cell : cell;
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string FormatJson(const std::string& host, const std::string& error, const std::vector<TTreeRow>& rows) {
    std::string out = "{\"host\": " + JsonString(DisplayText(host)) +
                      ", \"error\": " + JsonString(DisplayText(error)) + ", \"rows\": [";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TTreeRow& row = rows[r];
        out += r ? ",\n  {" : "\n  {";
        for (int c = 0; c < TreeColumnCount; ++c) {
            const auto col = static_cast<TTreeColumn>(c);
            out += c ? ", " : "";
            out += "\"";
            out += JsonNames[c];
            out += "\": ";
            if (col == TTreeColumn::DeviceCDP)
                out += row.Cdp ? "true" : "false";
            else if (col == TTreeColumn::DeviceLLDP)
                out += row.Lldp ? "true" : "false";
            else if (col == TTreeColumn::SwitchLastChange)
                out += row.LastChangeIso.empty() ? "null" : JsonString(row.LastChangeIso);
            else
                out += JsonString(row.DisplayCellText(col));
        }
        out += ", \"children\": [";
        for (std::size_t i = 0; i < row.Children.size(); ++i) {
            out += i ? ", " : "";
            out += "{\"deviceName\": " + JsonString(DisplayText(row.Children[i].DeviceName)) +
                   ", \"deviceMacAddress\": " + JsonString(DisplayText(row.Children[i].DeviceMacAddress)) +
                   ", \"deviceVendor\": " + JsonString(DisplayText(row.Children[i].DeviceVendor)) +
                   ", \"ip\": " + JsonString(DisplayText(row.Children[i].Ip)) + "}";
        }
        out += "]}";
    }
    out += rows.empty() ? "]}\n" : "\n]}\n";
    return out;
}

std::string FormatCsv(const std::vector<TTreeRow>& rows) {
    std::string out;
    const auto& columns = TreeColumns();
    for (int c = 0; c < TreeColumnCount; ++c)
        out += (c ? "," : "") + CsvField(columns[static_cast<std::size_t>(c)].Caption);
    out += "\n";
    for (const auto& cells : Lines(rows)) {
        for (int c = 0; c < TreeColumnCount; ++c)
            out += (c ? "," : "") + CsvField(cells[static_cast<std::size_t>(c)]);
        out += "\n";
    }
    return out;
}

std::string FormatText(const std::vector<TTreeRow>& rows) {
    const auto& columns = TreeColumns();
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> header;
    for (const auto& col : columns)
        header.emplace_back(col.Caption);
    lines.push_back(header);
    for (auto& cells : Lines(rows)) {
        for (int c = 0; c < TreeColumnCount; ++c) {
            std::string& cell = cells[static_cast<std::size_t>(c)];
            if (IsCheckColumn(c))
                cell = cell == "true" ? "x" : "";
            // Control characters would break the alignment.
            for (char& ch : cell)
                if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
                    ch = ' ';
        }
        lines.push_back(std::move(cells));
    }
    std::vector<std::size_t> widths(TreeColumnCount, 0);
    for (const auto& cells : lines)
        for (std::size_t c = 0; c < widths.size(); ++c)
            widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
    std::string out;
    for (const auto& cells : lines) {
        std::string line;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const std::string pad(widths[c] - DisplayWidth(cells[c]), ' ');
            const bool right = columns[c].CellAlign == TCellAlign::Right && &cells != &lines.front();
            line += c ? "  " : "";
            line += right ? pad + cells[c] : cells[c] + pad;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out += line + "\n";
    }
    return out;
}

std::string FormatRows(TCliFormat format, const std::string& host, const std::string& error,
                       const std::vector<TTreeRow>& rows) {
    switch (format) {
    case TCliFormat::Json:
        return FormatJson(host, error, rows);
    case TCliFormat::Csv:
        return FormatCsv(rows);
    case TCliFormat::Text:
        break;
    }
    return FormatText(rows);
}

std::string FormatFailure(const std::string& address, const std::string& error, const std::string& advice,
                          bool refused) {
    const std::string prefix = "portledger-cli: ";
    // The run's texts break lines with CR LF: one line here.
    auto oneLine = [](const std::string& text) {
        std::string line;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            line += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
        }
        return DisplayText(line);
    };
    if (!advice.empty()) {
        std::string out = prefix + oneLine(advice) + "\n";
        if (!refused && !error.empty())
            out += prefix + "detail: " + oneLine(error) + "\n";
        return out;
    }
    if (!error.empty())
        return prefix + oneLine(error) + "\n";
    return prefix + "no interfaces found at " + address + "\n";
}
