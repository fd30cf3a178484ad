#include "gui/SweepDialog.h"

#include "sweep/Prefixes.h"
#include "sweep/Sweep.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QStringList PrefixTexts(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
}

} // namespace

TSweepDialog::TSweepDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SweepDialog"));
    setWindowTitle(QStringLiteral("Sweep"));
    auto* column = new QVBoxLayout(this);
    lblSeed = new QLabel(this);
    lblSeed->setObjectName(QStringLiteral("lblSeed"));
    column->addWidget(lblSeed);

    auto* form = new QFormLayout;
    txtPrefixes = new QLineEdit(this);
    txtPrefixes->setObjectName(QStringLiteral("txtPrefixes"));
    txtPrefixes->setPlaceholderText(QStringLiteral("10.20.0.0/16 10.30.0.0/16"));
    txtPrefixes->setMinimumWidth(260);
    txtPrefixes->setToolTip(
        QStringLiteral("Neighbours outside these prefixes are listed, never queried; none "
                       "wider than /8 (IPv6: /32)"));
    form->addRow(QStringLiteral("Allowed prefixes"), txtPrefixes);
    spnHops = new QSpinBox(this);
    spnHops->setObjectName(QStringLiteral("spnHops"));
    spnHops->setRange(SweepLimits::Hops.Min, SweepLimits::Hops.Max);
    form->addRow(QStringLiteral("Hop limit"), spnHops);
    spnParallel = new QSpinBox(this);
    spnParallel->setObjectName(QStringLiteral("spnParallel"));
    spnParallel->setRange(SweepLimits::Parallel.Min, SweepLimits::Parallel.Max);
    form->addRow(QStringLiteral("Switches at once"), spnParallel);
    column->addLayout(form);
    chkQueryAnyNeighbour =
        new QCheckBox(QStringLiteral("Query every neighbour, not only switches and routers"), this);
    chkQueryAnyNeighbour->setObjectName(QStringLiteral("chkQueryAnyNeighbour"));
    chkQueryAnyNeighbour->setToolTip(
        QStringLiteral("Off: only neighbours that report bridge or router capability over CDP or LLDP are "
                       "queried; the others are listed as \"not a switch\".\nWarning: on, laptops, phones "
                       "and printers inside the prefixes receive the community (in clear text in v1 and v2c) "
                       "or v3 requests."));
    column->addWidget(chkQueryAnyNeighbour);

    lblProblem = new QLabel(this);
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    lblProblem->setWordWrap(true);
    lblProblem->setVisible(false);
    column->addWidget(lblProblem);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Sweep"));
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSweepDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSweepDialog::reject);
    SetSettings(TSweepSettings());
}

void TSweepDialog::SetSeed(const QString& seed) {
    lblSeed->setText(QStringLiteral("Seed switch: ") + seed);
}

void TSweepDialog::SetSettings(const TSweepSettings& settings) {
    txtPrefixes->setText(settings.Prefixes);
    spnHops->setValue(settings.HopLimit);
    spnParallel->setValue(settings.Parallel);
    chkQueryAnyNeighbour->setChecked(settings.QueryAnyNeighbour);
}

TSweepSettings TSweepDialog::Settings() const {
    TSweepSettings s;
    s.Prefixes = PrefixTexts(txtPrefixes->text()).join(QLatin1Char(' '));
    s.HopLimit = spnHops->value();
    s.Parallel = spnParallel->value();
    s.QueryAnyNeighbour = chkQueryAnyNeighbour->isChecked();
    return s;
}

QString TSweepDialog::Problem() const {
    const QStringList texts = PrefixTexts(txtPrefixes->text());
    if (texts.isEmpty())
        return QStringLiteral("Enter the prefixes the sweep may query, such as 10.20.0.0/16.");
    for (const QString& t : texts) {
        try {
            ParseAllowedPrefix(t.toStdString());
        } catch (const EPrefix& e) {
            return QString::fromStdString(e.Message());
        }
    }
    return QString();
}

void TSweepDialog::accept() {
    const QString problem = Problem();
    lblProblem->setText(problem);
    lblProblem->setVisible(!problem.isEmpty());
    if (!problem.isEmpty())
        return;
    QDialog::accept();
}
