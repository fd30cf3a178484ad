#pragma once
// The image list ilLocalStatus: seven 16 x 16 status pictures, drawn here rather than shipped.
#include <QPixmap>

constexpr int StatusImageCount = 7;
constexpr int StatusImageSize = 16;

// 0 green dot, 1 grey dot, 2 yellow dot, 3 white question mark on a blue square, 4 yellow dot,
// 5 red dot, 6 red dot. An index outside 0..6 gives a null pixmap.
QPixmap StatusImage(int index);
