#pragma once
// The program's start: application, icon, main window, event loop. main() is only this;
// prepare sees the window before it is shown (the demo's screenshot hooks in there).
#include <functional>

class QPixmap;

class TMainForm;

int RunProgram(int& argc, char** argv, const std::function<void(TMainForm&)>& prepare = {});

// The program's icon at size x size pixels (the window's and the installed desktop entry's).
QPixmap PortledgerIconPixmap(int size);
