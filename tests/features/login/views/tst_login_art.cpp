/*
 * Tests the drawing helpers of LoginArt and the files that keep blurred pictures between runs.
 * Shadows and the glazed card are each drawn a second, plainer way with QPainter and compared
 * pixel by pixel. The cache test saves a picture, damages the file in one way per row, then checks
 * both the direct load and the cached path that makes the picture again. The cache folder is a
 * setting shared by all calls, so the tests that set it also clear it before they compare.
 */
#include "features/login/views/login_art.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A small picture with a different value in every pixel.
QImage sample(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // qRgba keeps the low eight bits of each channel, so the values wrap: x = 39 gives 273 for
    // red, stored as 17 before premultiplying. Alpha is 200 throughout, which makes the picture
    // translucent.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qPremultiply(qRgba(x * 7, y * 5, x ^ y, 200)));
    return image;
}

// Gives an empty string when the folder holds no file or more than one, so a caller that checks
// isEmpty also checks that exactly one file was written.
QString onlyFile(const QString& folder) {
    const QStringList files = QDir(folder).entryList(QDir::Files);
    return files.size() == 1 ? QDir(folder).filePath(files.first()) : QString();
}
}  // namespace

// The rounded rectangle's shadow, blurred by its stretched short form, is
// the whole picture blurred, pixel for pixel; blurred pictures kept between
// starts are read back only when whole and of the same kind.
class TestLoginArt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shadowIsTheWholePictureBlurred_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("body");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<int>("blur");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("the sign-in button at rest") << QSize(380, 84) << QRectF(14, 10, 352, 56) << 12.0 << 8 << 1.0;
        QTest::newRow("deeper, on a 2x screen") << QSize(380, 84) << QRectF(14, 14, 352, 56) << 12.0 << 28 << 2.0;
        QTest::newRow("at 1.25x, fractional edges") << QSize(301, 77) << QRectF(13.5, 9.25, 270.3, 52.6) << 11.0 << 10
                                                    << 1.25;
        QTest::newRow("too small to stretch") << QSize(60, 40) << QRectF(8, 8, 44, 24) << 12.0 << 6 << 1.0;
        QTest::newRow("no blur") << QSize(200, 60) << QRectF(10, 10, 180, 40) << 8.0 << 0 << 1.0;
        // The body stops 4 units from each edge while the blur is 12, so the blur runs into the
        // border of the picture.
        QTest::newRow("blur past the picture's edge") << QSize(300, 50) << QRectF(4, 4, 292, 42) << 10.0 << 12 << 1.0;
    }
    void shadowIsTheWholePictureBlurred() {
        QFETCH(QSize, size);
        QFETCH(QRectF, body);
        QFETCH(qreal, radius);
        QFETCH(int, blur);
        QFETCH(qreal, dpr);
        const QColor color(0, 0, 0, 61);

        QImage whole((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            QPainterPath shape;
            shape.addRoundedRect(body, radius, radius);
            p.fillPath(shape, color);
        }
        LoginArt::boxBlur(whole, blur);

        // Drawn before this row sets a cache folder, so it can serve as the yardstick for the two
        // cached calls below.
        const QImage shadow = LoginArt::roundedRectShadow(size, body, radius, color, blur, dpr);
        QCOMPARE(shadow.size(), whole.size());
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (shadow.pixel(x, y) != whole.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("differs at %1,%2: %3 against %4")
                                         .arg(x).arg(y).arg(shadow.pixel(x, y), 8, 16).arg(whole.pixel(x, y), 8, 16)));

        // Kept in a cache folder, then read back by the next start: the same picture.
        QTemporaryDir cache;
        LoginArt::setBlurCacheFolder(cache.path());
        const QImage made = LoginArt::roundedRectShadow(size, body, radius, color, blur, dpr);
        const QImage readBack = LoginArt::roundedRectShadow(size, body, radius, color, blur, dpr);
        // Cleared before the compares, because a failing QCOMPARE leaves the function at once and
        // the next row would start with a folder that QTemporaryDir has already deleted.
        LoginArt::setBlurCacheFolder({});
        QCOMPARE(made, shadow);
        QCOMPARE(readBack, shadow);
    }

    // The frosted card's shape and chrome kept as alpha alone give the card
    // the old ARGB pictures gave it, pixel for pixel.
    void clipAndGlazeIsTheArgbDrawing_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("the card at 1x") << QSize(440, 480) << 1.0;
        QTest::newRow("the card at 2x") << QSize(440, 480) << 2.0;
        QTest::newRow("narrow at 1.25x") << QSize(301, 517) << 1.25;
    }
    void clipAndGlazeIsTheArgbDrawing() {
        QFETCH(QSize, size);
        QFETCH(qreal, dpr);
        const QSize pixels = (QSizeF(size) * dpr).toSize();
        QPainterPath shape;
        // The half-unit inset keeps the outline inside the picture: a pen 1 wide centred on 0.5
        // covers 0 to 1.
        shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
        // Runs a drawing on a transparent picture of the card's pixel size. The device pixel ratio
        // set on the image lets the painter work in logical units, so the same shape serves at 1x,
        // 1.25x and 2x.
        auto picture = [&](auto draw) {
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p);
            return image;
        };
        // The colour doesn't matter here, since DestinationIn uses only the mask's alpha. The
        // antialiased edge gives the partial values in between.
        const QImage mask = picture([&](QPainter& p) { p.fillPath(shape, Qt::black); });
        // Fill and outline are both white, and in premultiplied white each colour channel equals
        // the alpha. That is why the Alpha8 copy handed to clipAndGlaze can lose no information.
        const QImage chrome = picture([&](QPainter& p) {
            p.fillPath(shape, LoginArt::white(0.07));
            p.setPen(QPen(LoginArt::white(0.16), 1));
            p.drawPath(shape);
        });
        // Opaque like the blurred copy, with a translucent band to be sure.
        QImage frame = sample(pixels);
        // Rows where y % 50 is 0 to 10 keep alpha 200, and the others become opaque. Raising alpha
        // leaves the premultiplied colours valid, as none of them exceeds the new alpha.
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (y % 50 > 10) frame.setPixel(x, y, frame.pixel(x, y) | 0xff000000);
        frame.setDevicePixelRatio(dpr);  // as the panel's: the pictures land pixel on pixel

        // want and got start as copies of the same frame. QImage detaches on writing, so drawing
        // on one leaves the other unchanged.
        QImage want = frame;
        {
            QPainter p(&want);
            // The clip has to come before the chrome. In the other order the mask would also scale
            // the chrome, and its half-covered edge pixels would come out fainter.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, mask);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.drawImage(0, 0, chrome);
        }
        QImage got = frame;
        LoginArt::clipAndGlaze(got, mask.convertToFormat(QImage::Format_Alpha8),
                               chrome.convertToFormat(QImage::Format_Alpha8));
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                if (got.pixel(x, y) != want.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("differs at %1,%2: %3 against %4")
                                         .arg(x).arg(y).arg(got.pixel(x, y), 8, 16).arg(want.pixel(x, y), 8, 16)));
    }

    // A file read back is used only when it is exactly what was saved for
    // this key and size; anything else is ignored.
    void badBlurFilesAreIgnored_data() {
        // damage names the change made to the saved file or to the request, and used tells whether
        // the load should still succeed. For "size" the file stays intact and only the requested
        // size differs.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("used");
        QTest::newRow("as saved") << "none" << true;
        QTest::newRow("no file") << "remove" << false;
        QTest::newRow("cut short") << "truncate" << false;
        QTest::newRow("a byte more") << "append" << false;
        QTest::newRow("another mark") << "mark" << false;
        QTest::newRow("another version") << "version" << false;
        QTest::newRow("another format") << "format" << false;
        QTest::newRow("another width in the file") << "width" << false;
        QTest::newRow("another key") << "key" << false;
        QTest::newRow("another size asked") << "size" << false;
        QTest::newRow("empty") << "empty" << false;
    }
    void badBlurFilesAreIgnored() {
        QFETCH(QString, damage);
        QFETCH(bool, used);
        QTemporaryDir cache;
        const QString key = QStringLiteral("frost 40x30");
        const QImage image = sample(QSize(40, 30));
        QVERIFY(LoginArt::saveBlurred(cache.path(), QStringLiteral("frost"), key, image));
        const QString path = onlyFile(cache.path());
        QVERIFY(!path.isEmpty());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // mark 0-7, version 8-11, width 12-15, height 16-19, format 20-23, key length 24-27, key
        const auto bump = [&bytes](int at) { bytes[at] = char(bytes[at] + 1); };
        if (damage == "truncate") bytes.chop(1);
        else if (damage == "append") bytes.append('\0');
        else if (damage == "mark") bump(0);
        else if (damage == "version") bump(11);
        else if (damage == "width") bump(15);
        else if (damage == "format") bump(23);
        else if (damage == "key") bump(30);
        else if (damage == "empty") bytes.clear();
        // Emptied before writing, so that a shortened or empty result leaves no old bytes behind
        // it.
        file.resize(0);
        file.write(bytes);
        file.close();
        // Removed only after the rewrite and close above; "none", "remove" and "size" match no
        // branch and write the same bytes back.
        if (damage == "remove") QVERIFY(QFile::remove(path));

        const QSize asked = damage == "size" ? QSize(40, 31) : image.size();
        const QImage loaded = LoginArt::loadBlurred(cache.path(), QStringLiteral("frost"), key, asked);
        QCOMPARE(!loaded.isNull(), used);
        if (used) QCOMPARE(loaded, image);

        // A picture not read back is made again and replaces the file.
        LoginArt::setBlurCacheFolder(cache.path());
        // Counts how often blurCached calls the maker: 0 when the file is good, 1 when it had to
        // be ignored.
        int made = 0;
        const QImage got = LoginArt::blurCached(QStringLiteral("frost"), key, asked, [&] {
            ++made;
            return sample(asked);
        });
        LoginArt::setBlurCacheFolder({});
        QCOMPARE(made, used ? 0 : 1);
        QCOMPARE(got, sample(asked));
        // Loading straight from the folder shows that the picture made again was also saved, not
        // just returned.
        QCOMPARE(LoginArt::loadBlurred(cache.path(), QStringLiteral("frost"), key, asked), sample(asked));
        // Still one file: the new picture took the place of the bad one. This holds for the "size"
        // row too, where a 40 x 31 picture is saved under the unchanged key.
        QCOMPARE(QDir(cache.path()).entryList(QDir::Files).size(), 1);
    }
};

QTEST_MAIN(TestLoginArt)
#include "tst_login_art.moc"
