#include "design_system/tokens/typography.h"

#include "design_system/tokens/background_fonts.h"
#include "design_system/tokens/lerp.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QtGlobal>

#include <future>
#include <memory>
#include <thread>
#include <utility>

#ifdef TESSURO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif


// Resources of a static library need registering by hand; this must sit
// outside any namespace.
static void initFontResources() { Q_INIT_RESOURCE(fonts); }

namespace {
// A family shipped in our resources: files ":/fonts/<stem>-latin-<weight>-normal.ttf",
// the weights the themes draw with, and the faces to try when a
// character is missing from the Latin subset or a file could not be loaded.
struct BundledFamily {
    QString family;
    QLatin1String fileStem;
    QList<int> weights;
    QStringList fallbacks;
};

// Colour emoji ("🔧", "📄" in the assistants' texts): Windows' own face, then
// the one Linux distributions ship (Debian's fonts-noto-color-emoji). Named
// before the generic families, which would otherwise take the character and
// draw an empty box.
const QStringList& emojiFaces() {
    static const QStringList faces{QStringLiteral("Segoe UI Emoji"), QStringLiteral("Noto Color Emoji")};
    return faces;
}

const QList<BundledFamily>& bundledFamilies() {
    static const QList<BundledFamily> families{
        {Fonts::inter, QLatin1String("inter"), {400, 500, 600, 700},
         QStringList{QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")} + emojiFaces() +
             QStringList{QStringLiteral("sans-serif")}},
        {Fonts::fraunces, QLatin1String("fraunces"), {300, 400, 500},
         QStringList{QStringLiteral("Georgia"), QStringLiteral("DejaVu Serif")} + emojiFaces() +
             QStringList{QStringLiteral("serif")}},
        {Fonts::jetBrainsMono, QLatin1String("jetbrains-mono"), {400},
         QStringList{QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono")} +
             emojiFaces() + QStringList{QStringLiteral("monospace")}},
    };
    return families;
}

const BundledFamily* bundledFamily(const QString& family) {
    for (const BundledFamily& bundled : bundledFamilies())
        if (bundled.family == family) return &bundled;
    return nullptr;
}

// Family -> weight -> the family name under which that file was registered.
// The files name every weight's typographic family as the family's own name; a
// font back end that reads only the legacy name sees "Inter Medium",
// "Fraunces Light" and so on.
QHash<QString, QHash<int, QString>>& registeredFamilies() {
    static QHash<QString, QHash<int, QString>> families;
    return families;
}

QString loadFace(const BundledFamily& bundled, int weight) {
    const QString path =
        QStringLiteral(":/fonts/%1-latin-%2-normal.ttf").arg(bundled.fileStem).arg(weight);
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (!names.isEmpty()) return names.contains(bundled.family) ? bundled.family : names.first();
    qWarning("%s %d could not be loaded; its text uses a fallback face",
             qPrintable(bundled.family), weight);
    return {};
}

// Ties go to the heavier weight.
int nearestBundledWeight(const BundledFamily& bundled, int weight) {
    int nearest = bundled.weights.first();
    for (int w : bundled.weights)
        if (qAbs(w - weight) <= qAbs(nearest - weight)) nearest = w;
    return nearest;
}

// The face of `bundled` at `weight` (a bundled weight), registered on first
// use; empty when its file could not be loaded.
QString registeredFace(const BundledFamily& bundled, int weight) {
    QHash<int, QString>& faces = registeredFamilies()[bundled.family];
    const auto found = faces.constFind(weight);
    if (found != faces.constEnd()) return *found;
    const QString family = loadFace(bundled, weight);
    faces.insert(weight, family);  // a failure is not tried again
    return family;
}

// fontconfig's set-up, started on a thread of its own by prepareInBackground(),
// and what loadInBackground() gives that thread next.
struct BackgroundLoad {
    std::promise<QList<Fonts::Face>> faces;  // what to register, once the application exists
    std::shared_future<void> done;
    bool given = false;
};
BackgroundLoad& backgroundLoad() {
    // Never destroyed: the thread may still wait on it when the process ends.
    static auto* load = new BackgroundLoad;
    return *load;
}

void initResourcesOnce() {
    static bool done = false;
    if (!std::exchange(done, true)) initFontResources();
}

bool& deferring() {
    static bool deferred = false;
    return deferred;
}

// The fonts exist only with the GUI application.
bool canLoad() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    // Qt would otherwise set fontconfig up a second time beside the thread,
    // and the faces registered there are read here.
    BackgroundLoad& load = backgroundLoad();
    if (load.done.valid()) {
        if (!std::exchange(load.given, true)) load.faces.set_value({});
        load.done.wait();
    }
    initResourcesOnce();
    return true;
}

bool& loadedOnce() {
    static bool loaded = false;
    return loaded;
}
}  // namespace

namespace Fonts {

void prepareInBackground() {
#ifdef TESSURO_HAVE_FONTCONFIG
    BackgroundLoad& load = backgroundLoad();
    if (load.done.valid() || loadedOnce() || deferring()) return;
    auto loaded = std::make_shared<std::promise<void>>();
    load.done = loaded->get_future().share();
    std::thread([loaded, faces = load.faces.get_future()]() mutable {
        FcInit();
        // Given by loadInBackground(), or none by the first text drawn
        // without it; then Qt's font database is filled here too, which it
        // would otherwise do under the first text measured.
        const QList<Fonts::Face> given = faces.get();
        for (const Fonts::Face& face : given) {
            if (const BundledFamily* bundled = bundledFamily(face.family))
                registeredFace(*bundled, nearestBundledWeight(*bundled, face.weight));
        }
        if (!given.isEmpty()) QFontDatabase::families();
        loaded->set_value();
    }).detach();
#endif
}

void loadInBackground(const QList<Face>& faces) {
    BackgroundLoad& load = backgroundLoad();
    if (!load.done.valid() || load.given || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    load.given = true;
    initResourcesOnce();
    QList<Face> all;
    if (const BundledFamily* bundled = bundledFamily(inter))
        for (int w : bundled->weights) all << Face{inter, w};
    load.faces.set_value(all + faces);
}

void deferLoading() {
    if (!loadedOnce() && registeredFamilies().isEmpty()) deferring() = true;
}

bool loadDeferred() {
    if (!std::exchange(deferring(), false)) return false;
    ensureLoaded();
    return true;
}

void ensureLoaded() {
    bool& loaded = loadedOnce();
    if (loaded || deferring() || !canLoad()) return;
    loaded = true;
    // Every weight of the default family: text that names no family (style
    // sheets, the application font) can ask for any of them by weight alone.
    if (const BundledFamily* bundled = bundledFamily(inter))
        for (int w : bundled->weights) registeredFace(*bundled, w);
}

QStringList familiesFor(const QString& family, int weight) {
    const BundledFamily* bundled = bundledFamily(family.isEmpty() ? inter : family);
    if (!bundled) return {family};
    ensureLoaded();
    QStringList list;
    const QString loaded =
        !deferring() && canLoad() ? registeredFace(*bundled, nearestBundledWeight(*bundled, weight)) : QString();
    if (!loaded.isEmpty()) list << loaded;
    if (!list.contains(bundled->family)) list << bundled->family;
    return list << bundled->fallbacks;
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
