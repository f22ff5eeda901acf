#pragma once
// The Thread library's CThread lives in ThreadLibrary.h: the main program has its own CThread.h.

#include "ThreadExport.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Handle of one worker thread that runs a routine chosen by the caller.
//
// The routine polls IsQuit() and returns when it is set; the owner stops
// the worker by calling SetQuit(1) and deleting the object. The destructor
// raises the quit flag and waits for the routine to return. A thread is
// never killed: when the routine is still running after the exit time-out
// the destructor writes a note to stderr and goes on waiting, so a worker
// can never be cut off while it holds a lock or a half-written frame.
class TW_THREAD_API CThread {
public:
    // Routine run on the worker thread; its result is the thread's exit code.
    using Routine = uint32_t (*)(void* param);

    // Wait without limit.
    static constexpr uint32_t INFINITE = 0xFFFFFFFFu;

    CThread();
    virtual ~CThread();

    // A thread can only be owned by one handle: copies are refused so that
    // two objects never wait for (or release) the same thread.
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts the routine once. While the object holds a thread (running or
    // already returned) nothing is started, the quit flag is left alone and
    // the result is 1. Otherwise the quit flag is cleared and a thread is
    // created; the result is 1 when it runs, 0 when it could not be created
    // (the object then stays idle). The creation flags are accepted for
    // callers written against the same interface and change nothing.
    int32_t StartThread(Routine routine, uint32_t creationFlags, void* param);

    void SetQuit(int32_t quit);
    int32_t IsQuit() const;

    // Owner pointer for the routine; never dereferenced here.
    void SetCustomData(void* data);
    void* GetCustomData() const;

    // How long the destructor waits before it reports a routine that has
    // not ended (milliseconds, INFINITE by default).
    void SetExitTimeOut(uint32_t ms);
    uint32_t GetExitTimeOut() const;

private:
    struct Worker;

    // Written by the owner, read by the routine on its own thread.
    std::atomic<int32_t> m_quit;
    std::shared_ptr<Worker> m_worker;
    void* m_customData;
    uint32_t m_exitTimeOut;
};
