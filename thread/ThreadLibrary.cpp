#include "ThreadLibrary.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

struct CThread::Worker {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable released; // StartThread has published the handle
    std::condition_variable ended;
    bool running = false;
    bool done = false;
};

CThread::CThread()
    : m_quit(0), m_worker(), m_customData(nullptr), m_exitTimeOut(INFINITE)
{
}

CThread::~CThread()
{
    m_quit.store(1);
    if (!m_worker)
        return;

    Worker& w = *m_worker;
    if (w.thread.get_id() == std::this_thread::get_id()) {
        // The routine is deleting its own handle: it cannot wait for
        // itself. It is on its way out, and the shared state it still
        // touches stays alive until it has returned.
        w.thread.detach();
        return;
    }

    if (m_exitTimeOut != INFINITE) {
        std::unique_lock<std::mutex> lock(w.mutex);
        const bool ended = w.ended.wait_for(lock, std::chrono::milliseconds(m_exitTimeOut),
                                            [&w] { return w.done; });
        lock.unlock();
        if (!ended)
            std::fprintf(stderr,
                         "CThread: worker still running %u ms after the quit request; "
                         "waiting for it to end\n",
                         static_cast<unsigned>(m_exitTimeOut));
    }
    w.thread.join();
}

int32_t CThread::StartThread(Routine routine, uint32_t /*creationFlags*/, void* param)
{
    if (m_worker)
        return 1;

    m_quit.store(0);
    if (!routine)
        return 0;

    // The handle is published before the routine runs: a routine may stop
    // or even delete this object as soon as it starts.
    auto worker = std::make_shared<Worker>();
    m_worker = worker;
    try {
        // The thread keeps its own reference to the shared state, so
        // marking the end is safe even when the routine deleted this object.
        worker->thread = std::thread([worker, routine, param] {
            {
                std::unique_lock<std::mutex> lock(worker->mutex);
                worker->released.wait(lock, [&worker] { return worker->running; });
            }
            routine(param);
            std::lock_guard<std::mutex> lock(worker->mutex);
            worker->done = true;
            worker->ended.notify_all();
        });
    } catch (const std::system_error&) {
        m_worker.reset();
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(worker->mutex);
        worker->running = true;
    }
    worker->released.notify_all();
    return 1;
}

void CThread::SetQuit(int32_t quit)
{
    m_quit.store(quit);
}

int32_t CThread::IsQuit() const
{
    return m_quit.load();
}

void CThread::SetCustomData(void* data)
{
    m_customData = data;
}

void* CThread::GetCustomData() const
{
    return m_customData;
}

void CThread::SetExitTimeOut(uint32_t ms)
{
    m_exitTimeOut = ms;
}

uint32_t CThread::GetExitTimeOut() const
{
    return m_exitTimeOut;
}
