/*
 * Reads the offered chip series and each chip's series from a profile file beside the program,
 * then answers the chip dialogs' lookups from the two lists that Load fills. Load must run before
 * SortedSeries, ChipsOf or InitialSeries can find anything. The static helpers match by
 * case-insensitive prefix and fall back to index 0, or to -1 for an empty list.
 */
#include "ChipCatalogue.h"

#include "QxIniFile.h"

#include <QFileInfo>
#include <algorithm>

void ChipCatalogue::Load(const QString& programFolder) {
    // Both lists are emptied first, so a missing file or section leaves an empty catalogue rather
    // than the previous one.
    m_series.clear();
    m_entries.clear();
    const QString path = programFolder + QStringLiteral("/ChipProperty.cfg");
    if (!QFileInfo::exists(path)) return;
    const C_QxIniFile ini(path);
    if (!ini.ReadList(QStringLiteral("SupportChipSeries"), QStringLiteral("Soundbench"), &m_series)) return;
    QStringList sections;
    ini.GetSectionNames(&sections);
    struct S_SeriesSection {
        QString section;
        QString name;
    };
    std::vector<S_SeriesSection> seriesSections;
    for (const QString& section : sections) {
        const QString name = ini.ReadString(section, QStringLiteral("SeriesName"));
        if (!name.isEmpty() && m_series.contains(name, Qt::CaseSensitive)) seriesSections.push_back({section, name});
    }
    for (const QString& section : sections) {
        const QString isa = ini.ReadString(section, QStringLiteral("ISA"));
        if (isa.isEmpty()) continue;
        for (const S_SeriesSection& series : seriesSections) {
            // This is a substring test. An ISA of "[Series_KV33]" matches section Series_KV33, and
            // the first series section in file order that occurs in it wins.
            if (isa.contains(series.section, Qt::CaseSensitive)) {
                m_entries.push_back({section, series.name});
                break;
            }
        }
    }
}

QStringList ChipCatalogue::SortedSeries() const {
    QStringList sorted = m_series;
    // The sort is stable, so names that are equal but for case keep their configuration order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return sorted;
}

QStringList ChipCatalogue::ChipsOf(const QString& series) const {
    QStringList chips;
    for (const S_Entry& entry : m_entries)
        if (entry.series == series) chips << entry.chip;
    return chips;
}

int ChipCatalogue::PrefixIndex(const QStringList& items, const QString& text) {
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i].startsWith(text, Qt::CaseInsensitive)) return static_cast<int>(i);
    return -1;
}

int ChipCatalogue::InitialSeries(const QStringList& shownSeries, const ChipCatalogue& catalogue, const QString& chip) {
    if (shownSeries.isEmpty()) return -1;
    for (const S_Entry& entry : catalogue.Entries()) {
        if (entry.chip != chip) continue;
        const int found = PrefixIndex(shownSeries, entry.series);
        // Only the first entry for the chip counts. When its series is not among those shown, the
        // first shown series is chosen.
        return found < 0 ? 0 : found;
    }
    return 0;
}

int ChipCatalogue::InitialChip(const QStringList& shownChips, const QString& chip) {
    if (shownChips.isEmpty()) return -1;
    const int found = PrefixIndex(shownChips, chip);
    return found < 0 ? 0 : found;
}
