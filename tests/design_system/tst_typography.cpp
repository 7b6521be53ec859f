#include "design_system/tokens/tabular_text.h"
#include "design_system/tokens/typography.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Every bundled face: family, weight, file stem under :/fonts.
struct BundledFace {
    QString family;
    int weight;
    QString stem;
};

QList<BundledFace> bundledFaces() {
    QList<BundledFace> faces;
    for (int w : {400, 500, 600, 700})
        faces.append({Fonts::inter, w, QStringLiteral(":/fonts/inter-latin-%1-normal.").arg(w)});
    for (int w : {300, 400, 500})
        faces.append({Fonts::fraunces, w, QStringLiteral(":/fonts/fraunces-latin-%1-normal.").arg(w)});
    faces.append({Fonts::jetBrainsMono, 400, QStringLiteral(":/fonts/jetbrains-mono-latin-400-normal.")});
    return faces;
}

QByteArray readResource(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class TestTypography : public QObject {
    Q_OBJECT

public:
    // Before the application exists: hide any installed copy of the bundled
    // families from fontconfig, so that what resolves here is what a machine
    // without them draws. Other platforms ignore the variable.
    static void initMain() {
        static QTemporaryDir dir;
        const QString base =
            qEnvironmentVariable("FONTCONFIG_FILE", QStringLiteral("/etc/fonts/fonts.conf"));
        QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
        if (!dir.isValid() || !conf.open(QIODevice::WriteOnly)) return;
        conf.write(QStringLiteral(
                       "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                       "  <include ignore_missing=\"yes\">%1</include>\n"
                       "  <selectfont><rejectfont>\n"
                       "    <pattern><patelt name=\"family\"><string>Inter</string></patelt></pattern>\n"
                       "    <pattern><patelt name=\"family\"><string>Fraunces</string></patelt></pattern>\n"
                       "    <pattern><patelt name=\"family\"><string>JetBrains Mono</string></patelt></pattern>\n"
                       "  </rejectfont></selectfont>\n</fontconfig>\n")
                       .arg(base.toHtmlEscaped())
                       .toUtf8());
        conf.close();
        qputenv("FONTCONFIG_FILE", conf.fileName().toLocal8Bit());
    }

private Q_SLOTS:
    // Set up as the program's start does it, on a thread of its own.
    void initTestCase() {
        Fonts::prepareInBackground();
        Fonts::ensureLoaded();
    }

    // Runs first, before anything has asked for the other families: a start
    // registers every weight of the default family and nothing else, and a
    // face of another family is registered when it is first asked for.
    void otherFamiliesRegisterOnFirstUse() {
        const QStringList families = QFontDatabase::families();
        QVERIFY2(families.contains(Fonts::inter), qPrintable(families.join(", ")));
        QCOMPARE(QFontDatabase::styles(Fonts::inter).size(), 4);
        QVERIFY(!families.contains(Fonts::jetBrainsMono));
        QVERIFY(!families.contains(Fonts::fraunces));

        QCOMPARE(Fonts::familiesFor(Fonts::fraunces, 300).first(), Fonts::fraunces);
        QVERIFY(QFontDatabase::families().contains(Fonts::fraunces));
        QCOMPARE(QFontDatabase::styles(Fonts::fraunces).size(), 1);
        QVERIFY(!QFontDatabase::families().contains(Fonts::jetBrainsMono));
        // The face asked for is the one drawn, not a neighbour made lighter.
        QCOMPARE(QFontInfo(Fonts::font(Fonts::fraunces, 30, 300)).weight(), 300);
    }

    // Each family and weight the themes use draws with the file we ship: the
    // face Qt picks has the very tables of the bundled file.
    void bundledFacesResolve_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("stem");
        for (const BundledFace& face : bundledFaces())
            QTest::addRow("%s %d", qPrintable(face.family), face.weight)
                << face.family << face.weight << face.stem;
    }

    void bundledFacesResolve() {
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFETCH(QString, stem);
        const QFont font = Fonts::font(family, 20, weight);
        const QFontInfo info(font);
        QVERIFY2(info.family().startsWith(family), qPrintable(info.family()));
        QCOMPARE(info.weight(), weight);
        if (family == Fonts::jetBrainsMono) QVERIFY(info.fixedPitch());

        const QByteArray drawnHead = QRawFont::fromFont(font).fontTable("head");
        QVERIFY(!drawnHead.isEmpty());
        const QByteArray data = readResource(stem + QLatin1String("ttf"));
        QVERIFY2(!data.isEmpty(), qPrintable(stem));
        QVERIFY2(QRawFont(data, 20).fontTable("head") == drawnHead, "the face drawn is not the bundled file");
    }

    // The licences travel with the faces, and every file names its family.
    void bundledFilesAndLicencesShip() {
        for (const char* licence : {"OFL-Inter.txt", "OFL-Fraunces.txt", "OFL-JetBrainsMono.txt"})
            QVERIFY2(readResource(QStringLiteral(":/fonts/") + QLatin1String(licence))
                         .contains("SIL Open Font License"),
                     licence);
        for (const BundledFace& face : bundledFaces()) {
            const int id = QFontDatabase::addApplicationFont(face.stem + QStringLiteral("ttf"));
            QVERIFY2(id >= 0, qPrintable(face.stem));
            const QStringList names = QFontDatabase::applicationFontFamilies(id);
            QFontDatabase::removeApplicationFont(id);
            QVERIFY2(!names.isEmpty() && names.first().startsWith(face.family),
                     qPrintable(names.join(", ")));
        }
    }

    void bundledFrauncesLoads() {
        // Each bundled weight is its own face: the same word sets to different widths.
        QList<qreal> widths;
        for (int weight : {300, 400, 500}) {
            const QFont font = Fonts::font(Fonts::fraunces, 40, weight);
            QVERIFY2(QFontInfo(font).family().startsWith(Fonts::fraunces),
                     qPrintable(QFontInfo(font).family()));
            widths << QFontMetricsF(font).horizontalAdvance("Tessuro Dornell");
        }
        QVERIFY(widths[0] != widths[1] && widths[1] != widths[2]);
    }

    void missingFamiliesFallBack() {
        QStringList mono = Fonts::familiesFor(Fonts::jetBrainsMono, 400);
        QCOMPARE(mono.first(), Fonts::jetBrainsMono);
        QVERIFY(mono.size() > 1);
        QCOMPARE(Fonts::familiesFor(QString(), 400).first(), Fonts::inter);
    }

    // "🔧" and "📄" in an assistant's text: every family names the colour
    // emoji faces before its generic one, and where such a face is installed
    // the character is drawn in colour rather than as an empty box.
    void emojiDrawInColour_data() {
        QTest::addColumn<QString>("family");
        QTest::newRow("inter") << Fonts::inter;
        QTest::newRow("fraunces") << Fonts::fraunces;
        QTest::newRow("mono") << Fonts::jetBrainsMono;
    }
    void emojiDrawInColour() {
        QFETCH(QString, family);
        const QStringList families = Fonts::familiesFor(family, 400);
        const qsizetype noto = families.indexOf(QStringLiteral("Noto Color Emoji"));
        const qsizetype segoe = families.indexOf(QStringLiteral("Segoe UI Emoji"));
        QVERIFY2(noto > 0 && segoe > 0, qPrintable(families.join(QStringLiteral(", "))));
        QVERIFY(noto < families.size() - 1 && segoe < families.size() - 1);

        if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")) &&
            !QFontDatabase::families().contains(QStringLiteral("Segoe UI Emoji")))
            QSKIP("no colour emoji face installed (fonts-noto-color-emoji)");
        for (const QString& emoji : {QStringLiteral("🔧"), QStringLiteral("📄")}) {
            QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setFont(Fonts::font(family, 32));
            p.setPen(Qt::black);
            p.drawText(image.rect(), Qt::AlignCenter, emoji);
            p.end();
            int coloured = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) coloured += image.pixelColor(x, y).hsvSaturation() > 80 ? 1 : 0;
            QVERIFY2(coloured > 50, qPrintable(emoji));
        }
    }

    void digitsShareOneAdvance_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("weight");
        QTest::newRow("tabular token") << Fonts::inter << 14 << 500;
        QTest::newRow("count badge") << Fonts::inter << 12 << 700;
        QTest::newRow("fraunces") << Fonts::fraunces << 36 << 400;
    }

    void digitsShareOneAdvance() {
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(int, weight);
        QFont font = Fonts::font(family, size, weight);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        const QFontMetricsF metrics(font);
        const qreal cell = TabularText::digitCell(metrics);

        const QList<qreal> edges = TabularText::edges(metrics, "0123456789");
        QCOMPARE(edges.size(), 11);
        for (int i = 0; i < 10; ++i) QVERIFY(qFuzzyCompare(edges[i + 1] - edges[i], cell));

        // Any two counts of the same length are the same width, around other text too.
        const qreal ones = TabularText::width(metrics, "1 de 11");
        QVERIFY(qFuzzyCompare(ones, TabularText::width(metrics, "8 de 88")));
        QVERIFY(qFuzzyCompare(TabularText::width(metrics, "1 de 11") - 3 * cell,
                              metrics.horizontalAdvance(" de ")));
    }

    void labelKeepsItsWidthAndCentresDigits() {
        TextStyle style = AppTypography::standard().tabular;
        style.color = Qt::black;
        TabularLabel label("111");
        label.setTextStyle(style);
        TabularLabel wide("888");
        wide.setTextStyle(style);
        QCOMPARE(label.sizeHint(), wide.sizeHint());
        QCOMPARE(label.sizeHint().height(), 20);
        QCOMPARE(label.accessibleName(), QString("111"));

        // A narrow "1" sits in the middle of its cell: the ink of a drawn "1"
        // centres where the cell's centre is.
        const QFont font = style.font();
        const QFontMetricsF metrics(font);
        const qreal cell = TabularText::digitCell(metrics);
        QImage image(qCeil(cell) + 8, 24, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::black);
            TabularText::draw(p, QRectF(4, 0, cell, 24), Qt::AlignLeft | Qt::AlignVCenter, "1", 20);
        }
        int left = image.width(), right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        QVERIFY(right >= left);
        const qreal inkCentre = (left + right + 1) / 2.0;
        QVERIFY2(qAbs(inkCentre - (4 + cell / 2)) <= 1.5,
                 qPrintable(QString("ink %1..%2, cell %3").arg(left).arg(right).arg(cell)));
    }
};

QTEST_MAIN(TestTypography)
#include "tst_typography.moc"
