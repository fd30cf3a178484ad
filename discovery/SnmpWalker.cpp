#include "discovery/SnmpWalker.h"

#include "platform/Exceptions.h"
#include "platform/HostAddress.h"
#include "snmp/SnmpMux.h"
#include "snmp/SnmpSession.h"
#include "snmp/vtSNMPLib.h"

#include <algorithm>
#include <exception>

// A column walked ahead: its rows, out-of-order count and error wait for the Walk that asks.
struct TSnmpWalker::TJob {
    enum TState { Queued, Running, Done, Taken };
    std::string Host;
    std::string Oid;
    vt::TStringList Oids;
    vt::TStringList Values;
    int OutOfOrder = 0;
    std::exception_ptr Error;
    TState State = Queued;
    bool Resume = false; // walked part of the way with others: goes on after its rows
};

namespace {

// Columns of one host walked ahead together, one GetBulk asking for each: a port table's
// columns then cost the requests of one. More would make answers too large for many agents.
constexpr std::size_t ColumnsTogether = 4;
// Requests a group makes before the columns still going go on alone (and a long one is cut).
constexpr int RequestsTogether = 2;

} // namespace

TSnmpWalker::TSnmpWalker(TSnmpSettings settings)
    : FSettings(std::move(settings)), FTransport(std::make_shared<TvtSNMP>()), FSocket(FTransport) {
    Configure();
    if (FSettings.InFlight > 1)
        FMux = std::make_shared<TSnmpMux>(*FSocket, FSettings.InFlight);
    FClient = std::make_unique<TSnmpSession>(*FTransport);
    FClient->UseMux(FMux.get(), &FAbandon);
}

// A VLAN context's walker: its own time-outs, the parent's requests in flight and USM state.
TSnmpWalker::TSnmpWalker(TSnmpSettings settings, const TSnmpWalker& parent)
    : FSettings(std::move(settings)), FTransport(std::make_shared<TvtSNMP>()),
      FSocket(parent.FMux ? parent.FSocket : FTransport), FMux(parent.FMux) {
    Configure();
    FClient = std::make_unique<TSnmpSession>(*FTransport, parent.FClient->State());
    FClient->UseMux(FMux.get(), &FAbandon);
}

void TSnmpWalker::Configure() {
    if (FSettings.TimeoutMs > 0)
        FTransport->SetTimeout(FSettings.TimeoutMs);
    if (FSettings.Retries >= 0)
        FTransport->SetRetries(FSettings.Retries);
    if (FSettings.Port != 161)
        FTransport->SetPort(FSettings.Port);
    FTransport->SetStopFlag(FSettings.Stop);
}

// Walks ahead that nobody asks for end at once; the client goes before its transport.
TSnmpWalker::~TSnmpWalker() {
    {
        std::lock_guard lock(FJobsLock);
        FAbandon = true;
    }
    FJobsChanged.notify_all();
    if (FMux)
        FMux->Abandon(&FAbandon);
    for (std::thread& worker : FWorkers)
        worker.join();
    FClient.reset();
}

const TSnmpSessionState& TSnmpWalker::SessionState() const {
    return *FClient->State();
}

void TSnmpWalker::WalkNow(const std::string& host, const std::string& oid, vt::TStringList& oids,
                          vt::TStringList& values, int& outOfOrder) {
    FClient->Walk(oid, host, FSettings.Credentials, oids, values, &outOfOrder);
}

void TSnmpWalker::Prefetch(const std::string& host, const std::vector<std::string>& oids) {
    if (!FMux || oids.empty() || NoSendReason(host, true))
        return;
    std::lock_guard lock(FJobsLock);
    for (const std::string& oid : oids) {
        // Already on its way (handed over earlier and not yet asked for): one walk serves.
        if (std::any_of(FJobs.begin(), FJobs.end(), [&](const TJob& j) {
                return j.State != TJob::Taken && j.Host == host && j.Oid == oid;
            }))
            continue;
        TJob& job = FJobs.emplace_back();
        job.Host = host;
        job.Oid = oid;
    }
    // A worker per slot at most, two with GetBulk; an idle one takes the new columns. There, where a
    // request carries four columns, more workers than slots keep columns handed over late (a
    // neighbour's) from waiting for a long walk to end: the mux's slots still cap what is out, and a
    // worker waiting for one keeps the long walks from cutting. In v1 they only cost hand-overs.
    const auto queued = static_cast<std::size_t>(
        std::count_if(FJobs.begin(), FJobs.end(), [](const TJob& j) { return j.State == TJob::Queued; }));
    const std::size_t perSlot = Together() ? 2 : 1;
    while (FWorkers.size() < perSlot * static_cast<std::size_t>(FSettings.InFlight) &&
           static_cast<std::size_t>(FIdleWorkers) < queued) {
        ++FIdleWorkers;
        FWorkers.emplace_back([this] { Work(); });
    }
    FJobsChanged.notify_all();
}

// A worker: walks the queued columns in their order until the walker goes.
void TSnmpWalker::Work() {
    std::unique_lock lock(FJobsLock);
    for (;;) {
        FJobsChanged.wait(lock, [&] {
            return FAbandon || std::any_of(FJobs.begin(), FJobs.end(),
                                           [](const TJob& j) { return j.State == TJob::Queued; });
        });
        if (FAbandon)
            return;
        const auto job =
            std::find_if(FJobs.begin(), FJobs.end(), [](const TJob& j) { return j.State == TJob::Queued; });
        --FIdleWorkers;
        std::vector<TJob*> group{&*job};
        for (auto other = std::next(job);
             Together() && !job->Resume && other != FJobs.end() && group.size() < ColumnsTogether; ++other)
            if (other->State == TJob::Queued && !other->Resume && other->Host == job->Host)
                group.push_back(&*other);
        if (group.size() > 1)
            RunGroup(lock, group);
        else
            RunJob(lock, *job);
        ++FIdleWorkers;
    }
}

// The group's columns walked together; those still going after that are queued again to go on
// alone, the first of them on this thread.
void TSnmpWalker::RunGroup(std::unique_lock<std::mutex>& lock, const std::vector<TJob*>& group) {
    std::vector<TSnmpSession::TColumnWalk> columns;
    for (TJob* job : group) {
        job->State = TJob::Running;
        TSnmpSession::TColumnWalk& c = columns.emplace_back();
        c.Base = job->Oid;
        c.Oids = &job->Oids;
        c.Values = &job->Values;
        c.OutOfOrder = &job->OutOfOrder;
    }
    lock.unlock();
    // Each column is handed over as soon as it ends: the stage waiting for it need not wait for
    // the group.
    FClient->WalkTogether(group.front()->Host, FSettings.Credentials, columns, RequestsTogether,
                          [&](std::size_t i) {
                              std::lock_guard done(FJobsLock);
                              group[i]->Error = columns[i].Error;
                              group[i]->State = TJob::Done;
                              FJobsChanged.notify_all();
                          });
    lock.lock();
    TJob* next = nullptr;
    for (std::size_t i = 0; i < group.size(); ++i) {
        TJob& job = *group[i];
        if (columns[i].Finished)
            continue;
        job.Resume = true;
        job.State = TJob::Queued;
        if (!next)
            next = &job;
    }
    FJobsChanged.notify_all();
    if (next)
        RunJob(lock, *next);
}

void TSnmpWalker::RunJob(std::unique_lock<std::mutex>& lock, TJob& job) {
    job.State = TJob::Running;
    lock.unlock();
    try {
        if (job.Resume)
            FClient->ContinueWalk(job.Oid, job.Host, FSettings.Credentials, job.Oids, job.Values,
                                  &job.OutOfOrder);
        else
            WalkNow(job.Host, job.Oid, job.Oids, job.Values, job.OutOfOrder);
    } catch (...) {
        job.Error = std::current_exception();
    }
    lock.lock();
    job.State = TJob::Done;
    FJobsChanged.notify_all();
}

void TSnmpWalker::Walk(const std::string& host, const std::string& oid, vt::TStringList& oids,
                       vt::TStringList& values) {
    // The last check before the client: the socket layer reads an address part by part, so
    // 127.0.2.300 would go to 127.0.2.44; and no address may be one no packet goes to.
    if (const auto why = NoSendReason(host, true))
        throw vt::Exception("'" + host + "' is " + *why + ": nothing was sent.");
    int outOfOrder = 0;
    auto note = [&] {
        if (outOfOrder > 0 && OnNote)
            OnNote("The agent gave " + std::to_string(outOfOrder) + (outOfOrder == 1 ? " row" : " rows") +
                   " of " + oid + " out of order; the walk went on past them.");
    };
    std::unique_lock lock(FJobsLock);
    const auto job = std::find_if(FJobs.begin(), FJobs.end(), [&](const TJob& j) {
        return j.State != TJob::Taken && j.Host == host && j.Oid == oid;
    });
    if (job == FJobs.end()) {
        lock.unlock();
        try {
            WalkNow(host, oid, oids, values, outOfOrder);
        } catch (...) {
            note();
            throw;
        }
        note();
        return;
    }
    Finish(lock, *job);
    job->State = TJob::Taken;
    // What the walk appended, at the moment a walk started now would have.
    oids.insert(oids.end(), job->Oids.begin(), job->Oids.end());
    values.insert(values.end(), job->Values.begin(), job->Values.end());
    outOfOrder = job->OutOfOrder;
    const std::exception_ptr error = job->Error;
    FJobs.erase(job);
    lock.unlock();
    note();
    if (error)
        std::rethrow_exception(error);
}

void TSnmpWalker::Finish(std::unique_lock<std::mutex>& lock, TJob& job) {
    // Not started yet (or queued again after a walk with others): walked here rather than waited for.
    while (job.State != TJob::Done) {
        if (job.State == TJob::Queued)
            RunJob(lock, job);
        else
            FJobsChanged.wait(lock);
    }
}

bool TSnmpWalker::Together() const {
    return FSettings.Credentials.Version != TSnmpVersion::V1 && FSettings.Credentials.MaxRepetitions > 0;
}

bool TSnmpWalker::AsksHostsTogether() const {
    return FMux && TvtUDPSocket::RefusalsNamed();
}

bool TSnmpWalker::PeekAhead(const std::string& host, const std::string& oid, vt::TStringList& oids,
                            vt::TStringList& values) {
    std::unique_lock lock(FJobsLock);
    const auto job = std::find_if(FJobs.begin(), FJobs.end(), [&](const TJob& j) {
        return j.State != TJob::Taken && j.Host == host && j.Oid == oid;
    });
    if (job == FJobs.end())
        return false;
    Finish(lock, *job);
    if (job->Error)
        return false;
    oids.insert(oids.end(), job->Oids.begin(), job->Oids.end());
    values.insert(values.end(), job->Values.begin(), job->Values.end());
    return true;
}

TSnmpSettings VlanContextSettings(const TSnmpSettings& settings, int vlan) {
    TSnmpSettings vlanSettings = settings;
    if (vlanSettings.Credentials.Version == TSnmpVersion::V3)
        vlanSettings.Credentials.Context = "vlan-" + std::to_string(vlan);
    else
        vlanSettings.Credentials.Community += "@" + std::to_string(vlan);
    vlanSettings.TimeoutMs = settings.VlanTimeoutMs;
    vlanSettings.Retries = settings.VlanRetries;
    return vlanSettings;
}

std::unique_ptr<TWalker> TSnmpWalker::ForVlan(int vlan) {
    auto walker = std::unique_ptr<TSnmpWalker>(new TSnmpWalker(VlanContextSettings(FSettings, vlan), *this));
    walker->OnNote = OnNote;
    return walker;
}
