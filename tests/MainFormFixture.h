#pragma once
// Shared by the window tests and the responsiveness benchmark: a TMainForm that can hold the
// worker right after WM_INTERFACES_READY until the window has handled it, agents for the test
// switch and its neighbour, settings in a private folder, and a recorder of message boxes.
#include "discovery/SNMPThread.h"
#include "gui/Main.h"
#include "shared/vtDialogs.h"
#include "tools/TestAgent.h"

#include <QAbstractButton>
#include <QEvent>
#include <QSemaphore>
#include <QSettings>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTestForm : public TMainForm {
public:
    using TMainForm::TMainForm;
    ~TTestForm() override {
        // Never leave a held worker behind: FormDestroy waits for it.
        GateInterimView = false;
        Gate.release(1000);
    }

    // While set, the worker waits after posting WM_INTERFACES_READY until the window has
    // handled it, so the interim rows are exactly those of the interface stages.
    std::atomic<bool> GateInterimView{false};
    // Runs on the window thread right after a message handler; msg is the message number.
    std::function<void(uint32_t msg, intptr_t wParam)> AfterMessage;

    void PostMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override {
        TMainForm::PostMessage(msg, wParam, lParam);
        if (msg == vt::WM_INTERFACES_READY && GateInterimView)
            Gate.acquire();
    }

protected:
    bool event(QEvent* e) override {
        // The base class takes the posted message over first.
        const bool handled = TMainForm::event(e);
        const auto msg = static_cast<uint32_t>(e->type());
        const bool isMessage = msg == vt::WM_DISCOVERY_PROGRESS || msg == vt::WM_INTERFACES_READY ||
                               msg == vt::WM_DISCOVERY_DONE || msg == vt::WM_STARTUP;
        const intptr_t wParam = isMessage ? static_cast<TWindowMessageEvent*>(e)->WParam : 0;
        if (isMessage && AfterMessage)
            AfterMessage(msg, wParam);
        if (msg == vt::WM_INTERFACES_READY && GateInterimView)
            Gate.release();
        return handled;
    }

private:
    QSemaphore Gate;
};

// A message box as the user saw it.
struct TShownBox {
    QString Title;
    QString Text;
    int Icon = 0;
    QString Details; // under the box's Details button; "" when it has none
};

// Captures every box (ShowMessageDialog and the standard boxes) and presses its first button.
class TBoxRecorder {
public:
    TBoxRecorder() {
        SetDialogRunner([this](QMessageBox& box) {
            Boxes.push_back({box.windowTitle(), box.text(), int(box.icon()), box.detailedText()});
            if (OnBox)
                OnBox(box);
            const auto buttons = box.buttons();
            if (!buttons.isEmpty())
                buttons.first()->click();
        });
    }
    ~TBoxRecorder() { SetDialogRunner({}); }
    std::vector<TShownBox> Boxes;
    std::function<void(QMessageBox&)> OnBox;
};

// The test switch on 127.0.0.21:161 and its LLDP neighbour on 127.0.0.22:161.
struct TTestNetwork {
    TTestNetwork(const std::string& dataDir)
        : Switch("127.0.0.21", 161, "lantor", LoadSnmpRecFile(dataDir + "/switch.snmprec")),
          Neighbour("127.0.0.22", 161, "lantor", LoadSnmpRecFile(dataDir + "/neighbour.snmprec")) {
        Switch.Start();
        Neighbour.Start();
    }
    TTestAgent Switch;
    TTestAgent Neighbour;
};
