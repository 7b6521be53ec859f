// The shared glyphs: each one draws, the holes of the drawn ones stay open
// (the fill rule is nonzero, so a hole wound the wrong way fills), and a
// sheet of all of them in both themes to look at.
#include "design_system/atoms/chat_icons.h"
#include "design_system/theme/theme.h"
#include "widgets/paint_test_helpers.h"

#include <QPainter>
#include <QtTest>

using ChatIcons::Glyph;

Q_DECLARE_METATYPE(Brightness)
Q_DECLARE_METATYPE(Glyph)

namespace {

constexpr int kFirst = int(Glyph::ArrowBack);
constexpr int kLast = int(Glyph::Lock);

// Coverage of the glyph drawn 240 pixels square, at a point of its 24 by 24 grid.
int coverage(const QImage& image, double x, double y) { return qAlpha(image.pixel(int(x * 10), int(y * 10))); }

QImage big(Glyph glyph) { return ChatIcons::pixmap(glyph, 240, Qt::black, 1.0).toImage(); }

}  // namespace

class TestChatIcons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyGlyphDraws() {
        for (int g = kFirst; g <= kLast; ++g) {
            const QImage image = ChatIcons::pixmap(Glyph(g), 24, Qt::black, 1.0).toImage();
            int inked = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) > 128;
            // A path that does not parse draws nothing; one that fills its box hides its shape.
            QVERIFY2(inked > 8 && inked < 24 * 24 - 24, qPrintable(QString::number(g)));
        }
    }

    // Points that must be ink and points that must stay open, on the 24 by 24 grid.
    void holesStayOpen_data() {
        QTest::addColumn<Glyph>("glyph");
        QTest::addColumn<QList<QPointF>>("ink");
        QTest::addColumn<QList<QPointF>>("open");
        QTest::newRow("cloud download")
            << Glyph::CloudDownload << QList<QPointF>{{4, 16}, {12, 6}, {19, 16}, {9, 17.5}}
            << QList<QPointF>{{12, 10}, {12, 15.5}, {9.5, 13.2}, {12, 20}, {1.5, 16}};
        QTest::newRow("save") << Glyph::Save << QList<QPointF>{{4, 12}, {12, 19.5}, {18, 6}, {12, 4}}
                              << QList<QPointF>{{12, 15}, {10, 7.5}, {20.5, 3.5}};
        QTest::newRow("engineer") << Glyph::Engineer << QList<QPointF>{{12, 5}, {5, 9.5}, {12, 12.5}, {12, 19}}
                                  << QList<QPointF>{{12, 10.7}, {12, 15.5}, {7, 12}};
        QTest::newRow("building") << Glyph::Building << QList<QPointF>{{4, 12}, {12, 4}, {20, 20}, {17, 10.5}}
                                  << QList<QPointF>{{6.5, 6.75}, {9.5, 11.25}, {17, 13.25}, {8, 20}, {17, 6}};
        // The rights' icons: outlined, their insides open.
        QTest::newRow("lock") << Glyph::Lock << QList<QPointF>{{12, 15}, {5, 15}, {12, 2}, {12, 21}}
                              << QList<QPointF>{{12, 5.5}, {8, 12}, {16, 18.5}};
        QTest::newRow("verified") << Glyph::Verified << QList<QPointF>{{10.1, 15.5}, {12, 3.6}, {1.8, 12}}
                                  << QList<QPointF>{{12, 6}, {14, 15}, {7, 9}};
        QTest::newRow("pause circle") << Glyph::PauseCircle << QList<QPointF>{{10, 12}, {14, 12}, {12, 3}}
                                      << QList<QPointF>{{12, 12}, {7, 12}, {12, 17}};
        QTest::newRow("dns") << Glyph::Dns << QList<QPointF>{{7, 7}, {7, 17}, {12, 3.5}, {12, 13.5}}
                             << QList<QPointF>{{14, 7}, {14, 17}, {12, 12}};
        QTest::newRow("lightbulb") << Glyph::Lightbulb << QList<QPointF>{{12, 21}, {5.5, 9}, {12, 3}}
                                   << QList<QPointF>{{12, 9}, {12, 15}};
    }
    void holesStayOpen() {
        QFETCH(Glyph, glyph);
        QFETCH(QList<QPointF>, ink);
        QFETCH(QList<QPointF>, open);
        const QImage image = big(glyph);
        for (const QPointF& p : ink)
            QVERIFY2(coverage(image, p.x(), p.y()) > 200, qPrintable(QStringLiteral("ink at %1,%2").arg(p.x()).arg(p.y())));
        for (const QPointF& p : open)
            QVERIFY2(coverage(image, p.x(), p.y()) < 50, qPrintable(QStringLiteral("open at %1,%2").arg(p.x()).arg(p.y())));
    }

    void sheet_data() {
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("light") << Brightness::Light;
        QTest::newRow("dark") << Brightness::Dark;
    }
    // Every glyph at 16, 20 and 24 pixels on the theme's surface, and the
    // newest ones again at twice the size, to look at.
    void sheet() {
        QFETCH(Brightness, brightness);
        painttest::useTheme(brightness);
        const Theme& theme = painttest::theme();
        const int count = kLast - kFirst + 1;
        const int cell = 34;
        QImage image(cell * count + 16, cell * 4 + 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(theme.colors.surface);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const int sizes[] = {16, 20, 24};
        for (int g = kFirst; g <= kLast; ++g)
            for (int row = 0; row < 3; ++row)
                ChatIcons::paint(p, Glyph(g), QRectF(8 + (g - kFirst) * cell, 8 + row * cell, cell, cell), sizes[row],
                                 theme.colors.onSurface);
        const Glyph drawn[] = {Glyph::Campaign, Glyph::Monitor,    Glyph::Lightbulb, Glyph::Verified,
                               Glyph::PauseCircle, Glyph::NoAccounts, Glyph::Groups, Glyph::Dns,
                               Glyph::Terminal, Glyph::HeadsetMic, Glyph::LockOpen, Glyph::Lock};
        for (int i = 0; i < int(std::size(drawn)); ++i)
            ChatIcons::paint(p, drawn[i], QRectF(8 + i * cell, 8 + 3 * cell, cell, cell), 32, theme.colors.primary);
        p.end();
        image.save(painttest::artifactDir() + QStringLiteral("/chat-icons-") + painttest::themeName(brightness) +
                   QStringLiteral(".png"));
        painttest::useTheme(Brightness::Light);
    }
};

QTEST_MAIN(TestChatIcons)
#include "tst_chat_icons.moc"
