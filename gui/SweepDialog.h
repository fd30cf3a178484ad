#pragma once
// The "Sweep..." dialog: which prefixes a sweep may send to, how many hops it follows from the
// seed, and how many switches it queries at once. Accepting it keeps the values with the
// window's settings; the next dialog starts from them.
#include <QDialog>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSettings;
class QSpinBox;

// The sweep's own settings, kept in the "Sweep" group.
struct TSweepSettings {
    QString Prefixes; // "10.20.0.0/16 10.30.0.0/16"
    int HopLimit = 3;
    int Parallel = 8;
    bool QueryAnyNeighbour = false; // not only switches and routers

    static TSweepSettings Read(QSettings& settings);
    void Write(QSettings& settings) const;
};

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
    // Refuses fields with a problem (shown in the dialog); else writes the settings and closes.
    void accept() override;
};
