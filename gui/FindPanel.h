#pragma once
// The Find box above the result tree: a MAC (any notation, or its start), an IP address or a
// piece of a name, answered from the store of sightings in a small table, newest first, each
// place marked "current" (where the device is now) or "earlier". A double-click on an answer
// asks the window to open that switch with the port selected.
#include "store/SightingStore.h"

#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TFindPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFindPanel(QWidget* parent = nullptr);

    // One row per place, newest last-seen first; an empty answer says so.
    void ShowResult(const TFindResult& result);
    // A text that is no search (a broken MAC notation, the store's error).
    void ShowProblem(const QString& text);
    void Clear();

    int AnswerCount() const;
    // An answer's cells, "|"-separated, in column order.
    QString AnswerText(int row) const;
    // Activates an answer as a double-click does.
    void OpenAnswer(int row);

    QLineEdit* txtFind = nullptr;
    QPushButton* btnFind = nullptr;
    QLabel* lblAnswer = nullptr;
    QTableWidget* tblFound = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void FindRequested(const QString& text);
    // mac: the device's, for its own row under a port with several devices.
    void PlaceOpened(const QString& switchAddress, int ifIndex, const QString& mac);
};
