// batchrun-snapshot: Batchrun as shipped, plus a hook that saves the window as the PNG named by
// $BATCHRUN_SNAPSHOT and quits (the README's picture). Not part of the shipped program.
#include "batchrun/Main.h"
#include "batchrun/Program.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* snapshot = std::getenv("BATCHRUN_SNAPSHOT");
    if (!snapshot || !*snapshot) {
        std::fprintf(stderr, "batchrun-snapshot: set BATCHRUN_SNAPSHOT to the picture's path\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(snapshot);
    return RunProgram(argc, argv, [&path](TfrmMain& form) {
        QTimer::singleShot(400, &form,
                           [&form, path] { QApplication::exit(form.grab().save(path, "PNG") ? 0 : 1); });
    });
}
