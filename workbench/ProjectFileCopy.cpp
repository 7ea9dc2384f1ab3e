#include "ProjectFileCopy.h"

#include "platform/RegularFile.h"

void ProjectFileCopy::Take(const QString& file) {
    std::string bytes;
    const bool read = !file.isEmpty() && platform::ReadRegularFile(file.toStdString(), &bytes);
    const std::lock_guard<std::mutex> hold(m_lock);
    m_taken = read;
    m_file = read ? file.toStdString() : std::string();
    m_bytes = std::move(bytes);
}

void ProjectFileCopy::Refresh(const QString& file) {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (!m_taken || m_file != file.toStdString()) return;
    }
    Take(file);
}

void ProjectFileCopy::Forget() {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_taken = false;
    m_file.clear();
    m_bytes.clear();
}

bool ProjectFileCopy::ChangedOnDisk(const QString& file) const {
    std::string now;
    if (file.isEmpty() || !platform::ReadRegularFile(file.toStdString(), &now)) return false;
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_taken && m_file == file.toStdString() && now != m_bytes;
}
