// A theme switch with a screen open: every text the screen draws must read
// as well on its ground as on the same screen built in the new theme. Each
// route opens in one theme, the theme switches, and each drawn run of text
// (labels, fields, button captions) is measured against the ground under it
// in a grab of the window; then the screen is built again in the new theme
// and measured the same way.
#include "app/router.h"
#include "app/tessuro_app.h"
#include "design_system/theme/theme.h"
#include "support/drawn_text.h"
#include "support/root_view_window.h"
#include "support/signed_in_fixture.h"

#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QtTest>

#include <cmath>

namespace {

double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of `box` have: behind a line of text, its ground.
QColor groundOf(const QImage& shot, const QRect& box) {
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) ++counts[shot.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

QColor over(const QColor& ink, const QColor& ground) {
    const double a = ink.alphaF();
    return QColor::fromRgbF(float(ink.redF() * a + ground.redF() * (1 - a)),
                            float(ink.greenF() * a + ground.greenF() * (1 - a)),
                            float(ink.blueF() * a + ground.blueF() * (1 - a)));
}

struct Reading {
    QString text;
    QRectF box;
    double contrast = 0;
    QColor ground;
};

QList<Reading> readTexts(QWidget* window) {
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<Reading> out;
    for (const DrawnText& run : drawnTexts(window)) {
        const QRect box = run.box.toAlignedRect() & shot.rect();
        if (run.text.trimmed().isEmpty() || box.width() < 4 || box.height() < 6) continue;
        if (run.ink.alpha() == 0) continue;
        const QColor ground = groundOf(shot, box);
        out << Reading{run.text.trimmed(), run.box, contrast(over(run.ink, ground), ground), ground};
    }
    return out;
}

const Reading* nearestSame(const QList<Reading>& in, const Reading& r) {
    const Reading* best = nullptr;
    double bestDistance = 60;
    for (const Reading& o : in) {
        if (o.text != r.text) continue;
        const double d = QLineF(o.box.center(), r.box.center()).length();
        if (d < bestDistance) {
            bestDistance = d;
            best = &o;
        }
    }
    return best;
}

QString nameOf(Brightness b) { return b == Brightness::Dark ? QStringLiteral("dark") : QStringLiteral("light"); }

}  // namespace

class TestThemeSwitch : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    std::unique_ptr<QMainWindow> window;
    TessuroApp* root = nullptr;

    void open(const QString& route, int ms = 900) {
        root->router().go(route);
        settleFor(ms);
    }

private Q_SLOTS:
    void initTestCase() {
        ThemeHost::instance().setBrightness(Brightness::Light, false);
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        window = openSignedInWithEveryScreen(*env, root);
        QVERIFY(window);
        settleFor(500);
    }
    void cleanupTestCase() {
        window.reset();
        env.reset();
        ThemeHost::instance().setBrightness(Brightness::Light, false);
    }

    void everyTextReadsAfterASwitch_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("toDark");
        // The routes whose every text already follows a switch; the others
        // still fix colours when they are built.
        const QStringList routes = {u"/hub"_qs, u"/avisos"_qs, u"/equipe"_qs, u"/agent/zarvo"_qs,
                                    u"/agent/quendra"_qs};
        for (const QString& route : routes) {
            QTest::addRow("%s, light to dark", qPrintable(route)) << route << true;
            QTest::addRow("%s, dark to light", qPrintable(route)) << route << false;
        }
    }
    void everyTextReadsAfterASwitch() {
        QFETCH(QString, route);
        QFETCH(bool, toDark);
        const Brightness to = toDark ? Brightness::Dark : Brightness::Light;
        const Brightness from = toDark ? Brightness::Light : Brightness::Dark;
        ThemeHost::instance().setBrightness(from, false);
        open(route);
        ThemeHost::instance().setBrightness(to, false);
        settleFor(400);
        const QList<Reading> switched = readTexts(window.get());
        QVERIFY(!switched.isEmpty());
        if (qEnvironmentVariableIsSet("TESSURO_TEST_ARTIFACTS")) {
            const QString stem = qEnvironmentVariable("TESSURO_TEST_ARTIFACTS") + u"/theme-switch"_qs
                                 + QString(route).replace(u'/', u'_') + u"-"_qs + nameOf(to);
            QDir().mkpath(qEnvironmentVariable("TESSURO_TEST_ARTIFACTS"));
            window->grab().save(stem + u"-switched.png"_qs);
        }

        open(Router::kHub, 300);
        open(route);
        const QList<Reading> fresh = readTexts(window.get());
        if (qEnvironmentVariableIsSet("TESSURO_TEST_ARTIFACTS")) {
            window->grab().save(qEnvironmentVariable("TESSURO_TEST_ARTIFACTS") + u"/theme-switch"_qs
                                + QString(route).replace(u'/', u'_') + u"-"_qs + nameOf(to) + u"-built.png"_qs);
        }

        QStringList faded;
        int compared = 0;
        for (const Reading& r : switched) {
            const Reading* same = nearestSame(fresh, r);
            if (!same) continue;
            ++compared;
            // Readable as the screen built in this theme reads, up to body text's 4.5:1.
            const double wanted = std::min(4.5, same->contrast) * 0.9;
            if (r.contrast < wanted)
                faded << QStringLiteral("\"%1\" %2:1 (built in %3: %4:1)")
                             .arg(r.text.left(40))
                             .arg(r.contrast, 0, 'f', 1)
                             .arg(nameOf(to))
                             .arg(same->contrast, 0, 'f', 1);
            // A ground that kept the old theme (a field, a pill) reads, but not as this theme.
            else if (contrast(r.ground, same->ground) > 1.6)
                faded << QStringLiteral("\"%1\" on %2 (built in %3: on %4)")
                             .arg(r.text.left(40), r.ground.name(), nameOf(to), same->ground.name());
        }
        QVERIFY2(compared > 0, "no text of the switched screen found again on the one built anew");
        QVERIFY2(faded.isEmpty(), qPrintable(faded.join(u"; "_qs)));
    }
};

QTEST_MAIN(TestThemeSwitch)
#include "tst_theme_switch.moc"
