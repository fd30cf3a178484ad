// batchrun-snapshot: Batchrun as shipped, plus a hook that saves the window as the PNG named by
// $BATCHRUN_SNAPSHOT and quits (the README's picture). With BATCHRUN_SNAPSHOT_RUN=1 it presses
// Run first and saves the window with the box that ends the run over it (the Windows demo's
// picture of a script run). Not part of the shipped program.
#include "batchrun/Main.h"
#include "batchrun/Program.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const char* snapshot = std::getenv("BATCHRUN_SNAPSHOT");
    if (!snapshot || !*snapshot) {
        std::fprintf(stderr, "batchrun-snapshot: set BATCHRUN_SNAPSHOT to the picture's path\n");
        return 2;
    }
    const char* run = std::getenv("BATCHRUN_SNAPSHOT_RUN");
    const bool pressRun = run && std::strcmp(run, "1") == 0;
    const QString path = QString::fromLocal8Bit(snapshot);
    return RunProgram(argc, argv, [&path, pressRun](TfrmMain& form) {
        if (!pressRun) {
            QTimer::singleShot(400, &form,
                               [&form, path] { QApplication::exit(form.grab().save(path, "PNG") ? 0 : 1); });
            return;
        }
        form.MessageBoxRunner = [&form, path](QMessageBox& box) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(box.windowTitle()), qPrintable(box.text()));
            box.show();
            QApplication::processEvents();
            QPixmap shot = form.grab();
            const QPixmap over = box.grab();
            QPainter painter(&shot);
            painter.drawPixmap((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2, over);
            painter.end();
            const bool saved = shot.save(path, "PNG");
            box.accept();
            QTimer::singleShot(0, &form, [saved] { QApplication::exit(saved ? 0 : 1); });
        };
        QTimer::singleShot(400, &form, [&form] { form.btnRun->click(); });
    });
}
