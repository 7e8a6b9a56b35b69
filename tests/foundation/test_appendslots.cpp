// The slots in which logging threads keep their lines for the combining thread.
// The table and the role are process-wide, so each scenario runs in a child
// process of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "foundation/appendslots.h"
#include "support/child_process.h"

using testing_support::RunInChild;
using ZT::AppendSlots;

namespace {

constexpr unsigned kChildLimitSeconds = 60;
constexpr int kSlotCount = 64;

AppendSlots::Line LineOf(const std::wstring& text)
{
    return AppendSlots::Line{nullptr, 0, text.data(), text.size(), false};
}

// Every line put, in the order put.
struct Collected
{
    std::vector<std::wstring> lines;
    static void Put(void* context, const AppendSlots::Line& line)
    {
        static_cast<Collected*>(context)->lines.emplace_back(line.text, line.length);
    }
    std::size_t Count(const std::wstring& line) const
    {
        std::size_t count = 0;
        for (const std::wstring& l : lines) {
            count += l == line ? 1 : 0;
        }
        return count;
    }
};

// The calling thread's voluntary context switches so far: a thread that sleeps
// until it is woken makes one or two, one that polls with naps makes one per nap.
long VoluntarySwitches()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// A thread that keeps its lines, one after the other, then stays alive (holding
// its slot) until released.
class Keeper
{
public:
    explicit Keeper(std::vector<std::wstring> lines) : m_lines(std::move(lines))
    {
        m_thread = std::thread([this] {
            const long before = VoluntarySwitches();
            for (const std::wstring& line : m_lines) {
                const AppendSlots::Kept kept = AppendSlots::Keep(LineOf(line));
                m_outcomes.push_back(kept);
                if (kept != AppendSlots::kKept) {
                    break;
                }
            }
            m_switches.store(VoluntarySwitches() - before);
            m_done.store(true);
            while (!m_release.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Keeper()
    {
        m_release.store(true);
        m_thread.join();
    }
    bool Done() const { return m_done.load(); }
    void WaitUntilDone() const
    {
        while (!Done()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Read once Done.
    const std::vector<AppendSlots::Kept>& Outcomes() const { return m_outcomes; }
    long Switches() const { return m_switches.load(); }
    const std::vector<std::wstring>& Lines() const { return m_lines; }

private:
    const std::vector<std::wstring> m_lines;
    std::vector<AppendSlots::Kept> m_outcomes;
    std::atomic<long> m_switches{0};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

std::vector<std::wstring> NumberedLines(int owner, int count, std::size_t length = 0)
{
    std::vector<std::wstring> lines;
    for (int i = 0; i < count; ++i) {
        std::wstring line = std::to_wstring(owner) + L"-" + std::to_wstring(i) + L"-";
        line.resize(std::max(length, line.size()), L'x');
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// While this thread holds the role, others keep their lines and go on at once;
// more threads than slots are told to wait for the role instead. The combiner
// puts every kept line once, each thread's lines in their order, prefix and line
// end included; a slot whose thread ended serves the next thread.
TEST(AppendSlots, ThreadsKeepTheirLinesAndGoOnWhileAnotherCombines)
{
    EXPECT_EQ(
        "", RunInChild([]() -> std::string {
            ::alarm(kChildLimitSeconds);
            if (!AppendSlots::TryToCombine() || AppendSlots::TryToCombine()) {
                return "the role was not taken once";
            }
            Collected put;
            std::vector<std::unique_ptr<Keeper>> keepers;
            for (int i = 0; i < kSlotCount + 6; ++i) {
                keepers.emplace_back(new Keeper(NumberedLines(i, 3)));
            }
            std::size_t kept = 0;
            std::size_t turnedAway = 0;
            for (const auto& k : keepers) {
                k->WaitUntilDone(); // without any line served
                if (k->Outcomes() == std::vector<AppendSlots::Kept>(3, AppendSlots::kKept)) {
                    ++kept;
                } else if (k->Outcomes() == std::vector<AppendSlots::Kept>{AppendSlots::kNotKept}) {
                    ++turnedAway;
                } else {
                    return "a thread neither kept its lines nor was turned away";
                }
            }
            if (kept != kSlotCount || turnedAway != 6) {
                return "kept " + std::to_string(kept) + ", turned away " + std::to_string(turnedAway);
            }
            if (AppendSlots::ServePending(&Collected::Put, &put) != 3 * kSlotCount) {
                return "not every kept line was put";
            }
            for (std::size_t i = 0; i < keepers.size(); ++i) {
                if (keepers[i]->Outcomes().size() != 3) {
                    continue;
                }
                const std::wstring owner = std::to_wstring(i) + L"-";
                std::vector<std::wstring> own;
                for (const std::wstring& line : put.lines) {
                    if (line.compare(0, owner.size(), owner) == 0) {
                        own.push_back(line);
                    }
                }
                if (own != keepers[i]->Lines()) {
                    return "a thread's lines were not put once each, in order";
                }
            }
            if (AppendSlots::ServePending(&Collected::Put, &put) != 0) {
                return "a line was put twice";
            }
            // The slot holders end; a new thread takes a freed slot.
            keepers.clear();
            Keeper again(NumberedLines(1000, 1));
            again.WaitUntilDone();
            put.lines.clear();
            if (again.Outcomes()[0] != AppendSlots::kKept ||
                AppendSlots::ServePending(&Collected::Put, &put) != 1 || put.lines[0] != again.Lines()[0]) {
                return "a freed slot did not serve the next thread";
            }
            // A line in pieces comes as one, its line end added.
            const std::wstring prefix = L"[p]";
            const std::wstring text = L"text";
            std::thread pieces([&] {
                AppendSlots::Keep(
                    AppendSlots::Line{prefix.data(), prefix.size(), text.data(), text.size(), true});
            });
            pieces.join();
            put.lines.clear();
            if (AppendSlots::ServePending(&Collected::Put, &put) != 1 || put.lines[0] != L"[p]text\r\n") {
                return "a line in pieces did not come whole";
            }
            // A combiner whose lock failed drops what was kept.
            Keeper dropped(NumberedLines(2000, 2));
            dropped.WaitUntilDone();
            AppendSlots::DropPending();
            if (AppendSlots::ServePending(&Collected::Put, &put) != 0) {
                return "a dropped line was put";
            }
            AppendSlots::Leave();
            return "";
        }));
}

// A full ring: its owner sleeps (no polling) until the combiner has read it, then
// keeps its line and goes on. A thread waiting for the role sleeps until the
// holder leaves, and then holds it.
TEST(AppendSlots, WaitingThreadsSleepUntilWoken)
{
    EXPECT_EQ("", RunInChild([]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  AppendSlots::TryToCombine();
                  // Ten lines fill a ring, their counts included: the eleventh cannot be kept.
                  const std::size_t length = AppendSlots::kRingCharacters / 10 - 2;
                  Keeper full(NumberedLines(1, 11, length));
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  if (full.Done()) {
                      return "a line was kept in a full ring";
                  }
                  Collected put;
                  if (AppendSlots::ServePending(&Collected::Put, &put) != 10) {
                      return "the full ring did not hold ten lines";
                  }
                  full.WaitUntilDone();
                  if (full.Outcomes() != std::vector<AppendSlots::Kept>(11, AppendSlots::kKept)) {
                      return "the owner did not keep its line once the ring was read";
                  }
                  if (full.Switches() > 20) {
                      return "the owner polled while it waited: " + std::to_string(full.Switches()) +
                             " context switches";
                  }
                  if (AppendSlots::ServePending(&Collected::Put, &put) != 1 || put.lines != full.Lines()) {
                      return "the lines did not come in their order";
                  }
                  // A full ring whose combiner leaves: the owner takes the role.
                  Keeper second(NumberedLines(2, 11, length));
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  AppendSlots::Leave();
                  second.WaitUntilDone();
                  if (second.Outcomes().back() != AppendSlots::kCombine || AppendSlots::TryToCombine()) {
                      return "the owner of a full ring did not take the role the combiner left";
                  }
                  AppendSlots::ServePending(&Collected::Put, &put);
                  AppendSlots::Leave();
                  // The role: a waiting thread sleeps until it is left.
                  AppendSlots::TryToCombine();
                  std::atomic<bool> holds{false};
                  std::atomic<long> switches{0};
                  std::thread waiter([&] {
                      const long before = VoluntarySwitches();
                      AppendSlots::WaitToCombine();
                      switches.store(VoluntarySwitches() - before);
                      holds.store(true);
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(300));
                  if (holds.load()) {
                      return "a thread took the role while another held it";
                  }
                  AppendSlots::Leave();
                  waiter.join();
                  if (!holds.load() || AppendSlots::TryToCombine()) {
                      return "the waiting thread did not take the role";
                  }
                  if (switches.load() > 20) {
                      return "a thread polled for the role: " + std::to_string(switches.load()) +
                             " context switches";
                  }
                  return "";
              }));
}

// Lines of every length, most of them across the ring's end, while the combiner
// serves now and then: each comes once, whole and in its order.
TEST(AppendSlots, LinesAcrossTheRingsEndComeWholeAndInOrder)
{
    EXPECT_EQ("", RunInChild([]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  AppendSlots::TryToCombine();
                  std::vector<std::wstring> lines;
                  for (int i = 0; i < 3000; ++i) {
                      std::wstring line = std::to_wstring(i) + L":";
                      line.resize(line.size() + static_cast<std::size_t>(i * 7919 % 9000),
                                  static_cast<wchar_t>(L'a' + i % 26));
                      lines.push_back(line);
                  }
                  Keeper keeper(lines);
                  Collected put;
                  while (!keeper.Done()) {
                      AppendSlots::ServePending(&Collected::Put, &put);
                      std::this_thread::sleep_for(std::chrono::microseconds(200));
                  }
                  AppendSlots::ServePending(&Collected::Put, &put);
                  if (keeper.Outcomes() != std::vector<AppendSlots::Kept>(lines.size(), AppendSlots::kKept)) {
                      return "a line was not kept";
                  }
                  if (put.lines.size() != lines.size()) {
                      return "put " + std::to_string(put.lines.size()) + " lines";
                  }
                  for (std::size_t i = 0; i < lines.size(); ++i) {
                      if (put.lines[i] != lines[i]) {
                          return "line " + std::to_string(i) + " came changed or out of order";
                      }
                  }
                  // A line longer than a ring is never kept.
                  const std::wstring longest(AppendSlots::kRingCharacters, L'x');
                  Keeper tooLong({longest});
                  tooLong.WaitUntilDone();
                  if (tooLong.Outcomes() != std::vector<AppendSlots::Kept>{AppendSlots::kNotKept}) {
                      return "a line longer than a ring was kept";
                  }
                  return "";
              }));
}

namespace {

// Keeps one line from its destructor, which runs when its thread ends.
struct LateLine
{
    std::atomic<int>* outcome = nullptr;
    ~LateLine()
    {
        static const std::wstring text = L"late";
        if (outcome) {
            outcome->store(AppendSlots::Keep(LineOf(text)));
        }
    }
};

thread_local LateLine t_late;

} // namespace

// A line that a thread logs while it ends, after its slot was given back, must
// not go into that slot: another thread may own it by then. The lines it kept
// before stay for the combiner.
TEST(AppendSlots, ALineLoggedAfterTheThreadsSlotWasGivenBackIsNotKept)
{
    EXPECT_EQ("", RunInChild([]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  AppendSlots::TryToCombine();
                  std::atomic<int> early{-1};
                  std::atomic<int> late{-1};
                  std::thread ending([&] {
                      t_late.outcome =
                          &late; // made before the slot is claimed, so destroyed after it is given back
                      const std::wstring text = L"early";
                      early.store(AppendSlots::Keep(LineOf(text)));
                  });
                  ending.join();
                  Collected put;
                  AppendSlots::ServePending(&Collected::Put, &put);
                  if (early.load() != AppendSlots::kKept || put.Count(L"early") != 1) {
                      return "the thread's line was not served through its slot";
                  }
                  if (late.load() != AppendSlots::kNotKept || put.Count(L"late") != 0) {
                      return "the late line went into a slot given back: " + std::to_string(late.load());
                  }
                  return "";
              }));
}

namespace {

// Lines that arrive one by one while the combiner puts the one before: line i+1
// is kept while line i is being put, so each round finds exactly one.
class LineChain
{
public:
    explicit LineChain(int length) : m_steps(static_cast<std::size_t>(length))
    {
        for (int i = 0; i < length; ++i) {
            Step& step = m_steps[static_cast<std::size_t>(i)];
            step.text = std::to_wstring(i);
            step.thread = std::thread([&step] {
                while (!step.go.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                AppendSlots::Keep(LineOf(step.text));
                step.kept.store(true);
            });
        }
    }
    ~LineChain()
    {
        for (Step& step : m_steps) {
            step.go.store(true);
            step.thread.join();
        }
    }
    // Lets line i be kept and waits until it is.
    void Release(std::size_t i)
    {
        if (i < m_steps.size()) {
            m_steps[i].go.store(true);
            while (!m_steps[i].kept.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    static void Put(void* context, const AppendSlots::Line& line)
    {
        LineChain* chain = static_cast<LineChain*>(context);
        ++chain->m_put;
        chain->Release(static_cast<std::size_t>(std::stoi(std::wstring(line.text, line.length))) + 1);
    }
    int PutCount() const { return m_put; }

private:
    struct Step
    {
        std::wstring text;
        std::atomic<bool> go{false};
        std::atomic<bool> kept{false};
        std::thread thread;
    };
    std::vector<Step> m_steps;
    int m_put = 0;
};

} // namespace

// A combiner serves round after round while lines keep coming, but at most 8
// rounds; a line that comes later stays kept for the next serving.
TEST(AppendSlots, ACombinerServesAtMostEightRounds)
{
    struct Case
    {
        int lines;
        int put;  // by the combiner's rounds
        int left; // still kept afterwards
    };
    for (const Case c : {Case{3, 3, 0}, Case{8, 8, 0}, Case{9, 8, 1}, Case{12, 8, 1}}) {
        EXPECT_EQ("", RunInChild([&c]() -> std::string {
                      ::alarm(kChildLimitSeconds);
                      AppendSlots::TryToCombine();
                      LineChain chain(c.lines);
                      chain.Release(0);
                      const std::size_t put = AppendSlots::ServeRounds(&LineChain::Put, &chain);
                      if (static_cast<int>(put) != c.put || chain.PutCount() != c.put) {
                          return "rounds put " + std::to_string(put) + " lines";
                      }
                      const std::size_t left =
                          AppendSlots::ServePending([](void*, const AppendSlots::Line&) {}, nullptr);
                      if (static_cast<int>(left) != c.left) {
                          return "left kept: " + std::to_string(left);
                      }
                      return "";
                  }))
            << c.lines << " lines";
    }
}
