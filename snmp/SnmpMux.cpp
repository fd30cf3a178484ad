#include "snmp/SnmpMux.h"

#include "snmp/vtASN1util.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const RetriesText = "Error, setting for number of retries reached.";
// The longest a wait on the socket goes without a look at deadlines, stop and abandon flags.
constexpr int SliceMs = 10;

} // namespace

struct TSnmpMux::TPending {
    std::string Host;
    int Port = 0;
    TvtPeerAddress Expected{};
    int TimeoutMs = 0;
    int Retries = 0;
    const std::function<std::string()>* Encode = nullptr;
    const TMatcher* Matcher = nullptr;
    const std::string* Hint = nullptr;
    const std::atomic<bool>* Abandon = nullptr;
    int Attempt = 0;
    Clock::time_point Deadline;
    std::uint64_t Order = 0;
    std::string Malformed; // of the current try
    bool Done = false;
    std::exception_ptr Error;
    // Its caller's wait: woken when the request ends or the reading falls to it.
    std::condition_variable Wake;
};

TSnmpMux::TSnmpMux(TvtSNMP& socket, int maxInFlight)
    : FSocket(socket), FMaxInFlight(std::max(1, maxInFlight)) {
    FSocket.NameRefusals(true);
}

TSnmpMux::~TSnmpMux() {
    {
        std::lock_guard lock(FMutex);
        FClosing = true;
        for (TPending* p : FPending)
            if (!p->Done)
                Finish(*p, std::make_exception_ptr(EvtCancelled()));
    }
}

std::uint64_t TSnmpMux::Sent() const {
    std::lock_guard lock(FMutex);
    return FSent;
}

bool TSnmpMux::HasRoom() const {
    std::lock_guard lock(FMutex);
    return FInFlight + FWaiting < FMaxInFlight;
}

int TSnmpMux::PeakInFlight() const {
    std::lock_guard lock(FMutex);
    return FPeak;
}

void TSnmpMux::Exchange(const std::string& host, int port, int timeoutMs, int retries,
                        const std::function<std::string()>& encode, const TMatcher& matcher,
                        const std::string& hint, const std::atomic<bool>* abandon) {
    TPending p;
    p.Host = host;
    p.Port = port;
    TvtUDPSocket::MakePeerAddress(host, port, p.Expected);
    p.TimeoutMs = timeoutMs;
    p.Retries = retries;
    p.Encode = &encode;
    p.Matcher = &matcher;
    p.Hint = &hint;
    p.Abandon = abandon;
    std::unique_lock lock(FMutex);
    ++FWaiting;
    FSlots.wait(lock, [&] { return FInFlight < FMaxInFlight || FClosing || (abandon && abandon->load()); });
    --FWaiting;
    if (FClosing || (abandon && abandon->load()))
        throw EvtCancelled();
    ++FInFlight;
    FPeak = std::max(FPeak, FInFlight);
    FPending.push_back(&p);
    p.Attempt = 1;
    Send(p);
    while (!p.Done) {
        if (FReading) {
            p.Wake.wait(lock);
            continue;
        }
        FReading = true;
        Pump(lock);
        FReading = false;
    }
    // Another waiting caller takes over the reading.
    if (TPending* next = Oldest())
        next->Wake.notify_one();
    FPending.remove(&p);
    --FInFlight;
    FSlots.notify_all();
    if (p.Error)
        std::rethrow_exception(p.Error);
}

void TSnmpMux::Abandon(const std::atomic<bool>* flag) {
    {
        std::lock_guard lock(FMutex);
        for (TPending* p : FPending)
            if (!p->Done && p->Abandon == flag)
                Finish(*p, std::make_exception_ptr(EvtCancelled()));
    }
    FSlots.notify_all();
}

// Under the lock. A failed send ends the request with the send's error, as it ends a request
// on its own.
void TSnmpMux::Send(TPending& p) {
    p.Malformed.clear();
    try {
        const std::string packet = (*p.Encode)();
        FSocket.SendString(p.Host, p.Port, packet);
        ++FSent;
    } catch (...) {
        Finish(p, std::current_exception());
        return;
    }
    p.Order = ++FOrder;
    p.Deadline = Clock::now() + std::chrono::milliseconds(std::max(p.TimeoutMs, 0));
}

void TSnmpMux::Finish(TPending& p, std::exception_ptr error) {
    p.Done = true;
    p.Error = std::move(error);
    p.Wake.notify_one();
}

// The try ended without an answer: the next one, or the error of the last.
void TSnmpMux::Retry(TPending& p, bool refused) {
    if (!refused && !p.Malformed.empty()) {
        Finish(p, std::make_exception_ptr(EvtSNMPMalformed(p.Host, p.Malformed)));
        return;
    }
    if (p.Attempt > p.Retries) {
        const std::string text =
            refused ? std::string(RetriesText) + *p.Hint
                    : std::string(RetriesText) + "\r\nDue to previous exception: " + vtTimeOutText + *p.Hint;
        Finish(p, std::make_exception_ptr(EvtSNMPNoAnswer(text, refused, p.Attempt, p.TimeoutMs)));
        return;
    }
    ++p.Attempt;
    Send(p);
}

TSnmpMux::TPending* TSnmpMux::Oldest() {
    TPending* oldest = nullptr;
    for (TPending* p : FPending)
        if (!p->Done && (!oldest || p->Order < oldest->Order))
            oldest = p;
    return oldest;
}

bool TSnmpMux::HasAnswered(const TvtPeerAddress& host) const {
    return std::any_of(FAnswered.begin(), FAnswered.end(),
                       [&](const TvtPeerAddress& a) { return a.SameAs(host); });
}

// A port-unreachable most likely comes from a host that has never answered (a neighbour without
// an agent) rather than from one that has.
TSnmpMux::TPending* TSnmpMux::Refused() {
    TPending* oldest = nullptr;
    for (TPending* p : FPending)
        if (!p->Done && !HasAnswered(p->Expected) && (!oldest || p->Order < oldest->Order))
            oldest = p;
    return oldest ? oldest : Oldest();
}

// The oldest request waiting on that address and port; a refusal of none of them (a request
// given up on) is dropped.
TSnmpMux::TPending* TSnmpMux::RefusedBy(const std::string& address, int port) {
    TvtPeerAddress refused;
    try {
        TvtUDPSocket::MakePeerAddress(address, port, refused);
    } catch (const vt::Exception&) {
        return Refused();
    }
    TPending* oldest = nullptr;
    for (TPending* p : FPending)
        if (!p->Done && p->Expected.SameAs(refused) && (!oldest || p->Order < oldest->Order))
            oldest = p;
    return oldest;
}

void TSnmpMux::Pump(std::unique_lock<std::mutex>& lock) {
    auto wait = std::chrono::milliseconds(SliceMs);
    const auto now = Clock::now();
    for (TPending* p : FPending)
        if (!p->Done && p->TimeoutMs >= 0)
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::max(p->Deadline - now, Clock::duration::zero())));
    lock.unlock();
    FSocket.WaitReadable(static_cast<int>(wait.count()));
    lock.lock();
    ReadAll();
    for (TPending* p : FPending)
        if (!p->Done && p->Abandon && p->Abandon->load())
            Finish(*p, std::make_exception_ptr(EvtCancelled()));
    Expire();
    FSlots.notify_all();
}

// Under the lock: every datagram waiting, each to its request.
void TSnmpMux::ReadAll() {
    const int size = std::max(FSocket.RecvBufSize(), 1);
    if (FBuffer.size() < static_cast<std::size_t>(size))
        FBuffer.resize(static_cast<std::size_t>(size));
    for (;;) {
        std::string from;
        int fromPort = 0;
        int n = 0;
        try {
            n = FSocket.ReceiveBuf(FBuffer.data(), size, from, fromPort, 0);
        } catch (const EvtTimeOutException&) {
            return;
        } catch (const EvtCancelled&) {
            for (TPending* p : FPending)
                if (!p->Done)
                    Finish(*p, std::current_exception());
            return;
        } catch (const EvtSocketError& e) {
            // A port-unreachable goes to the request it refused where the system names its
            // destination. Else neither it nor a datagram too large for the buffer names its
            // request: it goes to the one sent longest ago.
            const bool refused = e.ErrCode == WSAECONNRESET_CODE;
            if (refused && !e.Refused.empty()) {
                if (TPending* p = RefusedBy(e.Refused, e.RefusedPort))
                    Retry(*p, true);
                continue;
            }
            TPending* p = refused ? Refused() : Oldest();
            if (!p)
                return;
            if (refused)
                Retry(*p, true);
            else
                Finish(*p, std::current_exception());
            continue;
        }
        Dispatch(from, fromPort, std::string(FBuffer.data(), static_cast<std::size_t>(n)));
    }
}

void TSnmpMux::Dispatch(const std::string& from, int fromPort, const std::string& bytes) {
    TvtPeerAddress sender;
    try {
        TvtUDPSocket::MakePeerAddress(from, fromPort, sender);
    } catch (const vt::Exception&) {
        return;
    }
    const auto fromHost = [&](const TPending& p) { return sender.SameAs(p.Expected); };
    const std::string wrong = BerMalformation(bytes);
    for (TPending* p : FPending) {
        if (p->Done || !fromHost(*p))
            continue;
        // A broken datagram names no request: every request waiting on the host has seen it.
        if (!wrong.empty()) {
            p->Malformed = wrong;
            continue;
        }
        bool taken = false;
        try {
            taken = (*p->Matcher)(bytes, p->Malformed);
        } catch (...) {
            Finish(*p, std::current_exception());
            return;
        }
        if (taken) {
            if (!HasAnswered(sender))
                FAnswered.push_back(sender);
            Finish(*p, nullptr);
            return;
        }
    }
}

void TSnmpMux::Expire() {
    const auto now = Clock::now();
    for (TPending* p : FPending)
        if (!p->Done && p->TimeoutMs >= 0 && p->Deadline <= now)
            Retry(*p, false);
}
