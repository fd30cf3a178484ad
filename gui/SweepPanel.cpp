#include "gui/SweepPanel.h"

#include "app/TreeRows.h"
#include "sweep/Links.h"
#include "sweep/NeighbourRule.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace {

const int IndexRole = Qt::UserRole + 1;

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

QString NotQueried(const TSweepNeighbour& neighbour) {
    return QStringLiteral("not queried: ") + Text(NotQueriedText(neighbour));
}

} // namespace

TSweepPanel::TSweepPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlSweep"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 0, 4);
    column->setSpacing(2);
    lblTitle = new QLabel(QStringLiteral("Swept switches"), this);
    column->addWidget(lblTitle);
    lstSwitches = new QTreeWidget(this);
    lstSwitches->setObjectName(QStringLiteral("lstSwitches"));
    lstSwitches->setHeaderLabels({QStringLiteral("Switch"), QStringLiteral("Address"), QStringLiteral("Hop"),
                                  QStringLiteral("State")});
    lstSwitches->setRootIsDecorated(true);
    lstSwitches->setUniformRowHeights(true);
    lstSwitches->header()->setStretchLastSection(true);
    column->addWidget(lstSwitches, 1);
    lblMismatches = new QLabel(this);
    lblMismatches->setObjectName(QStringLiteral("lblMismatches"));
    lblMismatches->setWordWrap(true);
    lblMismatches->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblMismatches->setStyleSheet(QStringLiteral("color: rgb(170, 20, 20)"));
    lblMismatches->hide();
    column->addWidget(lblMismatches);
    connect(lstSwitches, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !item->parent())
            emit SwitchSelected(item->data(0, IndexRole).toInt());
    });
}

void TSweepPanel::ShowSwitches(const std::vector<TSweepSwitch>& switches, bool cancelled) {
    const QSignalBlocker quiet(lstSwitches);
    lstSwitches->clear();
    int failed = 0;
    for (std::size_t i = 0; i < switches.size(); ++i) {
        const TSweepSwitch& s = switches[i];
        const bool ok = s.Swept.Error.empty();
        failed += ok ? 0 : 1;
        // A failed switch shows what to check, as a failed query does; the error itself in the tip.
        QString state = ok ? QStringLiteral("done") : Text(s.Advice.empty() ? s.Swept.Error : s.Advice);
        // A switch that answered but whose tree would be empty says why.
        if (ok && s.Interfaces) {
            std::lock_guard lock(s.Interfaces->Lock);
            if (const std::string why = EmptyResultText(*s.Interfaces, false); !why.empty())
                state = QStringLiteral("done: ") + Text(why);
        }
        auto* item = new QTreeWidgetItem(
            lstSwitches, {Text(s.Swept.Name), Text(s.Swept.Address), QString::number(s.Swept.Hop), state});
        item->setData(0, IndexRole, static_cast<int>(i));
        item->setToolTip(3,
                         ok || s.Advice.empty() ? state : Text(s.Swept.Error) + QStringLiteral("\n") + state);
        if (!ok)
            item->setForeground(3, QColor(170, 20, 20));
        // The neighbours this switch led to that were not queried, and why.
        for (const TSweepNeighbour& n : s.Neighbours) {
            if (n.State == TNeighbourState::Swept)
                continue;
            auto* child = new QTreeWidgetItem(item, {Text(n.Name), Text(n.Address), QString(),
                                                     NotQueried(n) + QStringLiteral(", on ") + Text(n.Port)});
            child->setForeground(0, palette().color(QPalette::Disabled, QPalette::Text));
            child->setFlags(child->flags() & ~Qt::ItemIsSelectable);
        }
    }
    lstSwitches->expandAll();
    for (int c = 0; c < 3; ++c)
        lstSwitches->resizeColumnToContents(c);
    lstSwitches->setColumnWidth(0, std::min(lstSwitches->columnWidth(0), 150));
    QString title = QStringLiteral("Swept switches: %1").arg(switches.size());
    if (failed)
        title += QStringLiteral(", %1 failed").arg(failed);
    if (cancelled)
        title += QStringLiteral(" (cancelled)");
    lblTitle->setText(title);
    QStringList mismatches;
    for (const TSweptLink& link : SweptLinks(switches))
        for (const std::string& text : MismatchTexts(link))
            mismatches << Text(text);
    lblMismatches->setText(mismatches.join(QLatin1Char('\n')));
    lblMismatches->setVisible(!mismatches.isEmpty());
}

int TSweepPanel::SwitchCount() const {
    return lstSwitches->topLevelItemCount();
}

QString TSweepPanel::RowText(int index) const {
    const QTreeWidgetItem* item = lstSwitches->topLevelItem(index);
    if (!item)
        return QString();
    QStringList cells;
    for (int c = 0; c < 4; ++c)
        cells << item->text(c);
    return cells.join(QLatin1Char('|'));
}

int TSweepPanel::IndexOf(const QString& address) const {
    for (int i = 0; i < lstSwitches->topLevelItemCount(); ++i)
        if (lstSwitches->topLevelItem(i)->text(1) == address)
            return i;
    return -1;
}

void TSweepPanel::SelectSwitch(int index) {
    if (QTreeWidgetItem* item = lstSwitches->topLevelItem(index)) {
        if (lstSwitches->currentItem() == item)
            emit SwitchSelected(index);
        else
            lstSwitches->setCurrentItem(item);
    }
}

int TSweepPanel::SelectedSwitch() const {
    const QTreeWidgetItem* item = lstSwitches->currentItem();
    return item && !item->parent() ? item->data(0, IndexRole).toInt() : -1;
}
