#pragma once
// Lines on their way into the asynchronous writer's buffer. A logging thread
// publishes its line in a slot of its own; one thread at a time combines: it
// takes the buffer's lock once and appends every published line. Under
// contention the lock and the buffer's end then stay on one core for many lines,
// and the combiner reads the slots side by side instead of handing the lock from
// core to core for every line.
// Threads: a slot belongs to one thread from its first line to its end; only
// that thread writes the slot's line and request, only the combiner (the holder
// of the combining flag) reads a published line and marks it served. The table
// and the flag are process-wide and never destroyed.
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

    enum Outcome
    {
        kServed,     // a combiner has appended the line
        kCombine,    // the caller combines now: ServePending (which puts its line), then Leave
        kCombineOwn, // the same, but the line was not published: the caller puts it first
        kNoSlot,     // every slot is taken: the caller appends the line itself
    };

    // Combines at once when nobody does; otherwise publishes the line and waits
    // until it is served or the caller may combine.
    static Outcome Publish(const Line& line);

    typedef void (*Put)(void* context, const Line& line);
    // For the combiner: puts every published line and marks it served; returns
    // how many there were. put must not throw.
    static std::size_t ServePending(Put put, void* context);
    // For the combiner: ServePending round after round, until a round finds
    // nothing or a bound on the rounds is reached, so that no combiner appends
    // for others without end (what is published later waits for the next
    // combiner, or its thread combines itself). Returns the lines put.
    static std::size_t ServeRounds(Put put, void* context);
    // For the combiner whose lock failed: marks every published line served
    // without putting it (those lines are lost).
    static void DropPending();
    static void Leave();

    // In a forked child, whose only thread is the one that forked: the combining
    // flag and the slots of the threads that did not come along are freed, and
    // their published lines dropped (they are the parent's to write).
    static void ResetAfterFork();

private:
    AppendSlots() = delete;
};

} // namespace ZT
