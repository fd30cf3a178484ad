#pragma once
// Several requests in flight on one socket. Each caller's request is sent at once (when a slot is
// free) and the caller waits; one waiting caller at a time reads the socket and hands each answer
// to the request whose matcher takes it (request-id, msgID), so answers may come in any order. A
// lone caller reads its own answers, with no other thread in between. Each request keeps its own
// time-out and retries, and fails with the same errors as a request on a socket of its own.
#include "snmp/vtSNMPLib.h"
#include "snmp/vtUDPLib.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TSnmpMux {
public:
    // What one attempt waits for: true once a datagram from the host is the answer. A datagram
    // whose inner part breaks the encoding rules sets malformed.
    using TMatcher = std::function<bool(const std::string& packet, std::string& malformed)>;

    // socket (with its stop flag) must outlive the mux. At most maxInFlight requests are out at
    // once; more callers wait for a slot.
    TSnmpMux(TvtSNMP& socket, int maxInFlight);
    ~TSnmpMux();
    TSnmpMux(const TSnmpMux&) = delete;
    TSnmpMux& operator=(const TSnmpMux&) = delete;

    // Sends encode()'s packet to host:port and waits for the matcher's answer: timeoutMs per try
    // (negative: no limit), retries tries after the first, hint added to the final time-out's
    // text. Raises EvtSNMPNoAnswer, EvtSNMPMalformed, EvtCancelled or the socket's errors.
    // Encode and matcher run under the mux's lock, on this or another caller's thread. A set
    // abandon flag ends the request with EvtCancelled (see Abandon).
    void Exchange(const std::string& host, int port, int timeoutMs, int retries,
                  const std::function<std::string()>& encode, const TMatcher& matcher,
                  const std::string& hint, const std::atomic<bool>* abandon = nullptr);
    // Ends at once the requests whose abandon flag is flag (set it first).
    void Abandon(const std::atomic<bool>* flag);

    int MaxInFlight() const { return FMaxInFlight; }
    // Whether a request made now would go out at once: a slot is free and nobody waits for one.
    bool HasRoom() const;
    // Datagrams sent, and the most requests that were out at once.
    std::uint64_t Sent() const;
    int PeakInFlight() const;

private:
    using Clock = std::chrono::steady_clock;
    struct TPending;

    // One wait on the socket by the caller that reads it for all; returns with the lock held.
    void Pump(std::unique_lock<std::mutex>& lock);
    void Send(TPending& p);
    void Finish(TPending& p, std::exception_ptr error);
    void Retry(TPending& p, bool refused);
    void ReadAll();
    void Dispatch(const std::string& from, int fromPort, const std::string& bytes);
    void Expire();
    TPending* Oldest();
    TPending* Refused();
    TPending* RefusedBy(const std::string& address, int port);

    TvtSNMP& FSocket;
    const int FMaxInFlight;
    mutable std::mutex FMutex;
    std::condition_variable FSlots; // callers: a slot came free
    std::list<TPending*> FPending;
    int FInFlight = 0;
    int FWaiting = 0; // callers waiting for a slot
    int FPeak = 0;
    std::uint64_t FOrder = 0;
    std::uint64_t FSent = 0;
    std::vector<char> FBuffer;
    std::vector<TvtPeerAddress> FAnswered; // the hosts (address and port) that answered; a few
    bool HasAnswered(const TvtPeerAddress& host) const;
    bool FClosing = false;
    bool FReading = false; // a caller is reading the socket for all
};
