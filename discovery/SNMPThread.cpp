#include "discovery/SNMPThread.h"

#include "discovery/SwitchQuery.h"

TSNMPThread::TSNMPThread(vt::TMessageTarget& target) : FTarget(target), FProgress(target) {}

TSNMPThread::~TSNMPThread() {
    WaitFor();
}

void TSNMPThread::Execute() {
    TSwitchQueryHooks hooks;
    hooks.Stop = &FStop;
    const TSwitchQueryResult result =
        RunSwitchQuery(HostAddress, Settings, *Interfaces, FProgress, LogLines, hooks);
    ErrorMessage = result.Error;
    ErrorAdvice = result.Advice;
    Refused = result.Refused;
    LogPath = result.LogPath;
    FProgress.Reset();
    // Last action: the window may free this object once it has seen this message.
    FTarget.PostMessage(vt::WM_DISCOVERY_DONE, 0, 0);
}
