#pragma once
// The "Sweep..." dialog: which prefixes a sweep may send to, how many hops it follows from the
// seed, and how many switches it queries at once. The window keeps what an accepted dialog
// holds with its settings; the next dialog starts from them.
#include "gui/MainSettings.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TSweepDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSweepDialog(QWidget* parent = nullptr);

    // The seed shown at the top (the window's Address box).
    void SetSeed(const QString& seed);
    void SetSettings(const TSweepSettings& settings);
    TSweepSettings Settings() const;

    // Why the fields cannot be used ("" when they can): no prefix, or one that does not parse or
    // is wider than /8.
    QString Problem() const;

    QLabel* lblSeed = nullptr;
    QLineEdit* txtPrefixes = nullptr;
    QSpinBox* spnHops = nullptr;
    QSpinBox* spnParallel = nullptr;
    QCheckBox* chkQueryAnyNeighbour = nullptr;
    QLabel* lblProblem = nullptr;
    QDialogButtonBox* buttons = nullptr;

public slots:
    // Refuses fields with a problem (shown in the dialog); else closes.
    void accept() override;
};
