#include "foundation/appendslots.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cwchar>
#include <mutex>
#include <new>

namespace ZT {

namespace {

// More threads than this logging at once wait to combine, one by one.
constexpr std::size_t kSlots = 64;

// Rounds one combiner serves at most.
constexpr int kRounds = 8;

constexpr std::size_t kRing = AppendSlots::kRingCharacters;

// In a ring each line follows its length; a negative count sends the reader back
// to the ring's start (the line did not fit before the end).
constexpr wchar_t kWrap = -1;

// Where a thread sleeps until what it waits for may have happened. Made on the
// heap and never destroyed: a line may be logged from any destructor.
struct Sleeper
{
    std::mutex mutex;
    std::condition_variable wake;
};

// Wakes the sleeper; the mutex is taken so that a sleeper that has just found
// nothing to do is already asleep, not about to sleep.
void Wake(Sleeper* sleeper)
{
    std::lock_guard<std::mutex> lock(sleeper->mutex);
    sleeper->wake.notify_one();
}

struct Slot
{
    // Written by the slot's owner.
    alignas(64) std::atomic<std::uint64_t> head{0}; // characters ever written into the ring
    std::uint64_t tailSeen = 0;                     // the owner's last reading of tail
    wchar_t* ring = nullptr;                        // made by its first owner, kept for the next ones
    Sleeper* sleeper = nullptr;                     // made with the ring
    std::atomic<bool> waiting{false};               // the owner sleeps until its ring has room
    std::atomic<bool> claimed{false};
    // Written by the combiner.
    alignas(64) std::atomic<std::uint64_t> tail{0}; // characters ever read out of the ring
};

Slot g_slots[kSlots];
std::atomic<std::size_t> g_used{0}; // slots ever claimed: the combiner reads these

// The combining role, and the threads that sleep until it is free. Each side
// announces itself before it looks at the other's state (sequentially
// consistent), so that a thread never sleeps through the change it waits for.
alignas(64) std::atomic<bool> g_role{false};
std::atomic<int> g_roleWaiters{0}; // threads asleep in WaitToCombine
std::atomic<int> g_slotWaiters{0}; // owners asleep until their ring has room

std::atomic<Sleeper*> g_roleSleeper{nullptr}; // made on first use

// Null when it cannot be made: the caller then cannot wait.
Sleeper* RoleSleeper()
{
    Sleeper* sleeper = g_roleSleeper.load(std::memory_order_acquire);
    if (sleeper) {
        return sleeper;
    }
    Sleeper* made = new (std::nothrow) Sleeper();
    if (made && !g_roleSleeper.compare_exchange_strong(sleeper, made, std::memory_order_acq_rel)) {
        delete made; // another thread made one first
        return sleeper;
    }
    return made;
}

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
            // Lines still in its ring stay there for the next combiner, before
            // any line that this thread logs from now on without a slot.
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
        Slot& slot = g_slots[i];
        bool free = false;
        if (slot.claimed.load(std::memory_order_relaxed) ||
            !slot.claimed.compare_exchange_strong(free, true, std::memory_order_acquire)) {
            continue;
        }
        if (!slot.ring) {
            // Published to the combiner by the head that follows the first line.
            slot.sleeper = new (std::nothrow) Sleeper();
            slot.ring = slot.sleeper ? new (std::nothrow) wchar_t[kRing] : nullptr;
            if (!slot.ring) {
                delete slot.sleeper;
                slot.sleeper = nullptr;
                slot.claimed.store(false, std::memory_order_release);
                return nullptr;
            }
        }
        std::size_t used = g_used.load(std::memory_order_relaxed);
        while (used < i + 1 && !g_used.compare_exchange_weak(used, i + 1, std::memory_order_release)) {
        }
        // The first use of the release object is what makes it run at the thread's end.
        static_cast<void>(&t_release);
        t_claim.slot = &slot;
        return t_claim.slot;
    }
    return nullptr;
}

wchar_t* CopyPiece(wchar_t* to, const wchar_t* from, std::size_t length)
{
    if (length > 0) {
        std::wmemcpy(to, from, length);
    }
    return to + length;
}

// Asks for the first characters a ring holds for the combiner; the rest is read
// as it is copied.
void Prefetch(const wchar_t* text)
{
    constexpr std::size_t kMostBytes = 1024;
    const auto* bytes = reinterpret_cast<const char*>(text);
    for (std::size_t at = 0; at < kMostBytes; at += 64) {
        __builtin_prefetch(bytes + at);
    }
}

} // namespace

bool AppendSlots::TryToCombine()
{
    // Sequentially consistent also when it only looks: a sleeper that has just
    // announced itself must see a role that was left before.
    return !g_role.load(std::memory_order_seq_cst) && !g_role.exchange(true, std::memory_order_seq_cst);
}

void AppendSlots::WaitToCombine()
{
    Sleeper* sleeper = RoleSleeper();
    if (!sleeper) {
        throw std::bad_alloc();
    }
    while (!TryToCombine()) {
        std::unique_lock<std::mutex> lock(sleeper->mutex);
        g_roleWaiters.fetch_add(1, std::memory_order_seq_cst);
        if (!TryToCombine()) {
            sleeper->wake.wait(lock);
        } else {
            g_roleWaiters.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
        g_roleWaiters.fetch_sub(1, std::memory_order_relaxed);
    }
}

void AppendSlots::Leave()
{
    g_role.store(false, std::memory_order_seq_cst);
    if (g_roleWaiters.load(std::memory_order_seq_cst) > 0) {
        Wake(g_roleSleeper.load(std::memory_order_acquire)); // made by the waiters
    }
    // An owner that began to sleep after this combiner last read its ring now
    // takes the role itself.
    if (g_slotWaiters.load(std::memory_order_seq_cst) > 0) {
        const std::size_t used = g_used.load(std::memory_order_acquire);
        for (std::size_t i = 0; i < used; ++i) {
            if (g_slots[i].waiting.load(std::memory_order_seq_cst)) {
                Wake(g_slots[i].sleeper);
            }
        }
    }
}

namespace {

// Where a line of need characters goes in the slot's ring, after skip characters
// left empty at the ring's end; false when the ring has no room for it yet.
bool RoomFor(Slot* slot, std::size_t need, std::size_t* skip)
{
    const std::uint64_t head = slot->head.load(std::memory_order_relaxed);
    const std::size_t at = static_cast<std::size_t>(head % kRing);
    *skip = at + need > kRing ? kRing - at : 0;
    const std::uint64_t end = head + *skip + need;
    if (end - slot->tailSeen <= kRing) {
        return true;
    }
    slot->tailSeen = slot->tail.load(std::memory_order_seq_cst);
    return end - slot->tailSeen <= kRing;
}

} // namespace

AppendSlots::Kept AppendSlots::Keep(const Line& line)
{
    // Checked one by one first, so that no sum of lengths can overflow.
    if (line.prefixLength >= kRing || line.length >= kRing) {
        return kNotKept;
    }
    const std::size_t length = line.prefixLength + line.length + (line.lineEnd ? 2 : 0);
    const std::size_t need = length + 1;
    if (need > kRing) {
        return kNotKept;
    }
    Slot* slot = SlotOfThisThread();
    if (!slot) {
        return kNotKept;
    }
    std::size_t skip = 0;
    while (!RoomFor(slot, need, &skip)) {
        if (TryToCombine()) {
            return kCombine;
        }
        // Asleep until the combiner has read this ring, or has left.
        std::unique_lock<std::mutex> lock(slot->sleeper->mutex);
        slot->waiting.store(true, std::memory_order_seq_cst);
        g_slotWaiters.fetch_add(1, std::memory_order_seq_cst);
        const bool room = RoomFor(slot, need, &skip);
        const bool combine = !room && TryToCombine();
        if (!room && !combine) {
            slot->sleeper->wake.wait(lock);
        }
        g_slotWaiters.fetch_sub(1, std::memory_order_relaxed);
        slot->waiting.store(false, std::memory_order_relaxed);
        if (combine) {
            return kCombine;
        }
    }
    const std::uint64_t head = slot->head.load(std::memory_order_relaxed);
    wchar_t* p = slot->ring + head % kRing;
    if (skip > 0) {
        *p = kWrap;
        p = slot->ring;
    }
    *p++ = static_cast<wchar_t>(length);
    p = CopyPiece(p, line.prefix, line.prefixLength);
    p = CopyPiece(p, line.text, line.length);
    if (line.lineEnd) {
        CopyPiece(p, L"\r\n", 2);
    }
    slot->head.store(head + skip + need, std::memory_order_release);
    return kKept;
}

bool AppendSlots::KeptByThisThread()
{
    const Slot* slot = t_claim.slot;
    return slot && slot->head.load(std::memory_order_relaxed) != slot->tail.load(std::memory_order_acquire);
}

std::size_t AppendSlots::ServePending(Put put, void* context)
{
    // First every ring that holds lines is found and its first lines asked for,
    // so that they come over from the other cores side by side; then each is put.
    Slot* pending[kSlots];
    std::uint64_t heads[kSlots];
    std::size_t count = 0;
    const std::size_t used = g_used.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < used; ++i) {
        Slot& slot = g_slots[i];
        const std::uint64_t head = slot.head.load(std::memory_order_acquire);
        const std::uint64_t tail = slot.tail.load(std::memory_order_relaxed);
        if (head == tail) {
            continue;
        }
        Prefetch(slot.ring + tail % kRing);
        pending[count] = &slot;
        heads[count] = head;
        ++count;
    }
    std::size_t lines = 0;
    for (std::size_t k = 0; k < count; ++k) {
        Slot& slot = *pending[k];
        std::uint64_t tail = slot.tail.load(std::memory_order_relaxed);
        while (tail != heads[k]) {
            const std::size_t at = static_cast<std::size_t>(tail % kRing);
            const wchar_t length = slot.ring[at];
            if (length < 0) {
                tail += kRing - at;
                continue;
            }
            put(context, Line{nullptr, 0, slot.ring + at + 1, static_cast<std::size_t>(length), false});
            tail += 1 + static_cast<std::uint64_t>(length);
            ++lines;
        }
        // Its owner may fill the ring again as soon as it sees this.
        slot.tail.store(tail, std::memory_order_seq_cst);
        if (slot.waiting.load(std::memory_order_seq_cst)) {
            Wake(slot.sleeper);
        }
    }
    return lines;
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
        slot.tail.store(slot.head.load(std::memory_order_acquire), std::memory_order_release);
    }
}

void AppendSlots::ResetAfterFork()
{
    // The parent's threads may have held the role, the sleepers' locks or been
    // asleep in them: the child makes them afresh where they are, without
    // allocating (the allocator's own locks may be as the parent's threads left them).
    const std::size_t used = g_used.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < used; ++i) {
        Slot& slot = g_slots[i];
        slot.tail.store(slot.head.load(std::memory_order_relaxed), std::memory_order_relaxed);
        slot.waiting.store(false, std::memory_order_relaxed);
        if (slot.sleeper) {
            new (slot.sleeper) Sleeper();
        }
        if (&slot != t_claim.slot) {
            slot.claimed.store(false, std::memory_order_relaxed);
        }
    }
    g_roleWaiters.store(0, std::memory_order_relaxed);
    g_slotWaiters.store(0, std::memory_order_relaxed);
    if (Sleeper* sleeper = g_roleSleeper.load(std::memory_order_relaxed)) {
        new (sleeper) Sleeper();
    }
    g_role.store(false, std::memory_order_release);
}

} // namespace ZT
