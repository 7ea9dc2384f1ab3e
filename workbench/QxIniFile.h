// C_QxIniFile: reads one INI file (a chip description such as ChipProperty.cfg) through the
// profile-file rules; values lose a ";" comment and the blanks around them.
//
//   C_QxIniFile ini(cfgPath);
//   QStringList rates;
//   ini.ReadList("CHIP_X", "SampleRates", &rates);   // "8000, 16000 ;Hz" -> 8000, 16000
#pragma once

#include <QString>
#include <QStringList>

class C_QxIniFile {
public:
    // Characters of the buffer a value is read into (a value keeps at most one less).
    static constexpr size_t kValueBuffer = 520;

    explicit C_QxIniFile(QString path) : m_path(std::move(path)) {}
    virtual ~C_QxIniFile() = default;

    const QString& Path() const { return m_path; }

    // Empties `names` and fills it with every section name in file order; answers their number.
    int GetSectionNames(QStringList* names) const;
    // The value cut in front of its first ";" and trimmed (empty when missing); 1 when not empty.
    int ReadValue(const QString& section, const QString& key, QString* value) const;
    QString ReadString(const QString& section, const QString& key) const;
    // Appends the comma-separated items of a non-empty value to `out` (see SplitList); answers the
    // number of entries in out, or 0 (out unchanged) when the value is empty.
    int ReadList(const QString& section, const QString& key, QStringList* out) const;
    // Appends every trimmed part in front of a separator (empty ones too) and the trimmed part after
    // the last separator when it is not empty; entries already in out stay in front. Answers the
    // number of entries in out.
    static int SplitList(const QString& text, const QString& separator, QStringList* out);

private:
    QString m_path;
};
