// Store and restore of the ctlData layout: one group per column (named after the column) and
// one per band ("Band0", "Band1") under the layout key.
#include "gui/BandHeader.h"
#include "gui/ResultTree.h"
#include "gui/ResultTreeColumns.h"

#include <QHeaderView>
#include <QSettings>
#include <QTreeView>

#include <algorithm>
#include <optional>

namespace {

constexpr int kMaxWidth = 10000;

QString BandGroup(int band) {
    return QStringLiteral("Band%1").arg(band);
}

// Settings files hold text; a value that is not a whole number is ignored.
std::optional<int> IntValue(const QSettings& settings, const QString& name) {
    if (!settings.contains(name))
        return std::nullopt;
    bool ok = false;
    const int value = settings.value(name).toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<bool> BoolValue(const QSettings& settings, const QString& name) {
    if (!settings.contains(name))
        return std::nullopt;
    const QString text = settings.value(name).toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

} // namespace

void TResultTree::StoreLayout(QSettings& settings, const QString& key) const {
    settings.beginGroup(key);
    settings.remove(QString()); // replaces what was there
    const QHeaderView* columns = ctlData->header();
    for (int c = 0; c < TreeColumnCount; ++c) {
        const auto column = static_cast<TTreeColumn>(c);
        // Position among the columns of the same band.
        int colIndex = 0;
        for (int other = 0; other < TreeColumnCount; ++other)
            if (ColumnBand(static_cast<TTreeColumn>(other)) == ColumnBand(column) &&
                ColumnPosition(static_cast<TTreeColumn>(other)) < ColumnPosition(column))
                ++colIndex;
        settings.beginGroup(QString::fromLatin1(ColumnLook(column).Name));
        settings.setValue(QStringLiteral("Visible"), IsColumnVisible(column));
        settings.setValue(QStringLiteral("Index"), ColumnPosition(column));
        settings.setValue(QStringLiteral("LineCount"), 1);
        settings.setValue(QStringLiteral("ColIndex"), colIndex);
        settings.setValue(QStringLiteral("RowIndex"), 0);
        settings.setValue(QStringLiteral("BandIndex"), ColumnBand(column));
        settings.setValue(QStringLiteral("Caption"),
                          QString::fromLatin1(TreeColumns()[static_cast<std::size_t>(c)].Caption));
        settings.setValue(QStringLiteral("SortOrder"), 0);
        settings.setValue(QStringLiteral("SortIndex"), -1);
        settings.setValue(QStringLiteral("RealMinWidth"), columns->minimumSectionSize());
        settings.setValue(QStringLiteral("RealWidth"), ColumnWidth(column));
        settings.endGroup();
    }
    for (int band = 0; band < bandHeader->BandCount(); ++band) {
        settings.beginGroup(BandGroup(band));
        settings.setValue(QStringLiteral("Caption"), bandHeader->BandCaption(band));
        settings.setValue(QStringLiteral("RealMinWidth"), columns->minimumSectionSize());
        settings.setValue(QStringLiteral("RealWidth"), bandHeader->BandWidth(band));
        settings.setValue(QStringLiteral("Visible"), bandHeader->IsBandVisible(band));
        settings.setValue(
            QStringLiteral("Index"),
            static_cast<int>(std::find(bandOrder.begin(), bandOrder.end(), band) - bandOrder.begin()));
        settings.endGroup();
    }
    settings.endGroup();
}

void TResultTree::RestoreLayout(QSettings& settings, const QString& key) {
    settings.beginGroup(key);
    const QStringList groups = settings.childGroups();
    const int bandCount = bandHeader->BandCount();

    // Bands first: their order decides where each column's band sits.
    std::vector<std::pair<int, int>> bandPositions; // stored index, band
    std::vector<int> hiddenBands;
    for (int band = 0; band < bandCount; ++band) {
        int position = band;
        if (groups.contains(BandGroup(band))) {
            settings.beginGroup(BandGroup(band));
            if (const auto index = IntValue(settings, QStringLiteral("Index")); index && *index >= 0)
                position = *index;
            if (const auto visible = BoolValue(settings, QStringLiteral("Visible")); visible && !*visible)
                hiddenBands.push_back(band);
            settings.endGroup();
        }
        bandPositions.emplace_back(position, band);
    }
    std::stable_sort(bandPositions.begin(), bandPositions.end());
    for (std::size_t i = 0; i < bandOrder.size() && i < bandPositions.size(); ++i)
        bandOrder[i] = bandPositions[i].second;

    std::vector<std::pair<int, int>> columnPositions; // stored or current index, column
    std::vector<int> unstored;                        // columns a stored layout does not name
    bool anyStored = false;
    for (int c = 0; c < TreeColumnCount; ++c)
        anyStored =
            anyStored || groups.contains(QString::fromLatin1(ColumnLook(static_cast<TTreeColumn>(c)).Name));
    for (int c = 0; c < TreeColumnCount; ++c) {
        const auto column = static_cast<TTreeColumn>(c);
        const QString name = QString::fromLatin1(ColumnLook(column).Name);
        int position = ColumnPosition(column);
        if (anyStored && !groups.contains(name)) {
            unstored.push_back(c);
            continue;
        }
        if (groups.contains(name)) {
            settings.beginGroup(name);
            if (const auto band = IntValue(settings, QStringLiteral("BandIndex"));
                band && *band >= 0 && *band < bandCount)
                bandOfColumn[static_cast<std::size_t>(c)] = *band;
            if (const auto width = IntValue(settings, QStringLiteral("RealWidth")); width && *width > 0)
                SetColumnWidth(column, std::min(*width, kMaxWidth));
            if (const auto visible = BoolValue(settings, QStringLiteral("Visible")))
                SetColumnVisible(column, *visible);
            if (const auto index = IntValue(settings, QStringLiteral("Index"));
                index && *index >= 0 && *index < TreeColumnCount)
                position = *index;
            settings.endGroup();
        }
        columnPositions.emplace_back(position, c);
    }
    settings.endGroup();

    for (int band : hiddenBands)
        for (int c = 0; c < TreeColumnCount; ++c)
            if (bandOfColumn[static_cast<std::size_t>(c)] == band)
                SetColumnVisible(static_cast<TTreeColumn>(c), false);

    std::stable_sort(columnPositions.begin(), columnPositions.end());
    // A column newer than the stored layout goes back beside the column it follows by default.
    for (const int c : unstored) {
        auto at = columnPositions.begin();
        for (auto it = columnPositions.begin(); it != columnPositions.end(); ++it)
            if (it->second < c && (at == columnPositions.begin() || it->second > std::prev(at)->second))
                at = std::next(it);
        columnPositions.insert(at, {0, c});
    }
    movingColumns = true;
    for (std::size_t v = 0; v < columnPositions.size(); ++v)
        MoveColumn(static_cast<TTreeColumn>(columnPositions[v].second), static_cast<int>(v));
    movingColumns = false;
    KeepBandsTogether();
    UpdateTreePosition();
    RefreshActions();
    bandHeader->update();
}
