#include "gui/TextWidths.h"

#include <algorithm>
#include <cmath>

namespace {

// Candidates within this many pixels of the widest estimate are measured exactly.
constexpr qreal kSlack = 4.0;

// Latin, Greek and Cyrillic letters without combining marks shape one glyph per character.
bool SimpleScript(const QString& text) {
    for (QChar ch : text)
        if (ch.unicode() >= 0x0300 && !(ch.unicode() >= 0x0370 && ch.unicode() < 0x0530))
            return false;
    return true;
}

} // namespace

TTextWidths::TTextWidths(const QFont& font) : metrics(font), metricsF(font) {}

qreal TTextWidths::Estimate(const QString& text) {
    qreal width = 0;
    char16_t previous = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        auto a = advances.constFind(c);
        if (a == advances.cend())
            a = advances.insert(c, metricsF.horizontalAdvance(ch));
        width += *a;
        if (previous) {
            const quint32 pair = (quint32(previous) << 16) | c;
            auto k = kerning.constFind(pair);
            if (k == kerning.cend()) {
                const QChar both[2] = {QChar(previous), ch};
                const qreal adjust =
                    metricsF.horizontalAdvance(QString(both, 2)) - advances.value(previous) - *a;
                k = kerning.insert(pair, adjust);
            }
            width += *k;
        }
        previous = c;
    }
    return width;
}

void TWidestText::Add(const QString& text, bool bold, int extra) {
    if (text.isEmpty())
        return;
    if (!SimpleScript(text)) {
        exact.push_back({&text, bold, extra, 0});
        return;
    }
    items.push_back({&text, bold, extra, fonts[bold ? 1 : 0]->Estimate(text) + extra});
}

int TWidestText::Width() {
    int widest = 0;
    for (const TItem& item : exact)
        widest = std::max(widest, fonts[item.Bold ? 1 : 0]->Exact(*item.Text) + item.Extra);
    qreal top = 0;
    for (const TItem& item : items)
        top = std::max(top, item.Estimate);
    QHash<QString, int> measured[2];
    for (const TItem& item : items) {
        if (item.Estimate < top - kSlack)
            continue;
        auto& cache = measured[item.Bold ? 1 : 0];
        auto m = cache.constFind(*item.Text);
        if (m == cache.cend())
            m = cache.insert(*item.Text, fonts[item.Bold ? 1 : 0]->Exact(*item.Text));
        widest = std::max(widest, *m + item.Extra);
    }
    items.clear();
    exact.clear();
    return widest;
}
