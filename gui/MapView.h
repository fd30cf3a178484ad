#pragma once
// The map of the last sweep: its switches as boxes with name and address, the neighbours it did
// not query faded, and the links between them with the port at each end; a link whose ends
// disagree on duplex or speed is red. Graphviz lays it out on a thread of its own, so that the
// window goes on answering; the view draws it. The wheel zooms, dragging pans, a double-click
// on a swept switch opens it.
#include "map/NetworkMap.h"

#include <QGraphicsView>
#include <QWidget>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QLabel;
class QPushButton;

class TMapGraphicsView : public QGraphicsView {
    Q_OBJECT
public:
    using QGraphicsView::QGraphicsView;

signals:
    // A swept switch's box was double-clicked.
    void SwitchOpened(const QString& address);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TMapView : public QWidget {
    Q_OBJECT
public:
    explicit TMapView(QWidget* parent = nullptr);
    ~TMapView() override;

    // Lays the map out in the background and draws it when done; replaces what was shown.
    void ShowMap(TNetworkMap map);
    void Clear();
    const TNetworkMap& Map() const { return FMap; }
    // True from ShowMap until the layout is drawn.
    bool LayingOut() const { return FLayingOut; }
    // Writes the map as SVG (Graphviz's own drawing). False with the reason in error.
    bool ExportSvg(const QString& path, QString& error) const;

    QLabel* lblStatus = nullptr;
    QPushButton* btnExportSvg = nullptr;
    TMapGraphicsView* View = nullptr;

signals:
    void SwitchOpened(const QString& address);
    // The layout is drawn (or failed: the status says why).
    void MapShown();
    // From the layout's thread: its result waits to be taken.
    void LayoutReady();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TakeLayout();
    // The whole map in view when it is larger than the view, else at its own size, centred.
    void Fit();
    void Draw(const TMapLayout& layout);
    void ExportSvgClick();
    void JoinWorker();

    TNetworkMap FMap;
    bool FLayingOut = false;
    bool FNeedsFit = false; // drawn while hidden: fitted when first shown
    int FGeneration = 0;
    std::thread FWorker;
    std::mutex FLock; // guards what the worker hands over
    std::unique_ptr<TMapLayout> FReady;
    std::string FFailed;
    int FReadyGeneration = 0;
};
