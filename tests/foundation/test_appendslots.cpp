// The slots in which logging threads leave their lines for the combining thread.
// The table is process-wide, so each scenario runs in a child process of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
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

// A thread that publishes one line and then stays alive, holding its slot, until released.
class Publisher
{
public:
    explicit Publisher(int number) : m_text(std::to_wstring(number))
    {
        m_thread = std::thread([this] {
            m_outcome.store(
                AppendSlots::Publish(AppendSlots::Line{nullptr, 0, m_text.data(), m_text.size(), true}));
            while (!m_release.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Publisher()
    {
        m_release.store(true);
        m_thread.join();
    }
    // -1 while the thread still waits in Publish.
    int Outcome() const { return m_outcome.load(); }
    const std::wstring& Text() const { return m_text; }

private:
    const std::wstring m_text;
    std::atomic<int> m_outcome{-1};
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

// Serves until every publisher has an outcome; the texts put go to *put.
void ServeUntilAllReturned(const std::vector<Publisher*>& publishers, std::multiset<std::wstring>* put)
{
    const auto collect = [](void* context, const AppendSlots::Line& line) {
        static_cast<std::multiset<std::wstring>*>(context)->insert(std::wstring(line.text, line.length));
    };
    for (;;) {
        AppendSlots::ServePending(collect, put);
        bool all = true;
        for (const Publisher* p : publishers) {
            all = all && p->Outcome() != -1;
        }
        if (all) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

// While this thread combines, others wait in their slots until served. More
// threads than slots: the rest are told to append by themselves at once. A slot
// whose thread ended serves the next thread.
TEST(AppendSlots, ThreadsWaitInTheirSlotsUntilServedAndTheSurplusIsTurnedAway)
{
    EXPECT_EQ("", RunInChild([]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  const std::wstring own = L"own";
                  std::multiset<std::wstring> put;
                  const auto collect = [](void* context, const AppendSlots::Line& line) {
                      static_cast<std::multiset<std::wstring>*>(context)->insert(
                          std::wstring(line.text, line.length));
                  };
                  // Nobody combines yet: the line's thread combines at once, its line unpublished.
                  if (AppendSlots::Publish(AppendSlots::Line{nullptr, 0, own.data(), own.size(), true}) !=
                      AppendSlots::kCombineOwn) {
                      return "the first thread was not made the combiner";
                  }
                  if (AppendSlots::ServePending(collect, &put) != 0) {
                      return "a line was pending before any was published";
                  }
                  std::vector<std::unique_ptr<Publisher>> publishers;
                  std::vector<Publisher*> all;
                  for (int i = 0; i < kSlotCount + 6; ++i) {
                      publishers.emplace_back(new Publisher(i));
                      all.push_back(publishers.back().get());
                  }
                  ServeUntilAllReturned(all, &put);
                  std::size_t served = 0;
                  std::size_t turnedAway = 0;
                  for (const Publisher* p : all) {
                      if (p->Outcome() == AppendSlots::kServed) {
                          ++served;
                          if (put.count(p->Text()) != 1) {
                              return "a served line was not put exactly once: " + std::to_string(served);
                          }
                      } else if (p->Outcome() == AppendSlots::kNoSlot) {
                          ++turnedAway;
                          if (put.count(p->Text()) != 0) {
                              return "a line without a slot was put";
                          }
                      } else {
                          return "a waiting thread was made the combiner while this one combines";
                      }
                  }
                  if (served != kSlotCount || turnedAway != 6) {
                      return "served " + std::to_string(served) + ", turned away " +
                             std::to_string(turnedAway);
                  }
                  // Three slot holders end; a new thread takes a freed slot and waits to be served.
                  std::size_t ended = 0;
                  for (auto& p : publishers) {
                      if (ended < 3 && p && p->Outcome() == AppendSlots::kServed) {
                          p.reset();
                          ++ended;
                      }
                  }
                  Publisher again(1000);
                  ServeUntilAllReturned({&again}, &put);
                  if (again.Outcome() != AppendSlots::kServed || put.count(again.Text()) != 1) {
                      return "a freed slot did not serve the next thread";
                  }
                  // A combiner whose lock failed drops what waits: the thread is released, its line never
                  // put.
                  Publisher dropped(2000);
                  while (dropped.Outcome() == -1) {
                      AppendSlots::DropPending();
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  }
                  if (dropped.Outcome() != AppendSlots::kServed || put.count(dropped.Text()) != 0 ||
                      AppendSlots::ServePending(collect, &put) != 0) {
                      return "a dropped line was put or left pending";
                  }
                  // When the combiner leaves, a thread that waits combines.
                  Publisher late(3000);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  if (late.Outcome() != -1) {
                      return "a thread did not wait while another combines";
                  }
                  AppendSlots::Leave();
                  while (late.Outcome() == -1) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  }
                  if (late.Outcome() != AppendSlots::kCombine) {
                      return "the waiting thread was not made the combiner";
                  }
                  return "";
              }));
}

namespace {

// Publishes one line from its destructor, which runs when its thread ends.
struct LateLine
{
    std::atomic<int>* outcome = nullptr;
    ~LateLine()
    {
        static const std::wstring text = L"late";
        if (outcome) {
            outcome->store(
                AppendSlots::Publish(AppendSlots::Line{nullptr, 0, text.data(), text.size(), true}));
        }
    }
};

thread_local LateLine t_late;

} // namespace

// A line that a thread logs while it ends, after its slot was given back, must
// not go through that slot: another thread may own it by then.
TEST(AppendSlots, ALineLoggedAfterTheThreadsSlotWasGivenBackGoesWithoutIt)
{
    EXPECT_EQ("", RunInChild([]() -> std::string {
                  ::alarm(kChildLimitSeconds);
                  const std::wstring own = L"own";
                  if (AppendSlots::Publish(AppendSlots::Line{nullptr, 0, own.data(), own.size(), true}) !=
                      AppendSlots::kCombineOwn) {
                      return "the first thread was not made the combiner";
                  }
                  std::atomic<int> early{-1};
                  std::atomic<int> late{-1};
                  std::thread ending([&] {
                      t_late.outcome =
                          &late; // made before the slot is claimed, so destroyed after it is given back
                      const std::wstring text = L"early";
                      early.store(AppendSlots::Publish(
                          AppendSlots::Line{nullptr, 0, text.data(), text.size(), true}));
                  });
                  std::multiset<std::wstring> put;
                  const auto collect = [](void* context, const AppendSlots::Line& line) {
                      static_cast<std::multiset<std::wstring>*>(context)->insert(
                          std::wstring(line.text, line.length));
                  };
                  while (early.load() == -1) {
                      AppendSlots::ServePending(collect, &put);
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  }
                  for (int i = 0; i < 200 && late.load() == -1; ++i) {
                      AppendSlots::ServePending(collect, &put);
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  }
                  ending.join();
                  if (early.load() != AppendSlots::kServed || put.count(L"early") != 1) {
                      return "the thread's line was not served through its slot";
                  }
                  if (late.load() != AppendSlots::kNoSlot || put.count(L"late") != 0) {
                      return "the late line went through a slot given back: " + std::to_string(late.load());
                  }
                  return "";
              }));
}

namespace {

// Lines that arrive one by one while the combiner puts the one before: line i+1
// is published while line i is being put, so each round finds exactly one.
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
                step.outcome.store(AppendSlots::Publish(
                    AppendSlots::Line{nullptr, 0, step.text.data(), step.text.size(), true}));
            });
        }
    }
    ~LineChain()
    {
        for (Step& step : m_steps) {
            step.go.store(true);
        }
        // Lines still pending when the test ends are served, so that their threads return.
        while (!AllReturned()) {
            AppendSlots::ServePending([](void*, const AppendSlots::Line&) {}, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (Step& step : m_steps) {
            step.thread.join();
        }
    }
    // Lets line i be published and gives its thread time to do so.
    void Release(std::size_t i)
    {
        if (i < m_steps.size()) {
            m_steps[i].go.store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    static void Put(void* context, const AppendSlots::Line& line)
    {
        LineChain* chain = static_cast<LineChain*>(context);
        ++chain->m_put;
        chain->Release(static_cast<std::size_t>(std::stoi(std::wstring(line.text, line.length))) + 1);
    }
    int PutCount() const { return m_put; }
    bool AllReturned() const
    {
        for (const Step& step : m_steps) {
            if (step.outcome.load() == -1) {
                return false;
            }
        }
        return true;
    }

private:
    struct Step
    {
        std::wstring text;
        std::atomic<bool> go{false};
        std::atomic<int> outcome{-1};
        std::thread thread;
    };
    std::vector<Step> m_steps;
    int m_put = 0;
};

} // namespace

// A combiner serves round after round while lines keep coming, but at most 8
// rounds; a line that comes later stays published for the next serving.
TEST(AppendSlots, ACombinerServesAtMostEightRounds)
{
    struct Case
    {
        int lines;
        int put;  // by the combiner's rounds
        int left; // still published afterwards
    };
    for (const Case c : {Case{3, 3, 0}, Case{8, 8, 0}, Case{9, 8, 1}, Case{12, 8, 1}}) {
        EXPECT_EQ("", RunInChild([&c]() -> std::string {
                      ::alarm(kChildLimitSeconds);
                      const std::wstring own = L"own";
                      if (AppendSlots::Publish(AppendSlots::Line{nullptr, 0, own.data(), own.size(), true}) !=
                          AppendSlots::kCombineOwn) {
                          return "the first thread was not made the combiner";
                      }
                      LineChain chain(c.lines);
                      chain.Release(0);
                      const std::size_t put = AppendSlots::ServeRounds(&LineChain::Put, &chain);
                      if (static_cast<int>(put) != c.put || chain.PutCount() != c.put) {
                          return "rounds put " + std::to_string(put) + " lines";
                      }
                      const std::size_t left =
                          AppendSlots::ServePending([](void*, const AppendSlots::Line&) {}, nullptr);
                      if (static_cast<int>(left) != c.left) {
                          return "left published: " + std::to_string(left);
                      }
                      return "";
                  }))
            << c.lines << " lines";
    }
}
