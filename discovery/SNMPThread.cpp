#include "discovery/SNMPThread.h"

#include "discovery/RunAdvice.h"
#include "discovery/RunLog.h"
#include "discovery/SnmpWalker.h"
#include "discovery/Stages.h"
#include "discovery/VendorRegistry.h"

#include <memory>

TSNMPThread::TSNMPThread(vt::TMessageTarget& target) : FTarget(target), FProgress(target) {}

TSNMPThread::~TSNMPThread() {
    WaitFor();
}

void TSNMPThread::Execute() {
    TRunLog log(LoggingEnabled, LogLines);
    std::unique_ptr<TSnmpWalker> walker;
    try {
        TSnmpSettings settings;
        settings.Credentials = Credentials;
        settings.Credentials.Community = Community;
        settings.TimeoutMs = ClientTimeout;
        settings.Retries = ClientRetries;
        settings.Port = ClientPort;
        settings.VlanTimeoutMs = VlanTimeout;
        settings.VlanRetries = VlanRetries;
        walker = std::make_unique<TSnmpWalker>(std::move(settings));
        TDiscoveryStages stages(*walker, *Interfaces, log, FProgress);
        stages.ArpSources = ArpSources;
        stages.PerVlan = PerVlan;
        stages.Run(HostAddress);
    } catch (const std::exception& e) {
        ErrorMessage = e.what();
        ErrorAdvice = RunErrorAdvice(e, HostAddress, ClientPort, Credentials.Version);
        log.Error("Execute", ErrorMessage, "unknown");
    } catch (...) {
        ErrorMessage = "Unknown error";
        log.Error("Execute", ErrorMessage, "unknown");
    }
    walker.reset();
    // The rows name the makers of the MACs: read the registries here, off the window's thread.
    if (const std::string& note = TVendorRegistry::Installed().LoadNote(); !note.empty())
        log.Note(note);
    FProgress.Reset();
    if (LoggingEnabled)
        SaveRunLog(LogLines, LogDirectory);
    // Last action: the window may free this object once it has seen this message.
    FTarget.PostMessage(vt::WM_DISCOVERY_DONE, 0, 0);
}
