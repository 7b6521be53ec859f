// Frame times of a wall of assistant cards whose emblems all move, over the
// zarvo background art, on the software renderer, as the event loop really
// paints them (only what changed, through the window's backing store), and
// whole frames painted from scratch.
//
//   bench_agent_cards [seconds per scene]
//
// Not a test: it prints numbers and always succeeds.

#include "design_system/theme/theme.h"
#include "features/agent_art/agent_avatar.h"
#include "features/agent_art/agent_bg_art.h"
#include "features/agent_art/agent_glyph.h"
#include "features/agents/dornell_agent.h"
#include "features/hub/views/agent_card.h"
#include "support/frame_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEvent>
#include <QGridLayout>
#include <QImage>
#include <QScrollArea>
#include <QTimer>

#include <QPainter>

#include <ctime>
#include <algorithm>
#include <functional>
#include <cstdio>
#include <vector>

namespace {

using frametiming::report;
using frametiming::TimedWindow;

// Cycles through the built-in table until there are 50 entries, so the table must not be empty
// (the modulo would divide by zero). The suffix keeps repeats of one assistant apart: the first
// entry gets "0" after its id and " 1" after its name.
QList<DornellAgent> fiftyAgents() {
    QList<DornellAgent> out;
    const QList<DornellAgent>& table = agents::builtInAgents();
    for (int i = 0; i < 50; ++i) {
        DornellAgent a = table[i % table.size()];
        a.id += QString::number(i);
        a.name += QStringLiteral(" ") + QString::number(i + 1);
        out << a;
    }
    return out;
}

// Sends the event straight to the widget, so no real pointer is needed, which suits the offscreen
// platform. The position is the widget's centre, given in widget, window and global coordinates.
void enter(QWidget* w) {
    const QPointF local = QRectF(w->rect()).center();
    QEnterEvent event(local, w->mapTo(w->window(), local), w->mapToGlobal(local));
    QCoreApplication::sendEvent(w, &event);
}
void leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}

// The window owns the art and the cards through Qt's parent chain; `cards` only points at them.
// Members are destroyed in reverse order, so the hover timer is gone before the window and its
// cards.
struct Scene {
    TimedWindow window;
    QList<AgentCard*> cards;
    QTimer hover;
    // -1 means no card has been entered yet, so the first timeout sends no leave event.
    int hovered = -1;

    // `columns` columns of cards `cell` big; in a scroll area when `scrolled`.
    Scene(QSize windowSize, int columns, QSize cell, bool scrolled) {
        window.resize(windowSize);
        // Created before the grid goes in, because later siblings stack on top and the art has to
        // lie beneath the cards.
        auto* art = new AgentBgArt(agents::builtInAgents().front(), false, &window);
        art->setGeometry(window.rect());
        auto* grid = new QWidget;
        auto* layout = new QGridLayout(grid);
        layout->setSpacing(16);
        const QList<DornellAgent> list = fiftyAgents();
        for (int i = 0; i < list.size(); ++i) {
            // Cards 3, 10, 17 and so on up to 45 have no access: 7 of the 50 are locked.
            auto* card = new AgentCard(list[i], i % 7 != 3);
            card->setFixedSize(cell);
            card->avatar()->setAnimate(true);  // every emblem moves
            layout->addWidget(card, i / columns, i % columns);
            cards << card;
        }
        if (scrolled) {
            auto* scroll = new QScrollArea(&window);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->viewport()->setAutoFillBackground(false);
            grid->setAutoFillBackground(false);
            // Called only once the layout is filled: the scroll area takes the grid's size from
            // its size hint at this point, and it takes ownership too.
            scroll->setWidget(grid);
            scroll->setGeometry(window.rect());
        } else {
            grid->setParent(&window);
            grid->setGeometry(window.rect());
        }
        // The pointer wanders from card to card, so a lift is always under way.
        QObject::connect(&hover, &QTimer::timeout, &window, [this] {
            if (hovered >= 0) leave(cards[hovered]);
            // Starting from -1 this visits 4, 9, 2, 7, 0, 5, 10, 3, 8, 1, 6, 11 and then 4 again.
            // 5 and 12 share no factor, so each of the first twelve cards gets its turn.
            hovered = (hovered + 5) % 12;
            enter(cards[hovered]);
        });
    }

    // Shows the window, lets it settle for 300 ms, then measures for `seconds` while the event
    // loop runs. Blocks until both the live frames and the whole frames are reported.
    void run(const char* name, double seconds) {
        window.show();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Drops what was recorded while the window first appeared, so start-up painting does not
        // skew the figures.
        window.frames.clear();
        window.cpu.clear();
        hover.start(400);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        hover.stop();
        report(name, window.frames, seconds);
        report("  the same, UI thread's processor time", window.cpu, seconds);

        // Whole frames from scratch, emblems wherever their loops stand.
        std::vector<double> whole;
        QImage target(window.size(), QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 60; ++i) {
            QElapsedTimer one;
            one.start();
            window.render(&target);
            whole.push_back(one.nsecsElapsed() / 1e6);
        }
        std::string label = std::string(name) + ", whole frames";
        // The 0 stands where the live reports pass their duration: these frames are painted back
        // to back, not spread over a running scene.
        report(label.c_str(), whole, 0);
        window.hide();
    }
};

}  // namespace

// One piece painted over and over into an image of its size.
void part(const char* name, QSize size, const std::function<void(QPainter&, int)>& paint) {
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    for (int i = 0; i < 220; ++i) {
        // Clearing stays outside the timed span; opening and ending the painter is inside it.
        target.fill(Qt::transparent);
        QElapsedTimer one;
        one.start();
        QPainter p(&target);
        paint(p, i);
        p.end();
        // The first 20 rounds only warm things up and are thrown away, leaving 200 samples.
        if (i >= 20) ms.push_back(one.nsecsElapsed() / 1e6);
    }
    report(name, ms, 0);
}

void parts() {
    for (const DornellAgent& a : agents::builtInAgents().mid(0, 3)) {
        const std::string label = "  emblem " + a.id.toStdString() + " at 56, moving";
        part(label.c_str(), QSize(56, 56), [&](QPainter& p, int i) {
            // The loop position changes every round, from 0 to 219/840 (about 0.26), so no two
            // rounds paint the same moment.
            AgentGlyph::paint(p, QRectF(0, 0, 56, 56), a, i / 840.0, true);
        });
    }
    AgentCard card(agents::builtInAgents().at(1), true);
    card.resize(320, 300);
    // The card is never shown; render() paints it anyway. DrawChildren alone leaves the window
    // background out of the timing.
    part("  card at rest (its cached picture)", card.size(), [&](QPainter& p, int) {
        card.render(&p, {}, {}, QWidget::DrawChildren);
    });
    enter(&card);  // the lift under way: painted afresh each frame
    part("  card lifting", card.size(), [&](QPainter& p, int) { card.render(&p, {}, {}, QWidget::DrawChildren); });
    leave(&card);
    AgentBgArt art(agents::builtInAgents().front(), false);
    art.resize(1440, 900);
    part("  zarvo background 1440x900, whole", art.size(), [&](QPainter& p, int i) {
        AgentBgArt::paint(p, art.size(), art.agent(), i / 1080.0, false);
    });
}

int main(int argc, char** argv) {
    // Has to precede QApplication, whose constructor picks the platform plugin. A value already in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ThemeHost::instance().setBrightness(Brightness::Light, false);
    // atof gives 0 for text that is no number, and the floor turns that into half a second.
    // Without an argument each scene runs for 4 seconds.
    const double seconds = argc > 1 ? std::max(0.5, atof(argv[1])) : 4;
    std::printf("pieces, one at a time:\n");
    parts();
    std::printf("50 assistant cards, every emblem animated, one card lifting every 0.4 s, over the zarvo\n"
                "background art; software rendering (%s)\n",
                qPrintable(QGuiApplication::platformName()));
    {
        // 50 cards in 4 columns make 13 rows, about 4092 px high with the gaps (13 × 300 + 12 ×
        // 16), so only the top rows are in view. The block destroys this scene before the next is
        // built.
        Scene hub(QSize(1440, 900), 4, QSize(320, 300), true);
        hub.run("home grid 1440x900, 4 columns, scrolled", seconds);
    }
    {
        // 10 columns take 10 × 240 + 9 × 16 = 2544 px and 5 rows take 5 × 260 + 4 × 16 = 1364 px,
        // before the layout's margins.
        Scene wall(QSize(2560, 1400), 10, QSize(240, 260), false);
        wall.run("all 50 on screen, 2560x1400", seconds);
    }
    return 0;
}
