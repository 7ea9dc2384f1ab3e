// PaneView: the list of one message pane ("Output" or "Debug") over its PaneModel: rows coloured by
// kind, one column as wide as its contents, a small font. A double click sends the row back as a
// locate request; Ctrl+A selects every row, Ctrl+C copies the selected rows each followed by "\r\n";
// the mouse wheel scrolls one row per notch. With PaneModel it carries the output pane COutputWnd and
// its list COutputListCtrl.
#pragma once

#include "workbench/FrameController.h"

#include <QListWidget>

class PaneView : public QListWidget {
public:
    PaneView(FrameController& controller, FrameView::Pane pane, QWidget* parent = nullptr);
    // Shows the model's rows afresh.
    void Refresh();
    // The copy text of the selected rows.
    QString SelectedText() const;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const PaneModel& Model() const;

    FrameController& m_controller;
    FrameView::Pane m_pane;
    QSize m_widest;  // the largest size a row needs
};
