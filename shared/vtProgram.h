#pragma once
// A Qt program's start, the same for both programs: application, process arguments, name,
// icon, main window, event loop. prepare sees the window before it is shown (the screenshot
// programs hook in there).
#include "platform/ProcessInfo.h"

#include <QApplication>
#include <QIcon>
#include <QString>

#include <functional>

template <class TForm>
int RunMainForm(int& argc, char** argv, const QString& name, QIcon (*icon)(),
                const std::function<void(TForm&)>& prepare) {
    QApplication app(argc, argv);
    // After the toolkit has taken its own options out of argv.
    vt::SetProcessArguments(argc, argv);
    QApplication::setApplicationName(name);
    // The icon's pixmaps need the application.
    QApplication::setWindowIcon(icon());

    TForm form;
    if (prepare)
        prepare(form);
    form.show();
    return QApplication::exec();
}
