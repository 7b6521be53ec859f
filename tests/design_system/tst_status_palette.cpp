#include "design_system/theme/theme.h"

#include <QtTest>

#include <cmath>

namespace {
// WCAG relative luminance and contrast, written out here so the check does not
// lean on the painters' own helper.
double luminance(const QColor& c) {
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a translucent ground looks like once laid on an opaque surface.
QColor flatten(const QColor& over, const QColor& base) {
    const double a = over.alphaF();
    return QColor::fromRgbF(float(base.redF() + (over.redF() - base.redF()) * a),
                            float(base.greenF() + (over.greenF() - base.greenF()) * a),
                            float(base.blueF() + (over.blueF() - base.blueF()) * a));
}
}  // namespace

class TestStatusPalette : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inkReadsOnGround_data();
    void inkReadsOnGround();
    void reachedThroughTheTheme();
};

void TestStatusPalette::inkReadsOnGround_data() {
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("role");
    const char* const roles[] = {"success", "warning", "danger", "info", "neutral"};
    for (const Brightness b : {Brightness::Light, Brightness::Dark})
        for (int r = 0; r < 5; ++r)
            QTest::addRow("%s/%s", b == Brightness::Light ? "light" : "dark", roles[r]) << int(b) << r;
}

// Text and icons in `ink` read (4.5:1) on the ground, whichever of the theme's
// surfaces the badge or banner lies on.
void TestStatusPalette::inkReadsOnGround() {
    QFETCH(int, brightness);
    QFETCH(int, role);
    const Theme theme = buildTheme(Brightness(brightness));
    const StatusTone& tone = toneOf(theme.status, StatusRole(role));
    QVERIFY(tone.ground.alpha() > 0 && tone.ground.alpha() < 255);
    QCOMPARE(tone.ink.alpha(), 255);
    QCOMPARE(tone.strong.alpha(), 255);
    const ColorScheme& s = theme.colors;
    for (const QColor& surface : {s.surface, s.surfaceContainerLowest, s.surfaceContainerLow, s.surfaceContainer}) {
        const double ratio = contrast(tone.ink, flatten(tone.ground, surface));
        if (ratio < 4.5)
            QFAIL(qPrintable(QStringLiteral("%1 on %2 over %3: %4")
                                 .arg(tone.ink.name(), tone.ground.name(QColor::HexArgb), surface.name())
                                 .arg(ratio, 0, 'f', 2)));
    }
}

// A widget reads the palette of the theme in force, and a change of theme
// brings the other one.
void TestStatusPalette::reachedThroughTheTheme() {
    ThemeHost& host = ThemeHost::instance();
    host.setBrightness(Brightness::Light, false);
    QWidget w;
    QCOMPARE(DornellDesignSystemX::of(&w).status(), StatusPalette::light());
    host.setBrightness(Brightness::Dark, false);
    QCOMPARE(DornellDesignSystemX::of(&w).status(), StatusPalette::dark());
    QVERIFY(StatusPalette::light().danger.ink != StatusPalette::dark().danger.ink);
    host.setBrightness(Brightness::Light, false);
}

QTEST_MAIN(TestStatusPalette)
#include "tst_status_palette.moc"
