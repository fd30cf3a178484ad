#pragma once
// A Qt program's start, the same for both programs: application, process arguments, name,
// icon, main window, event loop. prepare sees the window before it is shown (the screenshot
// programs hook in there).
#include "platform/ProcessInfo.h"
#include "platform/vtVerInfo.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstring>
#include <functional>
#include <iostream>

template <class TForm>
int RunMainForm(int& argc, char** argv, const QString& name, QPixmap (*iconPixmap)(int size),
                const std::function<void(TForm&)>& prepare) {
    // --version or /VERSION prints the version resource's texts and opens no window.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0 ||
            QString::fromLocal8Bit(argv[i]).compare(QStringLiteral("/VERSION"), Qt::CaseInsensitive) == 0) {
            std::cout << ProgramVersionText(name.toStdString());
            return 0;
        }
#ifdef _WIN32
    // The Windows build's Qt has no DirectWrite, and its GDI font engine leaves the text of line
    // edits undrawn under wine: FreeType draws every text alike. QT_QPA_PLATFORM still wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
    QApplication app(argc, argv);
    // After the toolkit has taken its own options out of argv.
    vt::SetProcessArguments(argc, argv);
    QApplication::setApplicationName(name);
    // The icon's pixmaps need the application; these are the sizes a desktop asks a window for.
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(iconPixmap(size));
    QApplication::setWindowIcon(icon);

    TForm form;
    if (prepare)
        prepare(form);
    form.show();
    return QApplication::exec();
}
