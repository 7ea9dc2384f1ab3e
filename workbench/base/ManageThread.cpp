#include "ManageThread.h"

#include "platform/MessageTarget.h"

#include <climits>

CManageThread::~CManageThread() {
    Stop();
    m_body = nullptr;
}

int CManageThread::SetStackSize(const int* size) {
    m_stackSize = *size;
    return 1;
}

int CManageThread::SetRepeat(const int* repeat) {
    m_repeat = *repeat;
    return 1;
}

int CManageThread::Start() {
    Stop();
    m_running = 1;
    m_finished = false;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    bool ok = m_stackSize >= 0;
    if (ok && m_stackSize > 0) {
        // A stack below the system's minimum is rounded up, as the system does with small sizes.
        const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
        const size_t size = static_cast<size_t>(m_stackSize) < minimum ? minimum : static_cast<size_t>(m_stackSize);
        ok = pthread_attr_setstacksize(&attributes, size) == 0;
    }
    ok = ok && pthread_create(&m_thread, &attributes, &CManageThread::ThreadProc, this) == 0;
    pthread_attr_destroy(&attributes);
    m_hasThread = ok;
    if (!ok) m_running = 0;  // no thread runs, so the object must not claim to
    return ok ? 1 : 0;
}

int CManageThread::Stop() {
    m_running = 0;
    if (!m_hasThread) return 1;
    // The worker may be blocked sending a message to this thread: deliver those while waiting.
    platform::WaitWhileDraining([this] { return m_finished.load(); });
    const bool joined = pthread_join(m_thread, nullptr) == 0;
    m_hasThread = false;
    return joined ? 1 : 0;
}

int CManageThread::IsRunning() { return m_running; }

int CManageThread::GetRepeat() { return m_repeat; }

void* CManageThread::ThreadProc(void* self) {
    CManageThread& object = *static_cast<CManageThread*>(self);
    if (object.m_body) {
        if (object.m_repeat == 0) {
            object.m_body();
        } else {
            while (object.m_running) object.m_body();
        }
    }
    object.m_finished = true;
    platform::NotifyMessageQueue();
    return nullptr;
}
