#include "snmp/SplitWalk.h"

#include "snmp/vtASN1util.h"
#include "snmp/vtSNMPLib.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace {

// A row name after the base read as a number, one digit per arc: 8 bits for arcs seen up to 255
// (MAC octets, IPv4 octets), 32 bits for larger ones (ifIndex), at most 120 bits. Only cuts are
// made from it; rows are always compared by name.
using TKey = unsigned __int128;
constexpr int MaxKeyBits = 120;
// How often a coordinator that wants to cut looks for a free slot again.
constexpr auto RoomPoll = std::chrono::milliseconds(5);

struct TPiece {
    enum TState { Running, Reached, Ended, Failed };
    explicit TPiece(std::string start) : Start(std::move(start)) {}
    std::string Start; // what its chain asked after first: the base, or a cut
    std::vector<TWalkRow> Rows;
    TWalkRow Crossing; // Reached: the first row past the start of the piece after it
    TState State = Running;
    std::exception_ptr Error; // Failed: its error; none for rows out of order or too many
    bool Dropped = false;
    std::size_t Taken = 0;                              // rows moved into the walk's own
    std::size_t NoCutAt = static_cast<std::size_t>(-1); // rows when no cut could be made in it
};

using TPieces = std::list<TPiece>;

class TSplit {
public:
    TSplit(const std::string& base, int maxRows, const TSplitWalkOptions& options, int* outOfOrder,
           TSplitWalkStats* stats)
        : FBase(base), FMaxRows(maxRows), FOptions(options), FOutOfOrder(outOfOrder), FStats(stats) {
        FBaseArcs = static_cast<std::size_t>(std::count(base.begin(), base.end(), '.')) + 1;
    }

    int Run(TvtWalkRows& out);

private:
    enum class TCut { Made, Again, Wanted, None };

    void Start(TPieces::iterator piece, std::optional<TWalkRow> first);
    void Chain(TPieces::iterator piece, std::string from, std::optional<TWalkRow> first);
    bool Step(TPieces::iterator piece, const TChainStep& step, std::string& from, std::vector<TWalkRow>& rows,
              std::unique_lock<std::mutex>& lock);
    bool Feed(TPieces::iterator piece, const TWalkRow& row);
    bool Settle(TvtWalkRows& out);
    void Resume(TPieces::iterator piece);
    TPieces::iterator NextLive(TPieces::iterator piece);
    TCut Cut();
    void NoteArcs(const std::string& oid);
    std::vector<std::uint64_t> Arcs(const std::string& oid) const;
    int KeyBits(std::size_t& depth) const;
    TKey Key(const std::string& oid, std::size_t depth) const;
    std::string OidOf(TKey key, std::size_t depth) const;

    const std::string FBase;
    const int FMaxRows;
    const TSplitWalkOptions& FOptions;
    int* const FOutOfOrder;
    TSplitWalkStats* const FStats;
    std::size_t FBaseArcs = 0;

    std::mutex FLock;
    std::condition_variable FChanged;
    TPieces FPieces;          // in the order of their starts
    TPieces::iterator FTail;  // the last piece joined to the walk's rows
    bool FSequential = false; // the joined chain met rows out of order: it walks on alone
    bool FStop = false;
    int FActive = 0; // chains running
    int FOpenCuts = 0;
    std::chrono::steady_clock::duration FWaited{}; // in the column's requests, all chains
    long FSteps = 0;
    std::vector<bool> FWide;           // per arc after the base: a value above 255 was seen
    std::size_t FDepth = 0;            // arcs after the base of the first row
    std::vector<std::thread> FThreads; // started and joined by the coordinator only
    std::set<std::string> FCutAt;      // every cut made: a piece dropped is never cut again
};

std::vector<std::uint64_t> TSplit::Arcs(const std::string& oid) const {
    std::vector<std::uint64_t> arcs;
    std::size_t i = 0;
    for (std::size_t skipped = 0; skipped < FBaseArcs && i < oid.size(); ++i)
        if (oid[i] == '.')
            ++skipped;
    while (i < oid.size()) {
        std::uint64_t arc = 0;
        const auto r = std::from_chars(oid.data() + i, oid.data() + oid.size(), arc);
        arcs.push_back(std::min<std::uint64_t>(arc, 0xFFFFFFFFu));
        i = static_cast<std::size_t>(r.ptr - oid.data()) + 1;
    }
    return arcs;
}

void TSplit::NoteArcs(const std::string& oid) {
    const std::vector<std::uint64_t> arcs = Arcs(oid);
    if (FDepth == 0)
        FDepth = arcs.size();
    if (FWide.size() < arcs.size())
        FWide.resize(arcs.size(), false);
    for (std::size_t i = 0; i < arcs.size(); ++i)
        if (arcs[i] > 255)
            FWide[i] = true;
}

// The bits of the key, and the arcs it covers (depth, cut down to fit).
int TSplit::KeyBits(std::size_t& depth) const {
    int bits = 0;
    depth = 0;
    for (std::size_t i = 0; i < FDepth; ++i) {
        const int width = i < FWide.size() && FWide[i] ? 32 : 8;
        if (bits + width > MaxKeyBits)
            break;
        bits += width;
        depth = i + 1;
    }
    return bits;
}

TKey TSplit::Key(const std::string& oid, std::size_t depth) const {
    const std::vector<std::uint64_t> arcs = Arcs(oid);
    TKey key = 0;
    for (std::size_t i = 0; i < depth; ++i) {
        const bool wide = i < FWide.size() && FWide[i];
        const std::uint64_t arc =
            i < arcs.size() ? std::min<std::uint64_t>(arcs[i], wide ? 0xFFFFFFFFu : 255) : 0;
        key = (key << (wide ? 32 : 8)) | arc;
    }
    return key;
}

std::string TSplit::OidOf(TKey key, std::size_t depth) const {
    std::vector<std::uint64_t> arcs(depth);
    for (std::size_t i = depth; i-- > 0;) {
        const bool wide = i < FWide.size() && FWide[i];
        arcs[i] = static_cast<std::uint64_t>(key & (wide ? 0xFFFFFFFFu : 255u));
        key >>= wide ? 32 : 8;
    }
    std::string oid = FBase;
    for (const std::uint64_t arc : arcs)
        oid += "." + std::to_string(arc);
    return oid;
}

TPieces::iterator TSplit::NextLive(TPieces::iterator piece) {
    for (++piece; piece != FPieces.end(); ++piece)
        if (!piece->Dropped)
            return piece;
    return FPieces.end();
}

// Under the lock, on the coordinator's thread.
void TSplit::Start(TPieces::iterator piece, std::optional<TWalkRow> first) {
    piece->State = TPiece::Running;
    ++FActive;
    std::string from = piece->Rows.empty() ? piece->Start : piece->Rows.back().Oid;
    FThreads.emplace_back([this, piece, from = std::move(from), first = std::move(first)]() mutable {
        Chain(piece, std::move(from), std::move(first));
    });
}

void TSplit::Chain(TPieces::iterator it, std::string from, std::optional<TWalkRow> first) {
    std::unique_lock lock(FLock);
    if (!first || Feed(it, *first)) {
        if (first)
            from = first->Oid;
        const TChainStep step = FOptions.MakeStep();
        std::vector<TWalkRow> rows;
        while (Step(it, step, from, rows, lock))
            FChanged.notify_all();
    }
    --FActive;
    FChanged.notify_all();
}

// One request of the piece's chain, its rows fed; false once the chain has ended. Called and
// returns with the lock held, released during the request.
bool TSplit::Step(TPieces::iterator it, const TChainStep& step, std::string& from,
                  std::vector<TWalkRow>& rows, std::unique_lock<std::mutex>& lock) {
    TPiece& piece = *it;
    if (FStop || piece.Dropped)
        return false;
    lock.unlock();
    rows.clear();
    bool more = false;
    std::exception_ptr error;
    const auto sent = std::chrono::steady_clock::now();
    try {
        more = step(from, rows);
    } catch (...) {
        error = std::current_exception();
    }
    const auto took = std::chrono::steady_clock::now() - sent;
    lock.lock();
    FWaited += took;
    ++FSteps;
    if (error) {
        piece.State = TPiece::Failed;
        piece.Error = error;
        return false;
    }
    for (const TWalkRow& row : rows)
        if (!Feed(it, row))
            return false;
    if (!more || rows.empty()) {
        piece.State = TPiece::Ended;
        return false;
    }
    from = rows.back().Oid;
    return true;
}

// Under the lock: takes row into piece, or ends its chain (false).
bool TSplit::Feed(TPieces::iterator it, const TWalkRow& row) {
    TPiece& piece = *it;
    if (!UnderBaseOID(row.Oid, FBase)) {
        piece.State = TPiece::Ended;
        return false;
    }
    const bool joined = &piece == &*FTail;
    if (FSequential && joined) {
        piece.Rows.push_back(row);
        return true;
    }
    const std::string& last = piece.Rows.empty() ? piece.Start : piece.Rows.back().Oid;
    if (CompareOID(row.Oid, last) <= 0) {
        if (!joined) {
            piece.State = TPiece::Failed;
            return false;
        }
        // As a walk from the start goes on past such rows, so does the joined chain, alone.
        FSequential = true;
        for (auto later = std::next(FTail); later != FPieces.end(); ++later)
            later->Dropped = true;
        piece.Rows.push_back(row);
        return true;
    }
    const auto next = NextLive(it);
    if (next != FPieces.end() && CompareOID(row.Oid, next->Start) > 0) {
        piece.Crossing = row;
        piece.State = TPiece::Reached;
        return false;
    }
    if (!joined && piece.Rows.size() >= static_cast<std::size_t>(std::max(FMaxRows, 0))) {
        piece.State = TPiece::Failed;
        return false;
    }
    piece.Rows.push_back(row);
    NoteArcs(row.Oid);
    return true;
}

void TSplit::Resume(TPieces::iterator piece) {
    TWalkRow crossing = std::move(piece->Crossing);
    piece->Crossing = {};
    Start(piece, std::move(crossing));
}

// Under the lock: moves the joined rows into out and joins what meets; true once the walk ended.
bool TSplit::Settle(TvtWalkRows& out) {
    for (;;) {
        TPiece& tail = *FTail;
        for (; tail.Taken < tail.Rows.size(); ++tail.Taken) {
            const TWalkRow& row = tail.Rows[tail.Taken];
            if (!out.Take(row.Oid, row.Value))
                return true;
            if (FOutOfOrder)
                *FOutOfOrder = out.OutOfOrder();
        }
        if (tail.State == TPiece::Running)
            break;
        if (tail.State == TPiece::Ended)
            return true;
        if (tail.State == TPiece::Failed) {
            if (tail.Error)
                std::rethrow_exception(tail.Error);
            return true;
        }
        // Reached: join the piece after it where they meet, else walk on through it.
        const auto next = NextLive(FTail);
        if (next == FPieces.end() || CompareOID(tail.Crossing.Oid, next->Start) <= 0) {
            Resume(FTail);
            break;
        }
        // An empty piece that ran into the same row says there is nothing between: it joins too.
        const bool meets = next->Rows.empty()
                               ? next->State == TPiece::Reached && next->Crossing.Oid == tail.Crossing.Oid
                               : next->Rows.front().Oid == tail.Crossing.Oid &&
                                     (next->State != TPiece::Failed || next->Error);
        if (meets) {
            FTail = next;
            if (FStats)
                ++FStats->Joined;
            continue;
        }
        if (next->Rows.empty() && next->State == TPiece::Running)
            break;
        next->Dropped = true;
        Resume(FTail);
        break;
    }
    // Pieces further on: a failed one is dropped, and a chain that stopped at a piece since
    // dropped walks on.
    for (auto it = std::next(FTail); it != FPieces.end(); ++it) {
        if (it->Dropped)
            continue;
        if (it->State == TPiece::Failed) {
            it->Dropped = true;
            continue;
        }
        if (it->State == TPiece::Reached) {
            const auto next = NextLive(it);
            if (next == FPieces.end() || CompareOID(it->Crossing.Oid, next->Start) <= 0)
                Resume(it);
        }
    }
    return false;
}

// Under the lock: cuts the running piece with the most rows ahead of its chain, if a slot is free.
TSplit::TCut TSplit::Cut() {
    if (FSequential || FActive >= FOptions.MaxChains || FDepth == 0 || FSteps == 0 ||
        FWaited / FSteps < std::chrono::microseconds(FOptions.MinRoundTripUs))
        return TCut::None;
    std::size_t depth = 0;
    const int bits = KeyBits(depth);
    if (depth == 0)
        return TCut::None;
    const TKey limit = TKey(1) << bits;
    // The key distance between neighbouring rows, from the rows so far.
    TKey span = 0, gaps = 0;
    for (const TPiece& p : FPieces) {
        if (p.Dropped || p.Rows.size() < 2)
            continue;
        const TKey a = Key(p.Rows.front().Oid, depth), b = Key(p.Rows.back().Oid, depth);
        if (b > a) {
            span += b - a;
            gaps += p.Rows.size() - 1;
        }
    }
    if (gaps == 0)
        return TCut::None;
    const TKey step = std::max<TKey>(span / gaps, 1);
    const auto perRequest = static_cast<TKey>(std::clamp(FOptions.RowsPerRequest, 1, 1 << 16));
    TPieces::iterator best = FPieces.end();
    TKey bestAhead = 0;
    for (auto it = FPieces.begin(); it != FPieces.end(); ++it) {
        if (it->Dropped || it->State != TPiece::Running || it->Rows.empty() || it->NoCutAt == it->Rows.size())
            continue;
        const auto next = NextLive(it);
        const TKey at = Key(it->Rows.back().Oid, depth);
        const TKey end = next == FPieces.end() ? limit : Key(next->Start, depth);
        const TKey ahead = next == FPieces.end() ? limit : end > at ? (end - at) / step : 0;
        // Nothing known ahead: only a piece that has gone on for a while is cut into the dark. The
        // columns of a port table (tens of rows) would mostly get cuts past their end, and their
        // requests fill the slots anyway.
        const bool open = next == FPieces.end();
        if (open && it->Rows.size() < static_cast<std::size_t>(std::max<TKey>(2 * perRequest, 32)))
            continue;
        if (ahead >= 8 * perRequest && ahead > bestAhead) {
            best = it;
            bestAhead = ahead;
        }
    }
    if (best == FPieces.end())
        return TCut::None;
    if (!FOptions.HasRoom || !FOptions.HasRoom())
        return TCut::Wanted;
    const auto next = NextLive(best);
    const TKey at = Key(best->Rows.back().Oid, depth);
    TKey key;
    if (next != FPieces.end()) {
        const TKey end = Key(next->Start, depth);
        key = at + (end - at) / 2;
    } else {
        // Nothing known ahead: each cut into the open end goes twice as far as the one before.
        const TKey unit = step * perRequest, times = TKey(8) << std::min(FOpenCuts, 60);
        key = unit < (limit - at) / times ? at + unit * times : at + (limit - at) / 2;
    }
    const std::string oid = OidOf(key, depth);
    if (key >= limit || CompareOID(oid, best->Rows.back().Oid) <= 0 ||
        (next != FPieces.end() && CompareOID(oid, next->Start) >= 0) || !FCutAt.insert(oid).second) {
        best->NoCutAt = best->Rows.size();
        return TCut::Again; // nothing cut here: the next candidate gets its turn
    }
    if (next == FPieces.end())
        ++FOpenCuts;
    const auto piece = FPieces.emplace(std::next(best), oid);
    if (FStats)
        ++FStats->Cuts;
    Start(piece, std::nullopt);
    return TCut::Made;
}

int TSplit::Run(TvtWalkRows& out) {
    std::unique_lock lock(FLock);
    // The first piece starts after the rows out already holds.
    const std::string start = out.Last().empty() ? FBase : out.Last();
    FTail = FPieces.emplace(FPieces.end(), start);
    std::exception_ptr error;
    try {
        // The first chain runs on this thread, which also cuts between its requests: a column
        // that is short, or on a near agent, costs no thread and no hand-over.
        ++FActive;
        const TChainStep step = FOptions.MakeStep();
        std::string from = start;
        std::vector<TWalkRow> rows;
        bool ended = false;
        while (Step(FTail, step, from, rows, lock)) {
            if ((ended = Settle(out)))
                break;
            for (TCut cut = Cut(); cut == TCut::Made || cut == TCut::Again; cut = Cut()) {
            }
        }
        --FActive;
        while (!ended) {
            if ((ended = Settle(out)))
                break;
            const TCut cut = Cut();
            if (cut == TCut::Made || cut == TCut::Again)
                continue;
            if (cut == TCut::Wanted)
                FChanged.wait_for(lock, RoomPoll);
            else
                FChanged.wait(lock);
        }
    } catch (...) {
        error = std::current_exception();
    }
    FStop = true;
    lock.unlock();
    for (std::thread& thread : FThreads)
        thread.join();
    if (FOutOfOrder)
        *FOutOfOrder = out.OutOfOrder();
    if (error)
        std::rethrow_exception(error);
    return out.Count();
}

} // namespace

int SplitWalk(TvtWalkRows& out, const TSplitWalkOptions& options, int* outOfOrder, TSplitWalkStats* stats) {
    TSplit split(out.Base(), out.MaxRows(), options, outOfOrder, stats);
    return split.Run(out);
}

int SplitWalk(const std::string& base, int maxRows, const TSplitWalkOptions& options, vt::TStringList& oids,
              vt::TStringList& values, int* outOfOrder, TSplitWalkStats* stats) {
    TvtWalkRows out(base, maxRows, oids, values);
    return SplitWalk(out, options, outOfOrder, stats);
}
