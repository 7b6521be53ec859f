// Announcement pictures over the stand-in: decoded at the size they show,
// kept in caches bounded by bytes, the whole picture only for the zoom, a
// picture that declares too many pixels refused unread, and nothing of one
// person's pictures kept for the next.
#include "../../../widgets/paint_test_helpers.h"
#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "design_system/atoms/round_icon_button.h"
#include "features/avisos/state/attachment_services.h"
#include "features/avisos/views/announcement_attachments.h"
#include "features/avisos/views/announcement_card.h"
#include "support/async_test.h"
#include "support/picture_bytes.h"
#include "support/signed_in_fixture.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace std::chrono_literals;

namespace {

const QString kFiles = DevAnnouncementAttachments::kPath;

QByteArray png(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return picturebytes::encodedAs(image, "PNG");
}

TessuroAnnouncement withPictures(const QStringList& names) {
    TessuroAnnouncement a;
    a.id = u"c1"_qs;
    a.title = u"Cartazes da campanha"_qs;
    a.targetCompany = u"Todas"_qs;
    a.timestamp = QDateTime(QDate(2026, 12, 15), QTime(8, 30));
    a.visualizado = true;
    for (const QString& name : names) a.attachmentPaths << kFiles + name;
    return a;
}

bool sameColour(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
}

}  // namespace

class TestAttachmentPictures : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    std::unique_ptr<QWidget> window;

    AttachmentServices& services() { return env->services().announcementAttachments(); }
    // Served by the stand-in under `name`; its address.
    QString serve(const QString& name, const QByteArray& bytes, const QByteArray& type) {
        env->server().seed().announcementAttachments.files.insert(name, {bytes, type});
        return *services().addressOf(kFiles + name);
    }
    AnnouncementCard* show(const TessuroAnnouncement& a) {
        auto* card = new AnnouncementCard(a, false, true, &services(), window.get());
        card->setGeometry(20, 20, 560, card->heightForWidth(560));
        card->show();
        return card;
    }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        QVERIFY(env->signIn());
        window = std::make_unique<QWidget>();
        window->resize(620, 520);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        window.reset();
        env.reset();
    }

    // Six GIFs of 48 bytes that each declare 3900×3900 (58 MiB decoded):
    // each thumbnail is decoded at its square, so the cache holds kilobytes;
    // one that declares 20000×20000 is refused unread and shows broken.
    void thumbnailsAreDecodedAtTheSizeTheyShow() {
        QStringList names;
        for (int i = 0; i < 6; ++i) {
            names << QStringLiteral("2%1__cartaz.gif").arg(i);
            serve(names.last(), picturebytes::tinyGif(3900, 3900 - i), "image/gif");
        }
        names << u"29__enorme.gif"_qs;
        serve(names.last(), picturebytes::tinyGif(20000, 20000), "image/gif");
        AnnouncementCard* card = show(withPictures(names));
        const QList<AnnouncementThumbnail*> thumbnails = card->anexos()->thumbnails();
        QCOMPARE(thumbnails.size(), 7);
        for (AnnouncementThumbnail* t : thumbnails) QTRY_VERIFY(!t->loading());
        for (int i = 0; i < 6; ++i) {
            QVERIFY(!thumbnails[i]->broken());
            QCOMPARE(services().thumbnail(*thumbnails[i]->url(), 72).size(), QSize(72, 72));
        }
        QVERIFY(thumbnails[6]->broken());
        QCOMPARE(services().cachedThumbnails(), 6);
        const qint64 sixThumbnails = 6 * 72 * 72 * 4;
        QVERIFY2(services().cachedPictureBytes() <= sixThumbnails + 7 * 48,
                 qPrintable(QString::number(services().cachedPictureBytes())));
        painttest::shoot(window.get(), u"announcement-thumbnails-declared-large"_qs);
    }

    // Past their bounds the caches let the oldest go; a thumbnail gone is
    // fetched and decoded again when it is shown.
    void cachesKeepToTheirBounds() {
        AttachmentServices::PictureLimits limits;
        limits.thumbnailBytes = 4 * 96 * 96 * 4;
        QStringList urls;
        QList<QColor> colours;
        qint64 smallest = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 8; ++i) {
            colours << QColor::fromHsv(i * 40, 200, 200);
            const QByteArray bytes = png(640, 480, colours.last());
            smallest = std::min<qint64>(smallest, bytes.size());
            urls << serve(QStringLiteral("3%1__foto.png").arg(i), bytes, "image/png");
        }
        limits.fetchedBytes = 3 * smallest;
        Services& s = env->services();
        AttachmentServices own(s.apiClient(), s.announcementRepository(), s.clock(), limits);
        for (const QString& url : urls) own.requestThumbnail(url, 96);
        for (const QString& url : urls) QTRY_COMPARE(own.imageStatus(url), AttachmentServices::Status::ready);
        QVERIFY(own.cachedThumbnails() <= 4);
        QVERIFY(own.cachedPictureBytes() <= limits.thumbnailBytes + limits.fetchedBytes);
        QVERIFY(own.thumbnail(urls.first(), 96).isNull());
        QTRY_VERIFY(!own.thumbnail(urls.first(), 96).isNull());
        const QImage again = own.thumbnail(urls.first(), 96);
        QCOMPARE(again.size(), QSize(96, 96));
        QVERIFY(sameColour(again.pixelColor(48, 48), colours.first()));
        QCOMPARE(env->server().requestsTo(kFiles + u"30__foto.png"_qs).size(), 2);
        QVERIFY(own.cachedThumbnails() <= 4);
    }

    // The zoom decodes the whole picture and holds it itself: it is drawn,
    // and the caches never hold its pixels.
    void theZoomHoldsTheWholePicture() {
        const QColor green(46, 125, 50);
        serve(u"40__planta.png"_qs, png(800, 600, green), "image/png");
        AnnouncementCard* card = show(withPictures({u"40__planta.png"_qs}));
        AnnouncementThumbnail* thumb = card->anexos()->thumbnails().at(0);
        QTRY_VERIFY(!thumb->loading());
        QVERIFY(sameColour(thumb->grab().toImage().pixelColor(36, 36), green));
        QTest::mouseClick(thumb, Qt::LeftButton, {}, thumb->rect().center());
        auto* zoom = window->findChild<AnnouncementImageZoom*>();
        QVERIFY(zoom && zoom->isVisible());
        QTRY_VERIFY(sameColour(zoom->card()->grab().toImage().pixelColor(zoom->card()->rect().center()), green));
        QVERIFY(services().cachedPictureBytes() < 800 * 600 * 4 / 10);
        painttest::shoot(window.get(), u"announcement-zoom-whole-picture"_qs);
        zoom->closeButton()->click();
        QVERIFY(zoom->isClosed());
    }

    // A sign-out empties the caches at once, and a picture still on its
    // way is dropped when it comes: the next person's session holds none of
    // the last one's pictures.
    void aChangeOfPersonForgetsThePictures() {
        const QString shown = serve(u"50__cartaz.png"_qs, png(300, 200, Qt::red), "image/png");
        const QString slow = serve(u"51__lento.png"_qs, png(300, 200, Qt::blue), "image/png");
        services().requestThumbnail(shown, 96);
        QTRY_COMPARE(services().imageStatus(shown), AttachmentServices::Status::ready);
        QVERIFY(services().cachedPictureBytes() > 0);

        DevScript held = DevScript::answer(200, png(300, 200, Qt::blue), "image/png");
        held.delay = 60s;
        held.times = 1;
        env->server().script("GET", kFiles + u"51__lento.png"_qs, held);
        services().requestThumbnail(slow, 96);
        QTRY_COMPARE(env->server().requestsTo(kFiles + u"51__lento.png"_qs).size(), 1);
        QSignalSpy finished(&services(), &AttachmentServices::imageFinished);
        runTask(env->auth().signOut());
        QCOMPARE(services().cachedPictureBytes(), 0);
        QCOMPARE(services().cachedThumbnails(), 0);
        QCOMPARE(services().imageStatus(shown), AttachmentServices::Status::unknown);

        QSignalSpy answered(&env->server(), &DevServer::requestAnswered);
        env->server().answerDelayedNow();
        QTRY_VERIFY(!answered.isEmpty());
        QTest::qWait(100);  // the answer reaches the client, which drops it
        QCOMPARE(finished.size(), 0);
        QCOMPARE(services().cachedPictureBytes(), 0);
        QCOMPARE(services().imageStatus(slow), AttachmentServices::Status::unknown);

        // The next person's thumbnails are fetched for them.
        QVERIFY(env->signIn(u"thiago.albuquerque@grupodornell.com.br"_qs));
        services().requestThumbnail(shown, 96);
        QTRY_COMPARE(services().imageStatus(shown), AttachmentServices::Status::ready);
        QCOMPARE(env->server().requestsTo(kFiles + u"50__cartaz.png"_qs).size(), 2);
    }
};

QTEST_MAIN(TestAttachmentPictures)
#include "tst_attachment_pictures.moc"
