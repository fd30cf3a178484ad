#include "gui/MapView.h"

#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// What a box of the scene stands for.
constexpr int AddressKey = 0;
constexpr int SweptKey = 1;

const QColor SweptFill(0xe8, 0xee, 0xf7);
const QColor SweptLine(0x3b, 0x5b, 0x8c);
const QColor FailedFill(0xfb, 0xe9, 0xe7);
const QColor FailedLine(0xb0, 0x3a, 0x2e);
const QColor FadedLine(0xb4, 0xb4, 0xb4);
const QColor FadedText(0x9a, 0x9a, 0x9a);
const QColor LinkLine(0x4a, 0x4a, 0x4a);
const QColor MismatchLine(0xd0, 0x00, 0x00);

QPointF At(const TMapPoint& p) {
    return {p.X, p.Y};
}

QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

void TMapGraphicsView::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const double factor = std::pow(1.2, steps);
    // Neither smaller than a tenth nor larger than eight times the map's own size.
    const double scale = transform().m11() * factor;
    if (scale < 0.1 || scale > 8)
        return;
    this->scale(factor, factor);
    event->accept();
}

void TMapGraphicsView::mouseDoubleClickEvent(QMouseEvent* event) {
    for (QGraphicsItem* item = itemAt(event->position().toPoint()); item; item = item->parentItem()) {
        if (item->data(AddressKey).isValid()) {
            if (item->data(SweptKey).toBool())
                emit SwitchOpened(item->data(AddressKey).toString());
            event->accept();
            return;
        }
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

TMapView::TMapView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout();
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblMapStatus"));
    btnExportSvg = new QPushButton(QStringLiteral("Export SVG..."), this);
    btnExportSvg->setObjectName(QStringLiteral("btnExportSvg"));
    btnExportSvg->setAutoDefault(false);
    btnExportSvg->setEnabled(false);
    row->addWidget(lblStatus, 1);
    row->addWidget(btnExportSvg);
    column->addLayout(row);
    View = new TMapGraphicsView(this);
    View->setObjectName(QStringLiteral("gvMap"));
    View->setScene(new QGraphicsScene(View));
    View->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    View->setDragMode(QGraphicsView::ScrollHandDrag);
    View->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    View->setBackgroundBrush(Qt::white);
    column->addWidget(View, 1);
    connect(View, &TMapGraphicsView::SwitchOpened, this, &TMapView::SwitchOpened);
    connect(btnExportSvg, &QPushButton::clicked, this, &TMapView::ExportSvgClick);
    connect(this, &TMapView::LayoutReady, this, &TMapView::TakeLayout, Qt::QueuedConnection);
}

TMapView::~TMapView() {
    JoinWorker();
}

void TMapView::JoinWorker() {
    if (FWorker.joinable())
        FWorker.join();
}

void TMapView::Clear() {
    JoinWorker();
    ++FGeneration;
    FMap = {};
    FLayingOut = false;
    View->scene()->clear();
    lblStatus->clear();
    btnExportSvg->setEnabled(false);
}

void TMapView::ShowMap(TNetworkMap map) {
    // A layout still running is for a map that is going: it ends first.
    JoinWorker();
    FMap = std::move(map);
    const int generation = ++FGeneration;
    View->scene()->clear();
    btnExportSvg->setEnabled(false);
    FLayingOut = true;
    lblStatus->setText(QStringLiteral("Laying out the map of %1 switches...").arg(FMap.Nodes.size()));
    FWorker = std::thread([this, map = FMap, generation] {
        std::unique_ptr<TMapLayout> layout;
        std::string failed;
        try {
            layout = std::make_unique<TMapLayout>(LayoutMap(map));
        } catch (const std::exception& e) {
            failed = e.what();
        }
        {
            std::lock_guard lock(FLock);
            FReady = std::move(layout);
            FFailed = failed;
            FReadyGeneration = generation;
        }
        emit LayoutReady();
    });
}

void TMapView::TakeLayout() {
    JoinWorker();
    std::unique_ptr<TMapLayout> layout;
    std::string failed;
    int generation = 0;
    {
        std::lock_guard lock(FLock);
        layout = std::move(FReady);
        failed = FFailed;
        generation = FReadyGeneration;
    }
    if (generation != FGeneration)
        return;
    FLayingOut = false;
    if (!layout) {
        lblStatus->setText(QStringLiteral("The map could not be drawn: ") + Text(failed));
    } else {
        Draw(*layout);
        int mismatches = 0;
        int swept = 0;
        for (const auto& e : FMap.Edges)
            mismatches += e.Mismatches.empty() ? 0 : 1;
        for (const auto& n : FMap.Nodes)
            swept += n.Swept ? 1 : 0;
        QString text = QStringLiteral("%1 switches swept, %2 neighbours not swept, %3 links")
                           .arg(swept)
                           .arg(static_cast<int>(FMap.Nodes.size()) - swept)
                           .arg(FMap.Edges.size());
        if (mismatches)
            text += QStringLiteral(", %1 with a mismatch (red)").arg(mismatches);
        if (FMap.Edges.empty())
            text += QStringLiteral(": the sweep saw no CDP or LLDP neighbour");
        lblStatus->setText(text + QStringLiteral(". Double-click a switch to open it."));
        btnExportSvg->setEnabled(!FMap.Nodes.empty());
    }
    emit MapShown();
}

void TMapView::Draw(const TMapLayout& layout) {
    QGraphicsScene* scene = View->scene();
    scene->clear();
    QFont nameFont = font();
    nameFont.setBold(true);
    const QFont addressFont = font();
    QFont portFont = font();
    portFont.setPointSizeF(std::max(6.0, font().pointSizeF() - 1.5));

    for (std::size_t i = 0; i < FMap.Edges.size() && i < layout.Edges.size(); ++i) {
        const TMapEdge& e = FMap.Edges[i];
        const TMapLayout::TEdgePath& p = layout.Edges[i];
        if (p.Spline.empty())
            continue;
        QPainterPath path(At(p.Spline[0]));
        for (std::size_t k = 1; k + 2 < p.Spline.size(); k += 3)
            path.cubicTo(At(p.Spline[k]), At(p.Spline[k + 1]), At(p.Spline[k + 2]));
        const bool mismatch = !e.Mismatches.empty();
        const bool faded = !FMap.Nodes[e.To].Swept;
        QPen pen(mismatch ? MismatchLine : faded ? FadedLine : LinkLine, mismatch ? 2.5 : 1.2);
        if (faded)
            pen.setStyle(Qt::DashLine);
        auto* line = scene->addPath(path, pen);
        QString tip;
        for (const auto& m : e.Mismatches)
            tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + Text(m);
        line->setToolTip(tip);
        for (const auto& [text, at] : {std::pair{e.FromPort, p.FromLabel}, std::pair{e.ToPort, p.ToLabel}}) {
            if (text.empty())
                continue;
            // On a white ground of its own, so that a line under it does not cross it out.
            const QRectF r = QFontMetricsF(portFont).boundingRect(Text(text)).adjusted(-2, 0, 2, 0);
            auto* ground = scene->addRect(QRectF(At(at) - QPointF(r.width() / 2, r.height() / 2), r.size()),
                                          Qt::NoPen, QColor(255, 255, 255, 220));
            ground->setZValue(1);
            auto* label = new QGraphicsSimpleTextItem(Text(text), ground);
            label->setFont(portFont);
            label->setBrush(mismatch ? MismatchLine : faded ? FadedText : QColor(0x40, 0x40, 0x40));
            label->setPos(ground->rect().topLeft() + QPointF(2, 0));
            ground->setToolTip(tip);
        }
    }

    for (std::size_t i = 0; i < FMap.Nodes.size() && i < layout.Nodes.size(); ++i) {
        const TMapNode& n = FMap.Nodes[i];
        const TMapLayout::TNodeBox& b = layout.Nodes[i];
        const QString name = Text(n.Name);
        const QString address = Text(n.Address);
        const QString first = name.isEmpty() ? address : name;
        const QString second = name.isEmpty() ? QString() : address;
        // Qt's fonts are not Graphviz's estimate: the box grows around its centre to hold them.
        const double textWidth = std::max(QFontMetricsF(nameFont).horizontalAdvance(first),
                                          QFontMetricsF(addressFont).horizontalAdvance(second));
        const double lineHeight = QFontMetricsF(addressFont).height();
        const double width = std::max(b.Width, textWidth + 16);
        const double height = std::max(b.Height, lineHeight * (second.isEmpty() ? 1 : 2) + 8);
        const QRectF r(b.Centre.X - width / 2, b.Centre.Y - height / 2, width, height);
        QPainterPath outline;
        outline.addRoundedRect(r, 5, 5);
        QPen pen(n.Failed ? FailedLine : n.Swept ? SweptLine : FadedLine, 1.2);
        if (!n.Swept || n.Failed)
            pen.setStyle(Qt::DashLine);
        auto* box = scene->addPath(outline, pen,
                                   n.Failed  ? FailedFill
                                   : n.Swept ? SweptFill
                                             : QColor(Qt::white));
        box->setZValue(2);
        box->setData(AddressKey, address);
        box->setData(SweptKey, n.Swept && !n.Failed);
        box->setToolTip(n.Swept ? (n.Failed ? QStringLiteral("Swept, but the query failed")
                                            : QStringLiteral("Double-click to open this switch"))
                                : QStringLiteral("Not swept: outside the allowed addresses, beyond the hop "
                                                 "limit, or not a switch"));
        const QColor ink = n.Swept ? QColor(Qt::black) : FadedText;
        auto* top = new QGraphicsSimpleTextItem(first, box);
        top->setFont(second.isEmpty() ? addressFont : nameFont);
        top->setBrush(ink);
        const double textTop = r.center().y() - lineHeight * (second.isEmpty() ? 0.5 : 1.0);
        top->setPos(r.center().x() - top->boundingRect().width() / 2, textTop);
        if (!second.isEmpty()) {
            auto* bottom = new QGraphicsSimpleTextItem(second, box);
            bottom->setFont(addressFont);
            bottom->setBrush(ink);
            bottom->setPos(r.center().x() - bottom->boundingRect().width() / 2, textTop + lineHeight);
        }
    }
    scene->setSceneRect(scene->itemsBoundingRect().adjusted(-20, -20, 20, 20));
    // A hidden view has no size of its own yet.
    FNeedsFit = !isVisible();
    if (!FNeedsFit)
        Fit();
}

void TMapView::Fit() {
    FNeedsFit = false;
    View->resetTransform();
    const QRectF whole = View->scene()->sceneRect();
    if (whole.width() > View->viewport()->width() || whole.height() > View->viewport()->height())
        View->fitInView(whole, Qt::KeepAspectRatio);
    View->centerOn(whole.center());
}

void TMapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (FNeedsFit)
        Fit();
}

bool TMapView::ExportSvg(const QString& path, QString& error) const {
    std::string svg;
    try {
        svg = MapSvg(FMap);
    } catch (const std::exception& e) {
        error = Text(e.what());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(svg.data(), static_cast<qint64>(svg.size())) != static_cast<qint64>(svg.size()) ||
        !file.flush()) {
        error = QStringLiteral("%1 could not be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

void TMapView::ExportSvgClick() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export SVG"), QStringLiteral("sweep-map.svg"),
                                     QStringLiteral("SVG files (*.svg)"));
    if (path.isEmpty())
        return;
    QString error;
    if (ExportSvg(path, error))
        lblStatus->setText(QStringLiteral("The map was written to %1.").arg(path));
    else
        lblStatus->setText(error);
}
