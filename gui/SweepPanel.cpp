#include "gui/SweepPanel.h"

#include "app/TreeRows.h"
#include "sweep/Links.h"
#include "sweep/NeighbourRule.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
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

const QColor FailedColour(170, 20, 20);
// Room either side of a cell's text, as the view's own style leaves it.
const int TextPadding = 6;

// A failed switch shows what to check, as a failed query does; the error itself in the tip.
QString FailedText(const TSweepSwitch& s) {
    return Text(s.Advice.empty() ? s.Swept.Error : s.Advice);
}

QString StateText(const TSweepSwitchView& view, bool cancelling) {
    switch (view.Status.State) {
    case TSwitchState::Queued:
        return cancelling ? QStringLiteral("not queried: the sweep was cancelled") : QStringLiteral("queued");
    case TSwitchState::Running:
        return cancelling ? QStringLiteral("running, cancelling")
                          : QStringLiteral("running %1%").arg(view.Status.Percent);
    case TSwitchState::Done:
        return QStringLiteral("done");
    case TSwitchState::Failed:
        return FailedText(view.Switch);
    case TSwitchState::Interrupted:
        break;
    }
    return QStringLiteral("cancelled while running");
}

// The neighbours a switch led to that were not queried, and why, under its row.
void AddNotQueried(QTreeWidgetItem* item, const TSweepSwitch& s, const QColor& grey) {
    for (const TSweepNeighbour& n : s.Neighbours) {
        if (n.State == TNeighbourState::Swept)
            continue;
        auto* child = new QTreeWidgetItem(item, {Text(n.Name), Text(n.Address), QString(),
                                                 NotQueried(n) + QStringLiteral(", on ") + Text(n.Port)});
        child->setForeground(0, grey);
        child->setFlags(child->flags() & ~Qt::ItemIsSelectable);
    }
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
        QString state = ok ? QStringLiteral("done") : FailedText(s);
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
            item->setForeground(3, FailedColour);
        AddNotQueried(item, s, palette().color(QPalette::Disabled, QPalette::Text));
    }
    lstSwitches->expandAll();
    FitColumns();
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

void TSweepPanel::UpdateSwitches(const std::vector<TSweepSwitchView>& switches, bool cancelling) {
    const QSignalBlocker quiet(lstSwitches);
    // Fewer switches than rows: another sweep's list.
    if (static_cast<int>(switches.size()) < lstSwitches->topLevelItemCount())
        lstSwitches->clear();
    int ended = 0;
    int failed = 0;
    for (std::size_t i = 0; i < switches.size(); ++i) {
        const TSweepSwitchView& view = switches[i];
        const TSweepSwitch& s = view.Switch;
        QTreeWidgetItem* item = lstSwitches->topLevelItem(static_cast<int>(i));
        if (!item) {
            item = new QTreeWidgetItem(lstSwitches);
            item->setData(0, IndexRole, static_cast<int>(i));
        }
        const bool over =
            view.Status.State == TSwitchState::Done || view.Status.State == TSwitchState::Failed;
        ended += over ? 1 : 0;
        failed += view.Status.State == TSwitchState::Failed ? 1 : 0;
        // The name its neighbour reported, until the sweep's end names it.
        item->setText(0, Text(s.Swept.Name.empty() ? view.Status.Name : s.Swept.Name));
        item->setText(1, Text(s.Swept.Address));
        item->setText(2, QString::number(s.Swept.Hop));
        const QString state = StateText(view, cancelling);
        item->setText(3, state);
        item->setToolTip(3, view.Status.State == TSwitchState::Failed && !s.Advice.empty()
                                ? Text(s.Swept.Error) + QStringLiteral("\n") + state
                                : state);
        if (view.Status.State == TSwitchState::Failed)
            item->setForeground(3, FailedColour);
        if (over && item->childCount() == 0) {
            AddNotQueried(item, s, palette().color(QPalette::Disabled, QPalette::Text));
            item->setExpanded(true);
        }
    }
    FitColumns();
    QString title = QStringLiteral("Sweeping: %1 of %2 switches through").arg(ended).arg(switches.size());
    if (failed)
        title += QStringLiteral(", %1 failed").arg(failed);
    if (cancelling)
        title += QStringLiteral(" (cancelling)");
    lblTitle->setText(title);
}

void TSweepPanel::FitColumns() {
    for (int c = 0; c < 3; ++c)
        lstSwitches->resizeColumnToContents(c);
    lstSwitches->setColumnWidth(0, std::min(lstSwitches->columnWidth(0), 150));
}

int TSweepPanel::ContentWidth() const {
    int width = 0;
    for (int c = 0; c < 3; ++c)
        width += lstSwitches->columnWidth(c);
    // The state column is the last and stretches: its width is its widest text.
    const QFontMetrics metrics = lstSwitches->fontMetrics();
    int state = lstSwitches->header()->sectionSizeHint(3);
    const auto fit = [&](const QTreeWidgetItem* item) {
        state = std::max(state, metrics.horizontalAdvance(item->text(3)) + 2 * TextPadding);
    };
    for (int i = 0; i < lstSwitches->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstSwitches->topLevelItem(i);
        fit(item);
        for (int c = 0; item->isExpanded() && c < item->childCount(); ++c)
            fit(item->child(c));
    }
    width += state;
    const QMargins margins = layout()->contentsMargins();
    return width + 2 * lstSwitches->frameWidth() + lstSwitches->verticalScrollBar()->sizeHint().width() +
           margins.left() + margins.right();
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
