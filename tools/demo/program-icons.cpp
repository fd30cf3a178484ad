// Writes both programs' icons as PNG files for the desktop entries of an installation:
//   program-icons FOLDER   ->  FOLDER/hicolor/<N>x<N>/apps/{portledger,batchrun}.png
// Drawn by the same code as the windows' icons, so the two never differ. Runs offscreen.
#include "batchrun/Program.h"
#include "gui/Program.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: program-icons FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(folder) || !PortledgerIconPixmap(size).save(folder + "/portledger.png") ||
            !BatchrunIconPixmap(size).save(folder + "/batchrun.png")) {
            std::fprintf(stderr, "program-icons: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
