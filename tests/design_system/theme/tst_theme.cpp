/*
 * Checks the theme on two levels. The colour, token, interpolation and palette tests call
 * buildTheme and compare plain values, with no window involved. The others go through the one
 * ThemeHost of the process, show real widgets, grab their picture and compare single pixels with
 * the theme's roles. As the host is shared, a test that uses it first sets a known brightness and
 * only then builds its widgets, so the tests don't depend on what ran before.
 */
#include "design_system/theme/theme.h"
#include "design_system/theme/theme_mode_controller.h"
#include "support/animation_scale.h"
#include "support/fakes.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

// Lets a Brightness travel through the test tables, which keep their cells by meta type; addColumn
// and QFETCH both rely on it.
Q_DECLARE_METATYPE(Brightness)

namespace {

// Finds a colour by its group and role name through tables of member pointers, so that a data row
// can name it in text. A group other than "scheme" or "sem" is read as categorical. The role must
// be in its group's table: value() gives a null member pointer for an unknown name, and that must
// not be dereferenced. A new row in colours_data therefore needs its entry here too.
QColor roleColor(const Theme& t, const QString& group, const QString& role) {
    static const QHash<QString, QColor ColorScheme::*> scheme = {
        {"primary", &ColorScheme::primary},
        {"onPrimary", &ColorScheme::onPrimary},
        {"primaryContainer", &ColorScheme::primaryContainer},
        {"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
        {"secondary", &ColorScheme::secondary},
        {"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
        {"tertiary", &ColorScheme::tertiary},
        {"error", &ColorScheme::error},
        {"surface", &ColorScheme::surface},
        {"onSurface", &ColorScheme::onSurface},
        {"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
        {"surfaceContainerLowest", &ColorScheme::surfaceContainerLowest},
        {"surfaceContainerLow", &ColorScheme::surfaceContainerLow},
        {"surfaceContainer", &ColorScheme::surfaceContainer},
        {"surfaceContainerHighest", &ColorScheme::surfaceContainerHighest},
        {"outline", &ColorScheme::outline},
        {"outlineVariant", &ColorScheme::outlineVariant},
        {"scrim", &ColorScheme::scrim},
        {"inverseSurface", &ColorScheme::inverseSurface},
        {"onInverseSurface", &ColorScheme::onInverseSurface},
        {"inversePrimary", &ColorScheme::inversePrimary},
        {"surfaceTint", &ColorScheme::surfaceTint},
    };
    static const QHash<QString, QColor SemanticColors::*> sem = {
        {"success", &SemanticColors::success},
        {"onSuccess", &SemanticColors::onSuccess},
        {"successContainer", &SemanticColors::successContainer},
        {"warning", &SemanticColors::warning},
        {"onWarningContainer", &SemanticColors::onWarningContainer},
        {"amber", &SemanticColors::amber},
        {"danger", &SemanticColors::danger},
        {"dangerContainer", &SemanticColors::dangerContainer},
        {"info", &SemanticColors::info},
        {"infoContainer", &SemanticColors::infoContainer},
        {"onInfoContainer", &SemanticColors::onInfoContainer},
    };
    static const QHash<QString, QColor CategoricalColors::*> cat = {
        {"red", &CategoricalColors::red},
        {"ochre", &CategoricalColors::ochre},
        {"violet", &CategoricalColors::violet},
        {"rose", &CategoricalColors::rose},
        {"lavender", &CategoricalColors::lavender},
    };
    if (group == "scheme") return t.colors.*scheme.value(role);
    if (group == "sem") return t.sem.*sem.value(role);
    return t.cat.*cat.value(role);
}

QColor pixel(const QImage& image, QPoint at) { return image.pixelColor(at); }

// Compares channel by channel and leaves alpha out. The tolerance is inclusive: with 2, a red of
// 100 matches 98 to 102. The small slack absorbs rounding in blends; the checks of thin, smoothed
// borders pass a larger one.
bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Uses the folder the environment names, or one under the temp path when the variable is unset or
// empty. mkpath also creates missing parents and succeeds when the folder is already there.
QString artifactDir() {
    QString dir = qEnvironmentVariable("TESSURO_TEST_ARTIFACTS");
    if (dir.isEmpty()) dir = QDir::tempPath() + "/tessuro-test-artifacts";
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the test of the same name, which then runs once a row.
class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every scroll area's bar is the program's: thin, rounded, in the theme's
    // ink, no arrow buttons; hidden at rest, shown while the area scrolls (by
    // the keyboard too) or has the pointer, hidden again after.
    void scrollBarsAreThinAndShowWhileScrolling_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    void scrollBarsAreThinAndShowWhileScrolling() {
        QFETCH(Brightness, brightness);
        // Sets the start state with false as second argument; changeFadesAndSettles leaves that
        // argument at its default when it wants the fade.
        ThemeHost::instance().setBrightness(brightness, false);
        const Theme& theme = *ThemeHost::instance().theme();
        QScrollArea area;
        auto* page = new QWidget;
        // Much taller than the 240 high area, so there is a range to scroll vertically, yet
        // narrower than its 300 width, so no horizontal bar is called for.
        page->setMinimumSize(200, 3000);
        area.setWidget(page);
        area.resize(300, 240);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QScrollBar* bar = area.verticalScrollBar();
        // The bar is a visible widget here whatever it paints. Whether a user sees it is judged
        // below by counting pixels, not by isVisible().
        QVERIFY(bar->isVisible());
        QVERIFY2(bar->width() <= 10, qPrintable(QString::number(bar->width())));

        // The bar's own initStyleOption is protected, so the option is filled by hand. initFrom
        // copies only the general widget state; the range, page step and position have to be
        // added. An empty rectangle for a line button then means that the style gives it no room.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = bar->value();
        QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar).isEmpty());
        QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, bar).isEmpty());

        // Pixels of the bar's strip that are not what lies behind the bar.
        const QRect strip(bar->mapTo(&area, QPoint()), bar->size());
        // The strip's corner is taken as the bare ground, so the bar's ink must not reach it. The
        // page has one plain colour, which is why this sample still holds after the page has
        // scrolled.
        const QColor ground = area.grab().toImage().pixelColor(strip.topLeft());
        // Grabs a new picture on each call, so the QTRY macros below poll what the area shows at
        // that moment. A pixel counts once a channel is more than 6 away from the ground.
        const auto inked = [&] {
            const QImage shot = area.grab().toImage();
            int n = 0;
            for (int y = strip.top(); y <= strip.bottom(); ++y)
                for (int x = strip.left(); x <= strip.right(); ++x) n += !near(shot.pixelColor(x, y), ground, 6);
            return n;
        };
        // Wherever the pointer was when the window came up, it leaves.
        QEvent leave(QEvent::Leave);
        // sendEvent delivers at once and does not take ownership, so an event on the stack will
        // do.
        QApplication::sendEvent(&area, &leave);
        // The bar may take a while to vanish, so the count is polled for up to three seconds.
        // Starting from zero ink proves that what appears next comes from the key press.
        QTRY_COMPARE_WITH_TIMEOUT(inked(), 0, 3000);
        area.setFocus();
        QTest::keyClick(&area, Qt::Key_PageDown);
        // The position must have moved before the ink is looked at; otherwise a bar shown for some
        // other reason could pass for one shown by scrolling.
        QVERIFY(bar->value() > 0);
        // With a strip at most 10 wide, more than 40 pixels means ink on at least five rows, too
        // much for a stray edge.
        QTRY_VERIFY(inked() > 40);
        // The bar is the theme's ink over the page, never the style's grey.
        {
            const QImage shot = area.grab().toImage();
            const QColor ink = theme.colors.onSurface;
            const double a = 0.30;
            // Blends 30 % ink over the ground for each channel. With the light ink #1B2226 on a
            // ground of #F7F5F0, red is 27 × 0.3 + 247 × 0.7 = 181, and the whole colour (181,
            // 182, 179).
            const QColor expected(qRound(ink.red() * a + ground.red() * (1 - a)),
                                  qRound(ink.green() * a + ground.green() * (1 - a)),
                                  qRound(ink.blue() * a + ground.blue() * (1 - a)));
            int matching = 0;
            for (int y = strip.top(); y <= strip.bottom(); ++y)
                for (int x = strip.left(); x <= strip.right(); ++x) matching += near(shot.pixelColor(x, y), expected, 6);
            QVERIFY2(matching > 40, qPrintable(QString::number(matching)));
        }
        // Nothing scrolls any more and no pointer has entered since the Leave event, so the bar
        // has to go by itself. This also gives the hover check below a clean start.
        QTRY_COMPARE_WITH_TIMEOUT(inked(), 0, 3000);
        QTest::mouseMove(area.viewport(), QPoint(50, 50));
        QEvent enter(QEvent::Enter);
        // The Enter event is sent by hand, so the check doesn't hang on whether the platform
        // reports one for the moved pointer.
        QApplication::sendEvent(&area, &enter);
        QTRY_VERIFY(inked() > 40);
        // Hands the shared host back in light. A failed check returns before this line, which is
        // why the other tests that use the host set their own start as well.
        ThemeHost::instance().setBrightness(Brightness::Light, false);
    }

    void colours_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("role");
        QTest::addColumn<uint>("argb");
        struct Row { const char* group; const char* role; uint light; uint dark; };
        // One line holds a role's light and dark values as 0xAARRGGBB. They are written out here
        // rather than taken from the theme, so an accidental change of a theme colour fails the
        // test.
        const Row rows[] = {
            {"scheme", "primary", 0xFF3B5059, 0xFFA2BCC4},
            {"scheme", "onPrimary", 0xFFFFFFFF, 0xFF0E2026},
            {"scheme", "primaryContainer", 0xFFBFD3DA, 0xFF2A3F47},
            {"scheme", "onPrimaryContainer", 0xFF15252C, 0xFFBED8E0},
            {"scheme", "secondary", 0xFFB8A574, 0xFFB8A574},
            {"scheme", "onSecondaryContainer", 0xFF3A2F0F, 0xFF3A2F0F},
            {"scheme", "tertiary", 0xFFB8A574, 0xFFB8A574},
            {"scheme", "error", 0xFFB3261E, 0xFFB3261E},
            {"scheme", "surface", 0xFFF7F5F0, 0xFF11171A},
            {"scheme", "onSurface", 0xFF1B2226, 0xFFE5EBED},
            {"scheme", "onSurfaceVariant", 0xFF44545C, 0xFFB7C4CA},
            {"scheme", "surfaceContainerLowest", 0xFFFFFFFF, 0xFF080C0E},
            {"scheme", "surfaceContainerLow", 0xFFF1EEE7, 0xFF161E22},
            {"scheme", "surfaceContainer", 0xFFEBE7DE, 0xFF1A242A},
            {"scheme", "surfaceContainerHighest", 0xFFDFDBD1, 0xFF2C3B43},
            {"scheme", "outline", 0xFF7A8A92, 0xFF7A8A92},
            {"scheme", "outlineVariant", 0xFFC8D0D4, 0xFF3A4A52},
            {"scheme", "scrim", 0xFF000000, 0xFF000000},
            {"scheme", "inverseSurface", 0xFF11171A, 0xFFF7F5F0},
            {"scheme", "onInverseSurface", 0xFFE5EBED, 0xFF1B2226},
            {"scheme", "inversePrimary", 0xFFB8A574, 0xFFB8A574},
            // The dark tint is the light primary, not the dark one.
            {"scheme", "surfaceTint", 0xFF3B5059, 0xFF3B5059},
            {"sem", "success", 0xFF2E7D32, 0xFF7FD98A},
            // Not the light set inverted.
            {"sem", "onSuccess", 0xFFFFFFFF, 0xFF0B3D0E},
            {"sem", "successContainer", 0xFFC8E6C9, 0xFF1B5E20},
            {"sem", "warning", 0xFF8A6100, 0xFFF5C46B},
            {"sem", "onWarningContainer", 0xFF4A3200, 0xFFFDE9C8},
            {"sem", "amber", 0xFFF59E0B, 0xFFF59E0B},
            {"sem", "danger", 0xFFC62828, 0xFFF2B8B5},
            {"sem", "dangerContainer", 0xFFF9DEDC, 0xFF8C1D18},
            {"sem", "info", 0xFF0B6E99, 0xFF7FD1E8},
            {"sem", "infoContainer", 0xFFCBEAF5, 0xFF0A4D66},
            {"sem", "onInfoContainer", 0xFF053246, 0xFFCBEAF5},
            {"cat", "red", 0xFFC62828, 0xFFF2B8B5},
            {"cat", "ochre", 0xFF9A6400, 0xFFF5C46B},
            {"cat", "violet", 0xFF6B5BD2, 0xFFB7AEF0},
            {"cat", "rose", 0xFFC5847A, 0xFFE0AAA1},
            {"cat", "lavender", 0xFFB59AC8, 0xFFD3BFE3},
        };
        // Splits each line into two data rows, named like "light/primary" and "dark/primary", so a
        // failure tells which theme is off.
        for (const Row& r : rows) {
            QTest::addRow("light/%s", r.role) << Brightness::Light << r.group << r.role << r.light;
            QTest::addRow("dark/%s", r.role) << Brightness::Dark << r.group << r.role << r.dark;
        }
    }

    void colours() {
        QFETCH(Brightness, brightness);
        QFETCH(QString, group);
        QFETCH(QString, role);
        QFETCH(uint, argb);
        // Builds the theme directly and leaves the shared host alone. rgba() includes alpha, so a
        // role that became partly transparent would fail even with the right red, green and blue.
        QCOMPARE(roleColor(buildTheme(brightness), group, role).rgba(), QRgb(argb));
    }

    void tokensAndTextTheme() {
        for (Brightness b : {Brightness::Light, Brightness::Dark}) {
            const Theme t = buildTheme(b);
            QCOMPARE(t.brightness, b);
            QCOMPARE(t.colors.isDark(), b == Brightness::Dark);
            const Spacing& s = t.space;
            // Compared as one list, so that a failure reports the index of the first step that
            // differs. The extra parentheses keep the macro from splitting its arguments at the
            // commas inside the braces.
            QCOMPARE((QList<int>{s.xxs, s.xs, s.sm, s.md, s.lg, s.xl, s.xxl}),
                     (QList<int>{2, 4, 8, 12, 16, 20, 24}));
            const TextStyle& tab = t.typo.tabular;
            QCOMPARE(tab.size, 14.0);
            QCOMPARE(tab.weight, 500);
            QCOMPARE(tab.lineHeight(), 20.0);
            QVERIFY(tab.tabularFigures);
            QVERIFY(tab.family.isEmpty());  // inherits the theme's Inter
            // The tabular style carries no colour of its own, unlike bodyMedium below, which holds
            // onSurface.
            QVERIFY(!tab.color);
            QCOMPARE(t.fontFamily, Fonts::inter);

            const TextTheme& x = t.text;
            QCOMPARE(x.displayLarge.family, Fonts::fraunces);
            QCOMPARE(x.displayLarge.size, 56.0);
            QCOMPARE(x.displayLarge.weight, 300);
            // The spacing is absolute, not a share of the size: -1.12 is -0.02 × 56. QCOMPARE
            // compares doubles with a small relative tolerance, so such a product need not match
            // to the last bit.
            QCOMPARE(x.displayLarge.letterSpacing, -1.12);
            QCOMPARE(x.displaySmall.lineHeight(), 44.0);
            QCOMPARE(x.headlineLarge.family, Fonts::fraunces);  // Fraunces at the default size
            QCOMPARE(x.headlineLarge.size, 32.0);
            QCOMPARE(x.headlineMedium.weight, 500);
            QCOMPARE(x.titleLarge.family, Fonts::inter);
            QCOMPARE(x.titleLarge.weight, 600);
            QCOMPARE(x.titleLarge.letterSpacing, -0.2);
            QCOMPARE(x.bodyLarge.height.value(), 1.55);
            QCOMPARE(x.bodySmall.lineHeight(), 18.0);
            QCOMPARE(x.labelMedium.letterSpacing, 0.4);
            QCOMPARE(x.labelSmall.size, 12.0);
            QCOMPARE(x.labelSmall.letterSpacing, 0.6);
            QCOMPARE(x.bodyMedium.color.value(), t.colors.onSurface);
        }
    }

    void extensionsInterpolate_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<uint>("success");
        QTest::addColumn<uint>("violet");
        QTest::addColumn<int>("spacingXxs");
        QTest::addColumn<double>("tabularSize");
        QTest::addColumn<QString>("tabularFamily");
        // The rows at 0.49 and 0.5 pin both kinds of change. Colours and sizes move evenly:
        // success red goes from 46 to 127, so 0.49 gives 85.69, rounded to 86 (0x56), and 0.5
        // gives 86.5, rounded to 87 (0x57). Spacing and font family jump instead, and the jump
        // belongs to 0.5 itself, not to the first value after it.
        QTest::newRow("start") << 0.0 << 0xFF2E7D32u << 0xFF6B5BD2u << 2 << 14.0 << "";
        QTest::newRow("just before the middle")
            << 0.49 << 0xFF56AA5Du << 0xFF9084E1u << 2 << 16.94 << "";
        QTest::newRow("middle") << 0.5 << 0xFF57AB5Eu << 0xFF9185E1u << 10 << 17.0 << "Mono";
        QTest::newRow("end") << 1.0 << 0xFF7FD98Au << 0xFFB7AEF0u << 10 << 20.0 << "Mono";
    }

    void extensionsInterpolate() {
        QFETCH(double, t);
        const Theme light = buildTheme(Brightness::Light);
        const Theme dark = buildTheme(Brightness::Dark);

        const SemanticColors sem = SemanticColors::lerp(light.sem, dark.sem, t);
        QFETCH(uint, success);
        QCOMPARE(sem.success.rgba(), QRgb(success));
        // With equal ends the result has to stay exactly the same for every t; rounding must not
        // shift it.
        QCOMPARE(sem.amber.rgba(), QRgb(0xFFF59E0B));  // the same at both ends

        QFETCH(uint, violet);
        QCOMPARE(CategoricalColors::lerp(light.cat, dark.cat, t).violet.rgba(), QRgb(violet));

        // Spacing steps at the midpoint; both themes share one, so use another end.
        Spacing wide;
        // Only this step differs from the light theme, 2 against 10. The result is 2 up to 0.49
        // and 10 from 0.5 on; an even blend would give 6 in the middle and fail.
        wide.xxs = 10;
        QFETCH(int, spacingXxs);
        QCOMPARE(Spacing::lerp(light.space, wide, t).xxs, spacingXxs);

        AppTypography big = light.typo;
        // Size and family change while weight and tabular figures stay as in the light theme. The
        // size is blended, 14 + 6 × 0.49 = 16.94, but a family name can't be, so it switches at
        // the middle. The last two checks make sure that the fields left alone come through the
        // blend.
        big.tabular.size = 20;
        big.tabular.family = "Mono";
        const AppTypography typo = AppTypography::lerp(light.typo, big, t);
        QFETCH(double, tabularSize);
        QFETCH(QString, tabularFamily);
        QVERIFY(qFuzzyCompare(typo.tabular.size, tabularSize));
        QCOMPARE(typo.tabular.family, tabularFamily);
        QCOMPARE(typo.tabular.weight, 500);
        QVERIFY(typo.tabular.tabularFigures);
    }

    void paletteCarriesTheRoles() {
        const Theme t = buildTheme(Brightness::Dark);
        const QPalette p = themePalette(t);
        QCOMPARE(p.color(QPalette::Window), t.colors.surface);
        QCOMPARE(p.color(QPalette::WindowText), t.colors.onSurface);
        QCOMPARE(p.color(QPalette::Highlight), t.colors.primary);
        QCOMPARE(p.color(QPalette::ToolTipBase), t.colors.inverseSurface);
        const QColor hint = p.color(QPalette::PlaceholderText);
        // Colour and opacity are checked apart, because the hint is the role's colour with a lower
        // alpha: 255 × 0.7 = 178.5, rounded to 179.
        QCOMPARE(hint.rgb(), t.colors.onSurfaceVariant.rgb());
        QCOMPARE(hint.alpha(), 179);  // 70 %
        // Disabled text has to be see-through to some degree; how much is left open here.
        QVERIFY(p.color(QPalette::Disabled, QPalette::Text).alpha() < 255);
    }

    // Renders a sample of every styled component in both themes, saves the
    // pictures for a person to look at, and checks the numbers that matter.
    void gallery_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }

    void gallery() {
        QFETCH(Brightness, brightness);
        ThemeHost::instance().setBrightness(brightness, false);
        // Asked without a widget, the design system has to answer with the theme the host has in
        // force, as the next line checks. Fonts, margins and expected colours below are all read
        // from it.
        const auto ds = DornellDesignSystemX::of(nullptr);
        QCOMPARE(ds.theme().brightness, brightness);
        const ColorScheme& s = ds.colors();

        QWidget window;
        window.setWindowTitle("gallery");
        // The widgets are created without a parent. They become children of the window once their
        // layout is part of this column, and are deleted with it when the test ends.
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(ds.space().xxl, ds.space().xxl, ds.space().xxl, ds.space().xxl);
        column->setSpacing(ds.space().lg);

        auto* title = new QLabel("Tessuro em destaque");
        title->setFont(ds.text().displaySmall.font());
        auto* body = new QLabel("Olá! Texto corrido em Inter, 14 px, para conferir a leitura.");
        column->addWidget(title);
        column->addWidget(body);

        auto* buttons = new QHBoxLayout;
        auto* filled = new QPushButton("Entrar");
        auto* outlined = new QPushButton("Cancelar");
        // The variant is set before the window is shown, since Qt polishes a widget for its style
        // at the first show.
        outlined->setProperty(ThemeVariant::property, ThemeVariant::outlined);
        auto* text = new QPushButton("Saiba mais");
        text->setProperty(ThemeVariant::property, ThemeVariant::text);
        auto* disabled = new QPushButton("Indisponível");
        disabled->setEnabled(false);
        auto* chip = new QPushButton("Recursos Humanos");
        chip->setProperty(ThemeVariant::property, ThemeVariant::chip);
        for (QPushButton* b : {filled, outlined, text, disabled, chip}) buttons->addWidget(b);
        buttons->addStretch();
        column->addLayout(buttons);

        auto* pressedRow = new QHBoxLayout;
        auto* pressed = new QPushButton("Pressionado");
        // Holds the pressed look without a mouse, so it is still there when the picture is taken.
        // These buttons are separate from the first row, whose resting colours are checked too.
        pressed->setDown(true);
        auto* pressedOutlined = new QPushButton("Pressionado");
        pressedOutlined->setProperty(ThemeVariant::property, ThemeVariant::outlined);
        pressedOutlined->setDown(true);
        pressedRow->addWidget(pressed);
        pressedRow->addWidget(pressedOutlined);
        pressedRow->addStretch();
        column->addLayout(pressedRow);

        auto* card = new QFrame;
        card->setProperty(ThemeVariant::property, ThemeVariant::card);
        card->setMinimumSize(360, 120);
        auto* cardColumn = new QVBoxLayout(card);
        // The lg margin of 16 leaves a band under the field that no child covers. The check of the
        // card's fill, 6 pixels above its bottom edge, reads from that band.
        cardColumn->setContentsMargins(ds.space().lg, ds.space().lg, ds.space().lg, ds.space().lg);
        auto* cardTitle = new QLabel("Cartão");
        cardTitle->setFont(ds.text().titleMedium.font());
        cardColumn->addWidget(cardTitle);
        auto* field = new QLineEdit;
        field->setPlaceholderText("Digite sua mensagem");
        cardColumn->addWidget(field);
        column->addWidget(card);

        auto* states = new QHBoxLayout;
        // A braced list needs the same type for each entry, here a tuple of a C string and two
        // QColor values. An entry with another type would not compile.
        for (const auto& [label, bg, fg] :
             {std::tuple{"Sucesso", ds.sem().successContainer, ds.sem().onSuccessContainer},
              std::tuple{"Atenção", ds.sem().warningContainer, ds.sem().onWarningContainer},
              std::tuple{"Erro", ds.sem().dangerContainer, ds.sem().onDangerContainer},
              std::tuple{"Info", ds.containerFor(), ds.onContainerFor()}}) {
            auto* tag = new QLabel(label);
            tag->setStyleSheet(QString("background:%1;color:%2;padding:4px 8px;border-radius:8px;")
                                   .arg(bg.name(), fg.name()));
            states->addWidget(tag);
        }
        states->addStretch();
        column->addLayout(states);
        // Takes up the spare height of the window, so the card and the rows above keep to their
        // own sizes.
        column->addStretch();

        window.resize(720, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // One grab serves all pixel checks below, and the same picture is saved. Someone looking
        // into a failed check therefore sees exactly what was measured.
        const QImage shot = window.grab().toImage();
        const QString name = QString("theme-gallery-%1.png")
                                 .arg(brightness == Brightness::Light ? "light" : "dark");
        // The file name carries the brightness, so the dark run doesn't overwrite the light one.
        QVERIFY(shot.save(artifactDir() + "/" + name));

        // Window on the surface colour.
        QVERIFY(near(pixel(shot, {4, 4}), s.surface));
        // Filled button: 48 high, a stadium of primary.
        QCOMPARE(filled->height(), 48);
        QCOMPARE(outlined->height(), 48);
        QCOMPARE(text->height(), 40);
        // Read what the window shows, in the widget's own coordinates.
        auto at = [&](QWidget* w, int x, int y) {
            // Maps a point of the widget to the window, whose picture shot is. A mapped point can
            // serve as an image position because one logical pixel is taken to be one pixel of the
            // picture.
            return pixel(shot, w->mapTo(&window, QPoint(x, y)));
        };
        // Near the top edge at half width, which is inside the fill but above the label's letters,
        // so no glyph can spoil the reading.
        QVERIFY(near(at(filled, filled->width() / 2, 3), s.primary));
        // A button 48 high with fully round ends has a corner radius of 24. The point (1, 1) lies
        // about 32.5 from the centre of that curve at (24, 24), so the window has to show through.
        QVERIFY(near(at(filled, 1, 1), s.surface));  // rounded off
        QVERIFY(near(at(filled, 24, 24), s.primary));
        // Pressed: the 10 % state layer of the label colour.
        auto layer = [](const QColor& base, const QColor& over, double o) {
            return QColor::fromRgbF(base.redF() + (over.redF() - base.redF()) * o,
                                    base.greenF() + (over.greenF() - base.greenF()) * o,
                                    base.blueF() + (over.blueF() - base.blueF()) * o);
        };
        // Mixes a tenth of the label colour into the fill. In light, red goes from 59 to about 79,
        // far enough from the resting fill for the tolerance of 2 to tell the two apart.
        const QColor press = layer(s.primary, s.onPrimary, 0.1);
        QVERIFY(near(at(pressed, 24, 24), press));
        // Only asks that pressing leaves some visible mark: at least one channel has to differ
        // from the surface by more than 1.
        QVERIFY(!near(at(pressedOutlined, 24, 24), s.surface, 1));
        // Outlined button: its border in outline, its inside see-through.
        QVERIFY(near(at(outlined, outlined->width() / 2, 0), s.outline, 24));
        // Four pixels down is past the border yet above the label, so it shows the button's
        // inside.
        QVERIFY(near(at(outlined, outlined->width() / 2, 4), s.surface));
        // Card: surfaceContainerLow inside, outlineVariant hairline, round corners.
        QVERIFY(near(at(card, card->width() / 2, card->height() - 6), s.surfaceContainerLow));
        // The hairline is a single row of pixels, so y is 0 here. The tolerance of 8 allows for
        // smoothing.
        QVERIFY(near(at(card, card->width() / 2, 0), s.outlineVariant, 8));
        QVERIFY(near(at(card, 1, 1), s.surface));
        // Chip on surfaceContainer.
        QVERIFY(near(at(chip, chip->width() / 2, 3), s.surfaceContainer));
        QCOMPARE(chip->height(), 34);
        // Fonts.
        QCOMPARE(QApplication::font().families().value(0), Fonts::inter);
        // QFontInfo reports the font that was really resolved, not the one asked for, so a missing
        // medium weight would show here.
        QCOMPARE(QFontInfo(filled->font()).weight(), 500);
    }

    void changeFadesAndSettles() {
        // The fade has to run at its real length for the checks midway to see it, so this stays in
        // scope for the whole test.
        const AnimationScaleOverride realTime(1);
        ThemeHost& host = ThemeHost::instance();
        host.setBrightness(Brightness::Light, false);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // Leaves a bare frame of 24 pixels around the content. The point (10, 10), read throughout
        // this test, lies in it and shows nothing but the window's surface.
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(new QLabel("Tema em transição"));
        layout->addWidget(new QPushButton("Entrar"));
        window.resize(240, 140);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Created after the start state is set, so its count begins at zero and includes only the
        // changes under test.
        QSignalSpy changed(&host, &ThemeHost::themeChanged);
        host.setBrightness(Brightness::Dark);
        QCOMPARE(changed.count(), 1);
        // The new theme is in force at once; only the picture fades.
        QCOMPARE(DornellDesignSystemX::of(&window).sem().onSuccess.rgba(), QRgb(0xFF0B3D0E));
        // The palette is checked before any event loop has run, so the change must have been made
        // within the call itself.
        QCOMPARE(qApp->palette().color(QPalette::Window),
                 buildTheme(Brightness::Dark).colors.surface);
        // The layer is found by its object name. The host has to put it up during the call;
        // otherwise the new theme would flash before the old picture covers it.
        QVERIFY(window.findChild<QWidget*>("themeFadeLayer"));
        // The first frame still shows the old surface.
        QVERIFY(near(window.grab().toImage().pixelColor(10, 10),
                     buildTheme(Brightness::Light).colors.surface, 4));
        // Midway the window shows a blend of the two surfaces.
        QTest::qWait(100);
        // On a slow machine the fade may already be over after the wait. The midway check is then
        // skipped rather than failed.
        if (window.findChild<QWidget*>("themeFadeLayer")) {
            const QImage mid = window.grab().toImage();
            mid.save(artifactDir() + "/theme-fade-mid.png");
            const QColor m = mid.pixelColor(10, 10);
            const QColor from = buildTheme(Brightness::Light).colors.surface;
            const QColor to = buildTheme(Brightness::Dark).colors.surface;
            // The surface's red falls from 247 in light to 17 in dark, so a value below 243 and no
            // lower than 17 shows that the fade has begun and does not overshoot.
            QVERIFY2(m.red() < from.red() - 4 && m.red() >= to.red(), qPrintable(m.name()));
        }
        // Waits for the layer to be gone, because a picture taken before that would still include
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<QWidget*>("themeFadeLayer"), 2000);
        QVERIFY(near(window.grab().toImage().pixelColor(10, 10),
                     buildTheme(Brightness::Dark).colors.surface));

        // A change to the theme already in force does nothing.
        host.setBrightness(Brightness::Dark);
        // Still one signal in total, and no new layer below: listeners aren't made to restyle for
        // nothing.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!window.findChild<QWidget*>("themeFadeLayer"));
    }

    // Animations off: the window shows the new theme at once, with no picture over it.
    void changeWithoutAnimationIsAtOnce() {
        // With a scale of 0, the same call that fades in the test above must finish within itself.
        const AnimationScaleOverride off(0);
        ThemeHost& host = ThemeHost::instance();
        host.setBrightness(Brightness::Light, false);
        QWidget window;
        window.resize(120, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy changed(&host, &ThemeHost::themeChanged);
        // Leaves the second argument at its default, so it is the animation scale alone that
        // suppresses the fade here.
        host.setBrightness(Brightness::Dark);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!window.findChild<QWidget*>("themeFadeLayer"));
        // Read straight after the call, with no wait. The way back to light is checked as well, so
        // both directions are covered.
        QVERIFY(near(window.grab().toImage().pixelColor(10, 10), buildTheme(Brightness::Dark).colors.surface));
        host.setBrightness(Brightness::Light);
        QVERIFY(near(window.grab().toImage().pixelColor(10, 10), buildTheme(Brightness::Light).colors.surface));
    }

    void followsTheStoredChoice() {
        ThemeHost& host = ThemeHost::instance();
        host.setBrightness(Brightness::Light, false);
        MemoryPreferences prefs;
        // The stored choice is in place before the controller exists, as it would be at program
        // start.
        prefs.values.insert(ThemeModeController::preferencesKey, "dark");
        ThemeModeController controller(prefs);
        host.follow(controller);
        QCOMPARE(host.brightness(), Brightness::Light);  // first frame light
        // The stored choice arrives only once the event loop runs, so this has to poll, whereas
        // the comparison above must come before any wait.
        QTRY_COMPARE(host.brightness(), Brightness::Dark);
        controller.toggle();
        // toggle acts at once: with dark in force it gives light, with no event loop in between.
        QCOMPARE(host.brightness(), Brightness::Light);
        QCOMPARE(host.brightnessFor(ThemeMode::System), host.systemBrightness());
    }

    // The "system" mode follows a change the platform reports while running;
    // the theme's own palette stays in force whichever mode is chosen.
    void systemModeFollowsThePlatformWhileRunning() {
        ThemeHost& host = ThemeHost::instance();
        host.setBrightness(Brightness::Light, false);
        MemoryPreferences prefs;
        prefs.values.insert(ThemeModeController::preferencesKey, "system");
        ThemeModeController controller(prefs);
        host.follow(controller);
        // Waits until the stored mode is loaded. A desktop change sent earlier would meet a
        // controller that may not be in system mode yet.
        QTRY_COMPARE(controller.mode(), ThemeMode::System);
        QCOMPARE(host.brightness(), Brightness::Light);  // the offscreen platform is light
        QWidget window;
        window.resize(120, 80);
        window.show();
        // The window must have been shown by now, because its windowHandle(), the target of the
        // ThemeChange event below, exists only once the native window has been created.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QColor lightSurface = buildTheme(Brightness::Light).colors.surface;
        const QColor darkSurface = buildTheme(Brightness::Dark).colors.surface;

        // The desktop turns dark and hands its palette to the application.
        QPalette desktopDark;
        // Only the ground and its text are set, 32 to 36 against 238. That contrast has to be
        // enough for the host to take the desktop as dark.
        desktopDark.setColor(QPalette::Window, QColor(0x20, 0x22, 0x24));
        desktopDark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
        QApplication::setPalette(desktopDark);
        // Setting the application palette stands for the desktop handing over its own. The host
        // may react through the event loop, so the result is polled.
        QTRY_COMPARE(host.brightness(), Brightness::Dark);
        QCOMPARE(qApp->palette().color(QPalette::Window), darkSurface);  // the theme's, not the desktop's

        // A theme change the platform announces: its palette is read anew (light offscreen).
        QEvent themeChange(QEvent::ThemeChange);
        // Sent to the QWindow, not to the widget. The host must then ask the platform again: going
        // by the dark palette set above would leave it dark.
        QCoreApplication::sendEvent(window.windowHandle(), &themeChange);
        QTRY_COMPARE(host.brightness(), Brightness::Light);
        QCOMPARE(qApp->palette().color(QPalette::Window), lightSurface);

        // A chosen mode stays chosen; the desktop's palette is replaced by the theme's.
        controller.toggle();
        QCOMPARE(host.brightness(), Brightness::Dark);
        QPalette desktopLight;
        // The reverse case: a light desktop palette arrives while dark is chosen. Its ground of
        // 250 is far from the dark surface, so the check below can't pass by accident.
        desktopLight.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
        desktopLight.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
        QApplication::setPalette(desktopLight);
        // Polls the palette first and checks the brightness after it. By then the host has dealt
        // with the desktop's palette, so the brightness isn't merely read too early.
        QTRY_COMPARE(qApp->palette().color(QPalette::Window), darkSurface);
        QCOMPARE(host.brightness(), Brightness::Dark);
        // Lets a fade that is still running end before the window goes out of scope.
        QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<QWidget*>("themeFadeLayer"), 2000);
    }
};

// Supplies main() with a QApplication, which the widget tests need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
