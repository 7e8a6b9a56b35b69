#include "foundation/appendslots.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace ZT {

namespace {

// More threads than this logging at once append one by one under the lock.
constexpr std::size_t kSlots = 64;

// Rounds one combiner serves at most.
constexpr int kRounds = 8;

// A waiter gives its core away a few times, then naps between polls: with more
// logging threads than cores, polling waiters would take the cores that the
// combiner and the log's worker need. Neither spins on its core: that slows the
// thread that shares the core, which may be the combiner or the worker.
constexpr int kYields = 4;
constexpr auto kNap = std::chrono::microseconds(20);

// One cache line: the combiner reads the request and the line in one transfer.
struct alignas(64) Slot
{
    std::atomic<std::uint64_t> request{0}; // number of the owner's latest published line
    std::atomic<std::uint64_t> served{0};  // number of the latest line appended from here
    AppendSlots::Line line{nullptr, 0, nullptr, 0, false};
    std::atomic<bool> claimed{false};
};

Slot g_slots[kSlots];
std::atomic<std::size_t> g_used{0};               // slots ever claimed: the combiner reads these
alignas(64) std::atomic<bool> g_combining{false}; // polled by every waiter

// The calling thread's slot. It is given back when the thread ends; a line
// logged after that (from another thread-local destructor) goes without a slot.
// The state has no destructor, so it is still there for such a line; the
// release is a second object, whose destructor writes the state, not itself.
struct ClaimState
{
    Slot* slot;
    bool ended;
};

thread_local ClaimState t_claim{nullptr, false};

struct ClaimRelease
{
    ~ClaimRelease()
    {
        t_claim.ended = true;
        if (t_claim.slot) {
            t_claim.slot->claimed.store(false, std::memory_order_release);
            t_claim.slot = nullptr;
        }
    }
};

thread_local ClaimRelease t_release;

Slot* SlotOfThisThread()
{
    if (t_claim.slot || t_claim.ended) {
        return t_claim.slot;
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        bool free = false;
        if (!g_slots[i].claimed.load(std::memory_order_relaxed) &&
            g_slots[i].claimed.compare_exchange_strong(free, true, std::memory_order_acquire)) {
            std::size_t used = g_used.load(std::memory_order_relaxed);
            while (used < i + 1 && !g_used.compare_exchange_weak(used, i + 1, std::memory_order_relaxed)) {
            }
            // The first use of the release object is what makes it run at the thread's end.
            static_cast<void>(&t_release);
            t_claim.slot = &g_slots[i];
            return t_claim.slot;
        }
    }
    return nullptr;
}

// Asks for the first characters of a piece of a line; a long line's rest is
// read as it is copied.
void Prefetch(const wchar_t* text, std::size_t length)
{
    constexpr std::size_t kMostBytes = 1024;
    const auto* bytes = reinterpret_cast<const char*>(text);
    const std::size_t size = std::min(length * sizeof(wchar_t), kMostBytes);
    for (std::size_t at = 0; at < size; at += 64) {
        __builtin_prefetch(bytes + at);
    }
}

bool TryToCombine()
{
    return !g_combining.load(std::memory_order_relaxed) &&
           !g_combining.exchange(true, std::memory_order_acquire);
}

} // namespace

AppendSlots::Outcome AppendSlots::Publish(const Line& line)
{
    if (TryToCombine()) {
        return kCombineOwn;
    }
    Slot* slot = SlotOfThisThread();
    if (!slot) {
        return kNoSlot;
    }
    // A slot's lines are never pending when it changes hands: served equals request.
    const std::uint64_t number = slot->request.load(std::memory_order_relaxed) + 1;
    slot->line = line;
    slot->request.store(number, std::memory_order_release);
    for (int polls = 0;; ++polls) {
        if (slot->served.load(std::memory_order_acquire) == number) {
            return kServed;
        }
        if (TryToCombine()) {
            return kCombine;
        }
        if (polls < kYields) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(kNap);
        }
    }
}

std::size_t AppendSlots::ServePending(Put put, void* context)
{
    // First every pending slot is found and the text of its line asked for, so
    // that the lines come over from the other cores side by side; then each is put.
    Slot* pending[kSlots];
    std::uint64_t numbers[kSlots];
    std::size_t count = 0;
    const std::size_t used = g_used.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < used; ++i) {
        Slot& slot = g_slots[i];
        const std::uint64_t number = slot.request.load(std::memory_order_acquire);
        if (number == slot.served.load(std::memory_order_relaxed)) {
            continue;
        }
        Prefetch(slot.line.prefix, slot.line.prefixLength);
        Prefetch(slot.line.text, slot.line.length);
        pending[count] = &slot;
        numbers[count] = number;
        ++count;
    }
    for (std::size_t k = 0; k < count; ++k) {
        put(context, pending[k]->line);
        // Its owner may publish the next line as soon as it sees this.
        pending[k]->served.store(numbers[k], std::memory_order_release);
    }
    return count;
}

std::size_t AppendSlots::ServeRounds(Put put, void* context)
{
    std::size_t total = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::size_t served = ServePending(put, context);
        if (served == 0) {
            break;
        }
        total += served;
    }
    return total;
}

void AppendSlots::DropPending()
{
    const std::size_t used = g_used.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < used; ++i) {
        Slot& slot = g_slots[i];
        slot.served.store(slot.request.load(std::memory_order_acquire), std::memory_order_release);
    }
}

void AppendSlots::Leave()
{
    g_combining.store(false, std::memory_order_release);
}

void AppendSlots::ResetAfterFork()
{
    const std::size_t used = g_used.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < used; ++i) {
        Slot& slot = g_slots[i];
        slot.served.store(slot.request.load(std::memory_order_relaxed), std::memory_order_relaxed);
        if (&slot != t_claim.slot) {
            slot.claimed.store(false, std::memory_order_relaxed);
        }
    }
    g_combining.store(false, std::memory_order_release);
}

} // namespace ZT
