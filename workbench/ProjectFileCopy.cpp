#include "ProjectFileCopy.h"

#include "platform/RegularFile.h"

namespace {

// The file's bytes, or false when it cannot be read.
bool ReadBytes(const std::string& file, std::string* bytes) {
    return !file.empty() && platform::ReadRegularFile(file, bytes);
}

}  // namespace

// Each step reads the file under the lock: a refresh of the build's worker and one of the window
// never store their copies in the opposite order of their reads.
void ProjectFileCopy::Take(const QString& file) {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_file = file.toStdString();
    m_bytes.clear();
    m_taken = ReadBytes(m_file, &m_bytes);
}

void ProjectFileCopy::Refresh(const QString& file) {
    const std::lock_guard<std::mutex> hold(m_lock);
    if (!m_taken || m_file != file.toStdString()) return;
    m_bytes.clear();
    m_taken = ReadBytes(m_file, &m_bytes);
}

void ProjectFileCopy::Forget() {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_taken = false;
    m_file.clear();
    m_bytes.clear();
}

bool ProjectFileCopy::ChangedOnDisk(const QString& file) const {
    const std::lock_guard<std::mutex> hold(m_lock);
    if (!m_taken || m_file != file.toStdString()) return false;
    std::string now;
    return ReadBytes(m_file, &now) && now != m_bytes;
}
