#pragma once
// Lines on their way into the asynchronous writer's buffer. One thread at a time
// holds the combining role: it takes the buffer's lock once and appends its own
// line and every line that others left meanwhile. A thread that logs while
// another combines copies its line into a ring of its own slot and goes on at
// once; the combiner reads the rings side by side, so under contention the lock
// and the buffer's end stay on one core for many lines. A thread waits only when
// its ring is full (it sleeps until the combiner has read the ring) or its line
// cannot be kept (no slot, a line longer than a ring: it sleeps until it may
// combine itself).
// A thread's lines reach the buffer in its order: a combiner appends every line
// left in the rings before its own, and a ring is read in the order it was filled.
// Threads: a slot belongs to one thread from its first kept line to its end; only
// that thread fills the slot's ring, only the holder of the combining role reads
// it. The table and the role are process-wide and never destroyed.
#include <cstddef>

namespace ZT {

class AppendSlots
{
public:
    // One line, as its pieces lie in the caller's memory.
    struct Line
    {
        const wchar_t* prefix;
        std::size_t prefixLength;
        const wchar_t* text;
        std::size_t length;
        bool lineEnd;
    };

    // Characters one slot's ring holds, the count before each line included.
    static constexpr std::size_t kRingCharacters = 65536;

    // Takes the combining role when nobody holds it.
    static bool TryToCombine();
    // Sleeps until the caller holds the combining role; throws std::bad_alloc when
    // there is no memory for the sleep.
    static void WaitToCombine();
    // Gives the role up.
    static void Leave();

    enum Kept
    {
        kKept,    // the line is in the ring: the caller may go on
        kCombine, // the caller holds the role now and appends the line itself
        kNotKept, // no slot (every slot is taken, or the thread is ending), or a line
                  // longer than a ring: the caller waits to combine
    };
    // For a thread that does not combine: copies the line into the thread's ring.
    // While the ring is full, the thread sleeps until the combiner has read it,
    // or takes the role when the combiner has left.
    static Kept Keep(const Line& line);
    // Whether the calling thread's ring holds lines not yet put.
    static bool KeptByThisThread();

    typedef void (*Put)(void* context, const Line& line);
    // For the combiner: puts every line kept so far, ring by ring, each ring in
    // its order; returns how many there were. A kept line comes as one piece,
    // its prefix and line end included. put must not throw.
    static std::size_t ServePending(Put put, void* context);
    // For the combiner: ServePending round after round, until a round finds
    // nothing or a bound on the rounds is reached, so that no combiner appends
    // for others without end (what is kept later waits for the next combiner).
    // Returns the lines put.
    static std::size_t ServeRounds(Put put, void* context);
    // For the combiner whose lock failed: empties every ring without putting its
    // lines (those lines are lost).
    static void DropPending();

    // In a forked child, whose only thread is the one that forked: the role and
    // the slots of the threads that did not come along are freed, the lines kept
    // in every ring dropped (they are the parent's to write), and the threads'
    // sleepers made anew.
    static void ResetAfterFork();

private:
    AppendSlots() = delete;
};

} // namespace ZT
