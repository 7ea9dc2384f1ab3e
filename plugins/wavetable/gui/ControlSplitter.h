// CControlSplitter: the draggable bar between the tree and the right-hand panes. While it is
// dragged it moves the facing edges of the controls on both of its sides (within 20 % and 80 % of
// the parent), and at the release it recomputes the split as a percentage and emits splitMoved.
#pragma once

#include "plugins/wavetable/PageLayout.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace wavetable {

class CControlSplitter : public QWidget {
    Q_OBJECT
public:
    explicit CControlSplitter(QWidget* parent);

    void SetOrientation(int32_t orientation);
    int32_t Orientation() const { return orientation_; }
    // Controls by id (the parent's child with that object name) and by widget.
    void AddFirstSide(const QString& id, int flags);
    void AddFirstSide(QWidget* control, int flags);
    void AddSecondSide(const QString& id, int flags);
    void AddSecondSide(QWidget* control, int flags);

    void UpdateDragLimits();
    int Percentage() const { return percentage_; }
    void SetPercentage(int percentage) { percentage_ = percentage; }

signals:
    // The drag ended; the release point in the bar's own coordinates.
    void splitMoved(QPoint releasePoint);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct ById {
        QString id;
        int flags;
    };
    struct ByWidget {
        QPointer<QWidget> control;
        int flags;
    };
    QWidget* FindControl(const QString& id) const;
    void MoveSide(const std::vector<ById>& byId, const std::vector<ByWidget>& byWidget, bool firstSide, int delta);
    void RecomputePercentage();

    std::vector<ById> firstById_, secondById_;
    std::vector<ByWidget> firstByWidget_, secondByWidget_;
    int32_t orientation_ = kSplitNone;
    bool dragging_ = false;
    QPoint dragCursor_;
    QPoint dragOrigin_;
    DragLimits limits_;
    int percentage_ = kSplitterDefaultPercent;
};

}  // namespace wavetable
