// The splitter bar: drags within 20 % .. 80 % of the parent, the percentage at the release.
#include "plugins/wavetable/gui/ControlSplitter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include "OffscreenApp.h"

#include <gtest/gtest.h>

using namespace wavetable;

namespace {

// A parent of 1000 x 500 with a tree (left), the bar and a grid (right), as the page lays them out.
struct SplitFixture {
    // The parent is declared first because every child below is created with &parent, and it is
    // destroyed last, deleting the four children it owns.
    QWidget parent;
    QWidget* tree = new QWidget(&parent);
    QWidget* grid = new QWidget(&parent);
    QWidget* extra = new QWidget(&parent);
    CControlSplitter* bar = new CControlSplitter(&parent);

    // Passing false registers no first-side control, so only the second side follows the bar.
    explicit SplitFixture(bool withFirstSide = true) {
        parent.resize(1000, 500);
        tree->setObjectName("1006");
        grid->setObjectName("1008");
        tree->setGeometry(4, 4, 245, 450);
        bar->setGeometry(251, 4, 8, 450);
        grid->setGeometry(261, 4, 735, 450);
        extra->setGeometry(261, 4, 735, 450);
        bar->SetOrientation(kSplitVertical);
        // The first side is found by object name, matching the tree's name set above; the second
        // side is given both by name and by widget pointer.
        if (withFirstSide) bar->AddFirstSide("1006", 0xF0);
        bar->AddSecondSide("1008", 0xF0);
        bar->AddSecondSide(extra, 0xF0);
        // Called after every side is registered and the parent has its final width, so the 20 %–80
        // % drag range is taken from the 1000-pixel parent.
        bar->UpdateDragLimits();
    }

    void Send(QEvent::Type type, int globalX, Qt::MouseButtons buttons) {
        // The local point is the global x minus the bar's global origin, so local and global
        // positions agree wherever the offscreen window sits; y is held at 10.
        const QPointF local(globalX - bar->mapToGlobal(QPoint(0, 0)).x(), 10);
        QMouseEvent event(type, local, QPointF(globalX, 10), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    }
    // Returns the global x of a point 4 pixels inside the bar, which every test uses as its press
    // position.
    int Start() { return bar->mapToGlobal(QPoint(4, 0)).x(); }
};

}  // namespace

TEST(ControlSplitter, DragMovesTheFacingEdgesAndStopsAtTheLimits) {
    SplitFixture f;
    const int start = f.Start();
    f.Send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    f.Send(QEvent::MouseMove, start + 100, Qt::LeftButton);
    // A 100-pixel drag moves the bar from 251 to 351, widens the tree from 245 to 345 and moves
    // both second-side widgets' left edges from 261 to 361, shrinking them from 735 to 635.
    EXPECT_EQ(f.bar->x(), 351);
    EXPECT_EQ(f.tree->geometry(), QRect(4, 4, 345, 450));
    EXPECT_EQ(f.grid->geometry(), QRect(361, 4, 635, 450));
    EXPECT_EQ(f.extra->geometry(), QRect(361, 4, 635, 450));
    // Past 80 % of the width (800) nothing moves: the last position inside stays.
    f.Send(QEvent::MouseMove, start + 600, Qt::LeftButton);
    EXPECT_EQ(f.bar->x(), 351);
    EXPECT_EQ(f.tree->geometry(), QRect(4, 4, 345, 450));
    // Back inside, the bar follows again.
    f.Send(QEvent::MouseMove, start + 500, Qt::LeftButton);
    // A 500-pixel drag from the press puts the bar at 251 + 500 = 751 and the tree's width at 745,
    // which lies inside the range again.
    EXPECT_EQ(f.bar->x(), 751);
    EXPECT_EQ(f.tree->width(), 745);
    // Below 20 % neither.
    f.Send(QEvent::MouseMove, start - 100, Qt::LeftButton);
    EXPECT_EQ(f.bar->x(), 751);

    // The spy is attached only after the moves, so it counts the release alone.
    QSignalSpy moved(f.bar, &CControlSplitter::splitMoved);
    f.Send(QEvent::MouseButtonRelease, start + 500, Qt::NoButton);
    EXPECT_EQ(moved.count(), 1);
    // The span runs from the tree's left edge (4) to the grid's right edge (261 + 735 = 996); 745
    // * 100 / 992 gives 75 by integer division.
    EXPECT_EQ(f.bar->Percentage(), 745 * 100 / (996 - 4));
}

TEST(ControlSplitter, ReleaseWithoutMovementRecomputesThePercentage) {
    SplitFixture f;
    // A tree width of 496 gives 496 * 100 / 992 = 50, so a press and release with no move still
    // recomputes the value.
    f.tree->setGeometry(4, 4, 496, 450);  // half of the span 4 .. 996
    QSignalSpy moved(f.bar, &CControlSplitter::splitMoved);
    f.Send(QEvent::MouseButtonPress, f.Start(), Qt::LeftButton);
    f.Send(QEvent::MouseButtonRelease, f.Start(), Qt::NoButton);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(f.bar->Percentage(), 50);
}

TEST(ControlSplitter, WithoutAFirstSideControlThePercentageNeverChanges) {
    SplitFixture f(false);
    f.bar->SetPercentage(33);
    f.Send(QEvent::MouseButtonPress, f.Start(), Qt::LeftButton);
    f.Send(QEvent::MouseMove, f.Start() + 50, Qt::LeftButton);
    f.Send(QEvent::MouseButtonRelease, f.Start() + 50, Qt::NoButton);
    EXPECT_EQ(f.bar->Percentage(), 33);
    // A 50-pixel drag moves the grid's left edge from 261 to 311.
    EXPECT_EQ(f.grid->x(), 311);  // the second side still follows
    // The bar shows the horizontal resize cursor even without a first side.
    EXPECT_EQ(f.bar->cursor().shape(), Qt::SizeHorCursor);
}

TEST(ControlSplitter, ZeroSpanLeavesThePercentage) {
    SplitFixture f;
    // The tree's left edge (10) equals the grid's right edge (0 + 10), so the span is zero and the
    // release must keep the earlier 30 rather than divide by it.
    f.tree->setGeometry(10, 4, 0, 450);
    f.grid->setGeometry(0, 4, 10, 450);
    f.bar->SetPercentage(30);
    f.Send(QEvent::MouseButtonPress, f.Start(), Qt::LeftButton);
    f.Send(QEvent::MouseButtonRelease, f.Start(), Qt::NoButton);
    EXPECT_EQ(f.bar->Percentage(), 30);
}
