// The series and chip drop-down lists that the New Project and Change Chip dialogs share: filled
// from the chip catalogue, the series box sorted, the chip box refilled for the selected series,
// both preselected from the dialog's current chip.
#pragma once

#include "workbench/ChipCatalogue.h"

class QComboBox;
class QWidget;

class ChipLists {
public:
    // Makes the two boxes ("1029" series, "1030" chip) as children of parent.
    explicit ChipLists(QWidget* parent);
    // Reads the catalogue afresh and selects by the chip name.
    void Fill(const QString& programFolder, const QString& currentChip);
    // The selected chip; empty when the chip box is empty.
    QString SelectedChip() const;
    QComboBox* SeriesBox() const { return m_series; }
    QComboBox* ChipBox() const { return m_chips; }

private:
    void OnSeriesChange();

    QComboBox* m_series;
    QComboBox* m_chips;
    ChipCatalogue m_catalogue;
    QString m_currentChip;
};
