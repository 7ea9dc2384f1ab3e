/*
 * Keeps a series box and a chip box in step. Fill loads the catalogue and the series list, and
 * every series change refills the chips, preselecting the remembered current chip.
 */
#include "ChipLists.h"

#include <QComboBox>
#include <QSignalBlocker>

ChipLists::ChipLists(QWidget* parent) : m_series(new QComboBox(parent)), m_chips(new QComboBox(parent)) {
    m_series->setObjectName(QStringLiteral("1029"));
    m_chips->setObjectName(QStringLiteral("1030"));
    QObject::connect(m_series, &QComboBox::currentIndexChanged, m_series, [this](int) { OnSeriesChange(); });
}

void ChipLists::Fill(const QString& programFolder, const QString& currentChip) {
    m_currentChip = currentChip;
    m_catalogue.Load(programFolder);
    // Signals are blocked while the series list is rebuilt, so the chips are refilled once, by the
    // explicit call below, not once per interim index.
    const QSignalBlocker quiet(m_series);
    m_series->clear();
    const QStringList series = m_catalogue.SortedSeries();
    m_series->addItems(series);
    m_series->setCurrentIndex(ChipCatalogue::InitialSeries(series, m_catalogue, currentChip));
    OnSeriesChange();
}

void ChipLists::OnSeriesChange() {
    m_chips->clear();
    const QStringList chips = m_catalogue.ChipsOf(m_series->currentText());
    m_chips->addItems(chips);
    m_chips->setCurrentIndex(ChipCatalogue::InitialChip(chips, m_currentChip));
}

QString ChipLists::SelectedChip() const { return m_chips->count() > 0 ? m_chips->currentText() : QString(); }
