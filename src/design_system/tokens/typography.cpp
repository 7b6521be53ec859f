#include "design_system/tokens/typography.h"

#include "design_system/tokens/lerp.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QtGlobal>


// Resources of a static library need registering by hand; this must sit
// outside any namespace.
static void initFontResources() { Q_INIT_RESOURCE(fonts); }

namespace {
// Weight -> the family name under which that Fraunces file was registered.
// WOFF2 files register as "Fraunces" with one style per weight; some font back
// ends read the WOFF copies as "Fraunces Light", "Fraunces Medium" instead.
QHash<int, QString>& frauncesFamilies() {
    static QHash<int, QString> families;
    return families;
}

QString loadFraunces(int weight) {
    const QString stem = QStringLiteral(":/fonts/fraunces-latin-%1-normal.").arg(weight);
    for (const char* ext : {"woff2", "woff"}) {
        const int id = QFontDatabase::addApplicationFont(stem + QLatin1String(ext));
        if (id < 0) continue;
        const QStringList names = QFontDatabase::applicationFontFamilies(id);
        if (names.isEmpty()) continue;
        return names.contains(Fonts::fraunces) ? Fonts::fraunces : names.first();
    }
    qWarning("Fraunces %d could not be loaded; headings use a serif fallback", weight);
    return {};
}

int nearestBundledWeight(int weight) {
    if (weight < 350) return 300;
    if (weight < 450) return 400;
    return 500;
}
}  // namespace

namespace Fonts {

void ensureLoaded() {
    static bool loaded = false;
    // The font database exists only with the GUI application; try again later.
    if (loaded || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    loaded = true;
    initFontResources();
    for (int w : {300, 400, 500}) {
        const QString family = loadFraunces(w);
        if (!family.isEmpty()) frauncesFamilies().insert(w, family);
    }
}

QStringList familiesFor(const QString& family, int weight) {
    if (family == fraunces) {
        ensureLoaded();
        QStringList list;
        const QString loaded = frauncesFamilies().value(nearestBundledWeight(weight));
        if (!loaded.isEmpty()) list << loaded;
        if (!list.contains(fraunces)) list << fraunces;
        return list << QStringLiteral("Georgia") << QStringLiteral("DejaVu Serif")
                    << QStringLiteral("serif");
    }
    if (family == jetBrainsMono) {
        return {jetBrainsMono, QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas"),
                QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")};
    }
    if (family.isEmpty() || family == inter) {
        return {inter, QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"),
                QStringLiteral("sans-serif")};
    }
    return {family};
}

QFont font(const QString& family, int pixelSize, int weight) {
    QFont f;
    f.setFamilies(familiesFor(family, weight));
    f.setPixelSize(qMax(1, pixelSize));
    f.setWeight(QFont::Weight(weight));
    if (family == jetBrainsMono) f.setStyleHint(QFont::Monospace);
    return f;
}

}  // namespace Fonts

QFont TextStyle::font() const {
    QFont f = Fonts::font(family, qRound(size), weight);
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

double TextStyle::lineHeight() const {
    if (height) return *height * size;
    return QFontMetricsF(font()).height();
}

TextStyle TextStyle::lerp(const TextStyle& a, const TextStyle& b, double t) {
    const TextStyle& step = t < 0.5 ? a : b;
    TextStyle out = step;
    out.size = lerpDouble(a.size, b.size, t);
    // Weights move in steps of 100, like the font files they pick.
    out.weight = qBound(100, qRound(lerpDouble(a.weight, b.weight, t) / 100.0) * 100, 900);
    out.letterSpacing = lerpDouble(a.letterSpacing, b.letterSpacing, t);
    if (a.height && b.height) out.height = lerpDouble(*a.height, *b.height, t);
    if (a.color && b.color) out.color = lerpColor(*a.color, *b.color, t);
    return out;
}

AppTypography AppTypography::standard() {
    return {.tabular = TextStyle{.size = 14, .weight = 500, .height = 20.0 / 14.0,
                                 .tabularFigures = true}};
}

AppTypography AppTypography::lerp(const AppTypography& a, const AppTypography& b, double t) {
    return {.tabular = TextStyle::lerp(a.tabular, b.tabular, t)};
}
