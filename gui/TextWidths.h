#pragma once
// Finds the widest of many texts without shaping every one of them: an estimate from cached
// character and pair advances picks the few candidates near the top, and only those are
// measured exactly. Best fit over ten thousand rows stays a matter of milliseconds.
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <vector>

class TTextWidths {
public:
    explicit TTextWidths(const QFont& font);

    // Width as QFontMetrics::horizontalAdvance gives it.
    int Exact(const QString& text) const { return metrics.horizontalAdvance(text); }
    // Close to Exact (within a pixel or two) for texts of simple scripts.
    qreal Estimate(const QString& text);

private:
    QFontMetrics metrics;
    QFontMetricsF metricsF;
    QHash<char16_t, qreal> advances;
    QHash<quint32, qreal> kerning;
};

// Collects (text, font, extra pixels) and gives the widest text's width plus its extra.
class TWidestText {
public:
    TWidestText(TTextWidths& normal, TTextWidths& bold) : fonts{&normal, &bold} {}
    void Add(const QString& text, bool bold, int extra);
    // 0 when nothing was added.
    int Width();

private:
    struct TItem {
        const QString* Text;
        bool Bold;
        int Extra;
        qreal Estimate;
    };
    TTextWidths* fonts[2];
    std::vector<TItem> items;
    std::vector<TItem> exact; // texts the estimate cannot be trusted with
};
