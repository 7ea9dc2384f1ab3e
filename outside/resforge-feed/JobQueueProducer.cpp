#include "JobQueueProducer.h"

#include <unistd.h>

#include "platform/NamedLock.h"
#include "platform/ShmQueue.h"

std::string MakeProducerToken() {
    const std::string pid = std::to_string(getpid());
    return "resforgeRVB" + pid + "/ResFileList/Proc" + pid;
}

bool C_JobQueueProducer::Create(std::string* error) {
    if (!C_NamedLock::CreateLockFile(QueueMutexName(m_token), error)) return false;
    m_lockCreated = true;
    if (!CreateSharedBlock(QueueBlockName(m_token), kJobQueueBlockSize, error)) {
        Remove();
        return false;
    }
    m_blockCreated = true;
    return true;
}

bool C_JobQueueProducer::Write(const std::string& document, std::string* error) {
    if (document.find('\0') != std::string::npos) {
        if (error) *error = "the job document holds a zero byte";
        return false;
    }
    C_NamedLock lock;
    if (lock.Open(QueueMutexName(m_token), error) != E_NamedObjectOpen::Ok) return false;
    C_NamedLockGuard guard(lock);
    std::string why;
    switch (WriteSharedText(QueueBlockName(m_token), document, kJobQueueBlockSize, nullptr, &why)) {
    case E_SharedWrite::Written:
        return true;
    case E_SharedWrite::TooLong:
        if (error) *error = "the job document does not fit into the queue's block: " + why;
        return false;
    default:
        if (error) *error = "cannot write the queue's block: " + why;
        return false;
    }
}

bool C_JobQueueProducer::Read(std::string& document, std::string* error) {
    C_NamedLock lock;
    if (lock.Open(QueueMutexName(m_token), error) != E_NamedObjectOpen::Ok) return false;
    C_NamedLockGuard guard(lock);
    std::string why;
    if (ReadSharedText(QueueBlockName(m_token), document, &why) != E_NamedObjectOpen::Ok) {
        if (error) *error = "cannot read the queue's block" + (why.empty() ? std::string() : ": " + why);
        return false;
    }
    return true;
}

void C_JobQueueProducer::Remove() {
    if (m_blockCreated) RemoveSharedBlock(QueueBlockName(m_token));
    if (m_lockCreated) C_NamedLock::RemoveLockFile(QueueMutexName(m_token));
    m_blockCreated = m_lockCreated = false;
}
