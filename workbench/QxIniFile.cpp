/*
 * Reads values from one INI file through the profile-file functions and turns them into Qt
 * strings. ReadString and ReadList both go through ReadValue, so every value they give has lost
 * its ";" comment; ReadList then splits that value with SplitList.
 */
#include "QxIniFile.h"

#include "platform/ProfileFile.h"

int C_QxIniFile::GetSectionNames(QStringList* names) const {
    names->clear();
    for (const std::string& name : GetProfileSectionNames(m_path.toStdString()))
        names->append(QString::fromStdString(name));
    return static_cast<int>(names->size());
}

int C_QxIniFile::ReadValue(const QString& section, const QString& key, QString* value) const {
    QString text = QString::fromStdString(GetProfileString(m_path.toStdString(), section.toStdString().c_str(),
                                                           key.toStdString().c_str(), "", kValueBuffer));
    // Trimming happens only when a ";" is found, so a value without one keeps whatever blanks the
    // profile read returned; "16000 ;Hz" gives "16000".
    const qsizetype comment = text.indexOf(QLatin1Char(';'));
    if (comment >= 0) text = text.left(comment).trimmed();
    *value = text;
    return text.isEmpty() ? 0 : 1;
}

QString C_QxIniFile::ReadString(const QString& section, const QString& key) const {
    QString value;
    ReadValue(section, key, &value);
    return value;
}

int C_QxIniFile::ReadList(const QString& section, const QString& key, QStringList* out) const {
    QString value;
    if (!ReadValue(section, key, &value)) return 0;
    return SplitList(value, QStringLiteral(","), out);
}

int C_QxIniFile::SplitList(const QString& text, const QString& separator, QStringList* out) {
    const QStringList parts = text.split(separator);
    // Every part in front of a separator is kept even when empty, but an empty last part is
    // dropped: "a,,b," splits into a, "", b, "" and appends a, "", b. A text without a separator
    // still yields one part, so back() always has an element.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) out->append(parts[i].trimmed());
    const QString last = parts.back().trimmed();
    if (!last.isEmpty()) out->append(last);
    return static_cast<int>(out->size());
}
