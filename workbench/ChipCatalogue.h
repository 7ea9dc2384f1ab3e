// ChipCatalogue: the chip series this program offers and the chips of each, from ChipProperty.cfg
// beside the program, with the selection rules of the chip dialogs as plain functions.
//
//   [SupportChipSeries] Soundbench=KV33, KX23     the series offered, in this order
//   [Series_KV33]       SeriesName=KV33           a series section
//   [KV3310]            ISA=[Series_KV33]         a chip: the first series section named in its ISA
//
//   ChipCatalogue cat;
//   cat.Load(programFolder);
//   const QStringList series = cat.SortedSeries();
//   const int s = ChipCatalogue::InitialSeries(series, cat, rememberedChip);
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class ChipCatalogue {
public:
    struct S_Entry {
        QString chip;
        QString series;
    };

    // Reads <programFolder>/ChipProperty.cfg afresh; both lists stay empty when the file, its series
    // list or matching sections are missing.
    void Load(const QString& programFolder);
    // The series names in the order of the configuration value.
    const QStringList& Series() const { return m_series; }
    // As the series box shows them (sorted without regard to case).
    QStringList SortedSeries() const;
    const std::vector<S_Entry>& Entries() const { return m_entries; }
    // The chips of one series (exact name), in file order.
    QStringList ChipsOf(const QString& series) const;

    // The first item that begins with the text, without regard to case; -1 when none.
    static int PrefixIndex(const QStringList& items, const QString& text);
    // The series to preselect: that of the first entry named like the current chip (case-sensitive)
    // found by prefix search, else the first; -1 for an empty list.
    static int InitialSeries(const QStringList& shownSeries, const ChipCatalogue& catalogue, const QString& chip);
    // The chip to preselect: prefix search for the current chip, else the first; -1 for an empty list.
    static int InitialChip(const QStringList& shownChips, const QString& chip);

private:
    QStringList m_series;
    std::vector<S_Entry> m_entries;
};
