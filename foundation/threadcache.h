#pragma once
// A per-thread object that the log path keeps between lines, safe to ask for at
// any moment of a thread's or the process's end: a line may be logged from a
// thread-local or static destructor or an exit handler, after the thread's own
// thread-local objects were destroyed.
// Threads: each thread has its own object; nothing is shared.
#include <new>

namespace ZT {

// The calling thread's T, made on its first use and freed when the thread ends;
// null once it is freed (or could not be made): the caller then uses a T of its
// own for that line. Tag tells apart caches of one type.
template <typename T, typename Tag = T> class ThreadCache
{
public:
    static T* Get()
    {
        State& state = t_state;
        if (state.object || state.ended) {
            return state.object;
        }
        state.object = new (std::nothrow) T();
        if (state.object) {
            // The first use of the release object is what makes it run at the thread's end.
            static_cast<void>(&t_release);
        }
        return state.object;
    }

private:
    ThreadCache() = delete;

    // Trivially destructible, so it can still be read after every other
    // thread-local object of the thread was destroyed.
    struct State
    {
        T* object;
        bool ended;
    };
    struct Release
    {
        ~Release()
        {
            State& state = t_state;
            state.ended = true;
            delete state.object;
            state.object = nullptr;
        }
    };

    static thread_local State t_state;
    static thread_local Release t_release;
};

template <typename T, typename Tag>
thread_local typename ThreadCache<T, Tag>::State ThreadCache<T, Tag>::t_state{nullptr, false};
template <typename T, typename Tag>
thread_local typename ThreadCache<T, Tag>::Release ThreadCache<T, Tag>::t_release;

} // namespace ZT
