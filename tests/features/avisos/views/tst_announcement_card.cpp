// The announcement card and its attachments over the stand-in: signs,
// thumbnails, sizes, the download and its notices, and the late answers.
#include "../../../widgets/paint_test_helpers.h"
#include "app/services.h"
#include "core/auth/auth_controller.h"
#include "core/http/url_guard.h"
#include "design_system/atoms/elided_text.h"
#include "design_system/atoms/lazy_plain_text.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/molecules/snack_bar.h"
#include "features/avisos/views/announcement_attachments.h"
#include "features/avisos/views/announcement_card.h"
#include "features/avisos/views/announcement_icons.h"
#include "features/avisos/data/announcement_repository.h"
#include "features/avisos/state/announcement_list.h"
#include "features/avisos/views/announcement_popups.h"
#include "features/avisos/state/attachment_services.h"
#include "features/avisos/views/mural_overlay.h"
#include "support/async_test.h"
#include "support/signed_in_fixture.h"
#include "widgets/lazy_card_column.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Prefix of the paths the test server serves attachments under. Joined with a file name such as
// "13__Comunicado.pdf" it gives both the path stored in a record and the path used to script the
// server or count its requests, so the two sides can't drift apart.
const QString kFiles = DevAnnouncementAttachments::kPath;

// A file row's name as it is drawn (ElidedText has no meta-object of its own: found by name).
QString drawnName(QWidget* name) { return static_cast<ElidedText*>(name)->shownText(); }

// Makes a record without attachments. Id, texts and timestamp are fixed, so two calls with the
// same arguments give equal records; keptWhenNothingChanged depends on that to tell "same data"
// from "changed data". Tests that need files set attachmentPaths on the result before showing it.
TessuroAnnouncement base(AnnouncementMode mode, bool visualizado) {
    TessuroAnnouncement a;
    a.id = u"c1"_qs;
    a.title = u"Manutenção programada"_qs;
    a.message = u"A VPN ficará indisponível no sábado."_qs;
    a.targetCompany = u"Todas"_qs;
    a.timestamp = QDateTime(QDate(2026, 12, 15), QTime(8, 30));
    a.deliveryMode = mode;
    a.visualizado = visualizado;
    return a;
}

// Presses the centre of a widget the user could really reach: a null or hidden one fails here
// first. QVERIFY returns only from the function it stands in, so after such a failure the calling
// test is marked failed but still runs its next line.
void click(QWidget* w) {
    QVERIFY(w && w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

}  // namespace

// Each data row gets its own server, session, window and Downloads folder from init(), so a script
// or seed changed in one test doesn't reach the next. Cards, pop-ups and murals are created as
// children of the window and go with it; only a test about early removal, or one closing its
// pop-up, deletes them itself.
class TestAnnouncementCard : public QObject {
    Q_OBJECT

    std::unique_ptr<SignedInFixture> env;
    std::unique_ptr<QWidget> window;
    // Replaced by init() for each test. QTemporaryDir removes its folder when destroyed, so a
    // saved file must be checked within the test that downloaded it.
    std::unique_ptr<QTemporaryDir> downloads;
    // Paths handed to the opener that init() installs, in call order. Comparing the whole list
    // also proves the file was opened just once.
    QStringList opened;

    AttachmentServices& services() { return env->services().announcementAttachments(); }
    // The bar is looked up by name among the window's direct children, because it belongs to the
    // window and not to the card that caused it. The result is null as long as no such bar exists,
    // so tests that wait for a notice check the pointer first.
    SnackBar* notice() const {
        return window->findChild<SnackBar*>(QStringLiteral("attachmentNotice"), Qt::FindDirectChildrenOnly);
    }
    // Fetches the list from the server through the repository, blocking until it ends, and returns
    // its own copy of the seeded record with pictures and files. Callers can therefore change mode
    // or flags freely. If the id is absent an empty record comes back, and the attachment counts
    // in the tests fail.
    TessuroAnnouncement av101() {
        for (const TessuroAnnouncement& a : runTask(env->services().announcementRepository().list()))
            if (a.id == u"av-101") return a;
        return {};
    }
    // Places the card by hand: the height must be asked for the same width it is given, 560, which
    // leaves room on both sides in the 620 wide window. A second call puts its card at the same
    // spot over the first; that is harmless for checks that grab the card itself, and it makes x
    // positions of two cards directly comparable.
    AnnouncementCard* show(const TessuroAnnouncement& a, bool destacarNovo = false, bool compacto = false) {
        auto* card = new AnnouncementCard(a, destacarNovo, compacto, &services(), window.get());
        card->setGeometry(20, 20, 560, card->heightForWidth(560));
        card->show();
        return card;
    }
    AnnouncementFileRow* rowOf(AnnouncementCard* card, const QString& name) {
        for (AnnouncementFileRow* row : card->anexos()->fileRows())
            if (row->download() && row->findChild<QWidget*>(u"anexoNome"_qs)->toolTip().contains(name)) return row;
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        env = std::make_unique<SignedInFixture>();
        QVERIFY(env->ready());
        QVERIFY(env->signIn());
        // A Downloads folder of this test's own: saved names never clash with another run's.
        downloads = std::make_unique<QTemporaryDir>();
        env->fakes().knownFolders->downloadsDir = downloads->path();
        UrlGuard::setCorporateDomain(u"localhost"_qs);
        opened.clear();
        // Records the path and reports success without starting any program. It ignores the second
        // argument, the callback for a failure noticed later; openingFailsLate installs an opener
        // that uses it.
        services().setOpener([this](const QString& path, std::function<void()>) {
            opened << path;
            return true;
        });
        window = std::make_unique<QWidget>();
        window->resize(620, 720);
        window->show();
        // Visibility checks, mouse presses and keyboard focus in the tests need a window that is
        // really on screen, so nothing starts before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        // The window goes first: it owns the cards, and they hold a pointer to services that live
        // in env. Resetting env earlier would leave live widgets pointing at destroyed services.
        // The corporate domain is set through a static call and isn't part of env, so it has to be
        // put back separately.
        window.reset();
        env.reset();
        UrlGuard::setCorporateDomain(QString());
    }

    // The bar, the dot and the badges by mode, seen flag and "new".
    void looksByMode_data() {
        // The dot is expected when the record is unseen or is to be highlighted as new: seen and
        // not new gives none, while seen but new still gives one. The badges follow other inputs,
        // urgent from the mode and new from the highlight flag, and the last row fixes their order
        // with urgent first. The mode travels as an int and is cast back in the test.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("visualizado");
        QTest::addColumn<bool>("destacarNovo");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<QStringList>("badges");
        QTest::newRow("seen urgent in the mural") << int(AnnouncementMode::popupUrgente) << true << false << false
                                                  << QStringList{AnnouncementCard::kUrgent};
        QTest::newRow("unseen mural") << int(AnnouncementMode::mural) << false << false << true << QStringList{};
        QTest::newRow("new in the digest, seen") << int(AnnouncementMode::popup) << true << true << true
                                                 << QStringList{AnnouncementCard::kNew};
        QTest::newRow("urgent and new") << int(AnnouncementMode::popupUrgente) << false << true << true
                                        << QStringList{AnnouncementCard::kUrgent, AnnouncementCard::kNew};
    }
    void looksByMode() {
        QFETCH(int, mode);
        QFETCH(bool, visualizado);
        QFETCH(bool, destacarNovo);
        QFETCH(bool, dot);
        QFETCH(QStringList, badges);
        AnnouncementCard* card = show(base(AnnouncementMode(mode), visualizado), destacarNovo);
        const StatusPalette status = painttest::theme().status;
        const QColor bar = mode == int(AnnouncementMode::popupUrgente) ? status.danger.strong
                           : mode == int(AnnouncementMode::popup)    ? status.info.strong
                                                                     : painttest::theme().colors.outline;
        // The three modes map to three colours: danger for urgent, info for the ordinary pop-up
        // and the neutral outline for the mural. Being seen or new must not change the bar, which
        // is why the rows mix those flags with the modes.
        QCOMPARE(card->modeColor(), bar);
        QCOMPARE(card->hasDot(), dot);
        QCOMPARE(card->badges(), badges);
        // Highlighted, the lines under the title stand 14 past the title's edge.
        AnnouncementCard* plain = show(base(AnnouncementMode::mural, true));
        // The second card is seen and not new, so it has no dot and serves as the zero point. Both
        // cards stand at the same x with the same width, and each label is measured within its own
        // card, so the difference is the indent alone.
        const int indent = card->bodyLabel()->mapTo(card, QPoint()).x() - plain->bodyLabel()->mapTo(plain, QPoint()).x();
        QCOMPARE(indent, dot ? AnnouncementCard::kIndent : 0);
        // The bar is painted down the left edge.
        const QImage shot = card->grab().toImage();
        // Column 1 lies inside the bar and half the height keeps away from the corners. Both
        // coordinates come from the image and not from the widget, so the sample stays on the bar
        // when the screen scale enlarges the grab. Going through rgb() compares opaque values on
        // both sides.
        QCOMPARE(QColor(shot.pixel(1, shot.height() / 2)).rgb(), bar.rgb());
    }

    // The urgent badge's text is the danger ink, on the danger ground, in both themes.
    void urgentBadgeInk_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void urgentBadgeInk() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        AnnouncementCard* card = show(base(AnnouncementMode::popupUrgente, true));
        AnnouncementBadge* badge = card->findChild<AnnouncementBadge*>();
        QVERIFY(badge);
        QApplication::processEvents();
        const QImage shot = card->grab().toImage();
        // The badge's rectangle translated into the card's coordinates. Searching only there means
        // danger ink painted elsewhere on the card can't make the test pass.
        const QRect box(badge->mapTo(card, QPoint()), badge->size());
        QVERIFY(painttest::contains(shot, box, painttest::theme().status.danger.ink, 20));
    }

    // A card of each mode carrying pictures and files, unread, in both themes.
    void cardsOfEachMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("dark");
        // Two themes by three modes give six rows. addRow formats the row name printf-style, which
        // newRow doesn't, so the theme can be part of it.
        for (const bool dark : {false, true}) {
            const char* theme = dark ? "dark" : "light";
            QTest::addRow("mural, %s", theme) << int(AnnouncementMode::mural) << dark;
            QTest::addRow("popup, %s", theme) << int(AnnouncementMode::popup) << dark;
            QTest::addRow("urgent, %s", theme) << int(AnnouncementMode::popupUrgente) << dark;
        }
    }
    void cardsOfEachMode() {
        QFETCH(int, mode);
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        TessuroAnnouncement a = av101();
        a.deliveryMode = AnnouncementMode(mode);
        a.visualizado = false;
        AnnouncementCard* full = show(a, true, false);
        // Built here and not through show(), which has a fixed place and width. The full card
        // starts at y 20, so 40 plus its height puts the compact one 20 below its end, at 360
        // wide.
        AnnouncementCard* compact = new AnnouncementCard(a, false, true, &services(), window.get());
        compact->setGeometry(20, 40 + full->height(), 360, compact->heightForWidth(360));
        compact->show();
        for (AnnouncementCard* card : {full, compact}) {
            // Pictures and sizes arrive from the server after the card is shown. Waiting for both
            // keeps the saved image from catching a loading state, and it must be done for each
            // card since each has its own widgets.
            QTRY_VERIFY(!card->anexos()->thumbnails().at(0)->loading());
            QTRY_VERIFY(card->anexos()->fileRows().at(1)->sizeLabel()->isVisible());
            QCOMPARE(card->modeColor(), mode == int(AnnouncementMode::popupUrgente) ? painttest::theme().status.danger.strong
                                        : mode == int(AnnouncementMode::popup)      ? painttest::theme().status.info.strong
                                                                                    : painttest::theme().colors.outline);
        }
        // The compact card ends at 40 plus both heights, so 80 plus both heights leaves 40 free
        // beneath it and the shot holds the two cards whole.
        window->resize(620, 80 + full->height() + compact->height());
        // Indexed by the numeric value of the mode, so the order here has to match the
        // enumerators: mural 0, popup 1, urgent 2. A new or moved enumerator needs this list
        // changed with it.
        static const char* names[] = {"mural", "popup", "urgent"};
        painttest::shoot(window.get(), QStringLiteral("announcement-card-%1-%2").arg(QLatin1String(names[mode]),
                                                                                     dark ? u"dark"_qs : u"light"_qs));
        painttest::useTheme(Brightness::Light);
    }

    // The ordinary pop-up with attachments: Tab goes from the X through the
    // text, the thumbnails and the download buttons to "Entendido", each with
    // its ring.
    void popupAttachmentsByTab_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void popupAttachmentsByTab() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        window->resize(900, 720);
        auto* popup = new AnnouncementPopup(av101(), &services(), window.get());
        popup->open();
        AnnouncementAnexos* anexos = qobject_cast<AnnouncementAnexos*>(popup->body()->anexos());
        QVERIFY(anexos);
        QTRY_VERIFY(!anexos->thumbnails().at(0)->loading());
        // Opening the pop-up must already put the focus on the X. The expected list relies on this
        // start, since it begins with the stop that follows the X.
        QVERIFY(popup->header()->closeButton()->hasFocus());
        QList<QWidget*> expected;
        QVERIFY(popup->body()->bodyText());
        expected << popup->body()->bodyText();
        for (AnnouncementThumbnail* t : anexos->thumbnails()) expected << t;
        for (AnnouncementFileRow* row : anexos->fileRows()) expected << row->download()->button();
        // The X closes the list as well as being the start, so the last Tab proves that the focus
        // goes round inside the pop-up and doesn't leave for the window behind it.
        expected << static_cast<QWidget*>(popup->gotItButton()) << static_cast<QWidget*>(popup->header()->closeButton());
        for (QWidget* next : expected) {
            // The key goes to whatever holds the focus at that moment, so each step starts where
            // the previous one landed. One stop too many or too few shows at the first wrong
            // widget.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
            if (next == anexos->thumbnails().at(0))
                painttest::shoot(window.get(), dark ? u"announcement-popup-tab-thumbnail-dark"_qs
                                                    : u"announcement-popup-tab-thumbnail-light"_qs);
            if (next == anexos->fileRows().at(0)->download()->button())
                painttest::shoot(window.get(), dark ? u"announcement-popup-tab-download-dark"_qs
                                                    : u"announcement-popup-tab-download-light"_qs);
        }
        delete popup;
        painttest::useTheme(Brightness::Light);
    }

    // A reload with the same record builds nothing again.
    void keptWhenNothingChanged() {
        // builds() is 1 after construction. An equal record, though a different object, must leave
        // it at 1, so the comparison is by content; changing the seen flag alone is enough to
        // raise it to 2 and take the dot away.
        AnnouncementCard* card = show(base(AnnouncementMode::mural, false));
        QCOMPARE(card->builds(), 1);
        card->setAnnouncement(base(AnnouncementMode::mural, false));
        QCOMPARE(card->builds(), 1);
        card->setAnnouncement(base(AnnouncementMode::mural, true));
        QCOMPARE(card->builds(), 2);
        QVERIFY(!card->hasDot());
    }

    // Pictures fetched without the session, files with their signs and sizes,
    // the untrusted address shown broken and never asked for.
    void attachmentsOfTheSeed_data() {
        QTest::addColumn<bool>("compacto");
        QTest::newRow("full") << false;
        QTest::newRow("compact") << true;
    }
    void attachmentsOfTheSeed() {
        QFETCH(bool, compacto);
        const TessuroAnnouncement a = av101();
        // Six attachments split into three pictures and three files, checked separately below. The
        // indexes used in this test follow the order of the seeded record.
        QCOMPARE(a.anexos().size(), 6);
        AnnouncementCard* card = show(a, false, compacto);
        AnnouncementAnexos* anexos = card->anexos();
        QVERIFY(anexos);
        QCOMPARE(anexos->thumbnails().size(), 3);
        for (AnnouncementThumbnail* t : anexos->thumbnails()) QCOMPARE(t->width(), compacto ? 72 : 96);
        // The third picture's address isn't accepted, so it has no url and is broken at once. This
        // is checked without waiting, before the event loop runs again, because no request should
        // be needed to know it.
        AnnouncementThumbnail* outside = anexos->thumbnails().at(2);
        QVERIFY(!outside->url());
        QVERIFY(outside->broken());
        QTRY_VERIFY(!anexos->thumbnails().at(0)->loading());
        QVERIFY(!anexos->thumbnails().at(0)->broken());
        QTRY_VERIFY(!anexos->thumbnails().at(1)->loading());
        // Whether this picture can be decoded depends on the image plugins of the machine. The
        // expectation follows Qt's own format list: broken exactly when "webp" isn't in it, so the
        // test holds on both kinds of machine.
        QCOMPARE(anexos->thumbnails().at(1)->broken(), !QImageReader::supportedImageFormats().contains("webp"));
        for (const DevRequest& r : env->server().requestsTo(kFiles + u"11__cartaz-vpn.png"_qs))
            QVERIFY(r.header("Authorization").isEmpty());

        QCOMPARE(anexos->fileRows().size(), 3);
        QCOMPARE(anexos->fileRows().at(0)->signPath(), announcement_icons::kPdf);
        QCOMPARE(anexos->fileRows().at(1)->signPath(), announcement_icons::kTextDocument);
        QCOMPARE(anexos->fileRows().at(2)->signPath(), announcement_icons::kTable);
        QTRY_VERIFY(anexos->fileRows().at(1)->sizeLabel()->isVisible());
        QCOMPARE(anexos->fileRows().at(1)->sizeLabel()->text(), u"3 KB"_qs);
        // Sent without a length: no size, asked once for the whole process.
        const QString csv = *services().addressOf(kFiles + u"15__escala.csv"_qs);
        // sizeKnown means the question has been answered, even if the answer carried no length.
        // Waiting for the label would never end for this file, so the test waits for the answer
        // and then checks that the label stayed hidden.
        QTRY_VERIFY(services().sizeKnown(csv));
        QVERIFY(!anexos->fileRows().at(2)->sizeLabel()->isVisible());
        // The count is taken after the sizes have been answered. Showing the same record in the
        // other layout must then be served from what is already known, and the 50 ms give an
        // unwanted request time to go out. The server's own count of one confirms it from the
        // other side.
        const int lookups = services().sizeLookups();
        show(a, false, !compacto);
        QTest::qWait(50);
        QCOMPARE(services().sizeLookups(), lookups);
        QCOMPARE(env->server().requestsTo(kFiles + u"15__escala.csv"_qs).size(), 1);
        painttest::shoot(window.get(), compacto ? u"announcement-card-compact"_qs : u"announcement-card-full"_qs);
    }

    // Saved in Downloads: "Salvo em " and the folder on green, "Abrir" for
    // a kind a program takes, and the folder alone for any other kind.
    // The file name is cut again whenever its room changes: when the size
    // arrives beside it, it ends in an ellipsis within its room rather than
    // mid-letter; both themes.
    void aFileNameFitsWhenItsSizeArrives_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void aFileNameFitsWhenItsSizeArrives() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        const QString file = u"21__Cronograma da manutenção.pdf"_qs;
        // Added before the row exists, because the row asks for the size by itself. The 2000 bytes
        // are what later reads "2 KB", and the number and double underscore in front are the part
        // nome() drops from the displayed name.
        env->server().seed().announcementAttachments.files.insert(file, {QByteArray(2000, 'p'), "application/pdf"});
        const AnnouncementAttachment anexo{kFiles + file};
        const QString nome = anexo.nome();
        QCOMPARE(nome, u"Cronograma da manutenção.pdf"_qs);
        auto* row = new AnnouncementFileRow(anexo, services().addressOf(anexo.path), &services(), window.get());
        QWidget* name = row->findChild<QWidget*>(u"anexoNome"_qs);
        QVERIFY(name);
        QVERIFY(!row->sizeLabel()->isVisible());
        row->setGeometry(20, 20, 900, row->height());
        row->show();
        QCoreApplication::processEvents();
        // Room for the name alone, a little more.
        const int advance = name->fontMetrics().horizontalAdvance(nome);
        // Cuts from the row just the room the name doesn't need. For example, a name widget 800
        // wide with text of 200 gives 800 - 200 - 4 = 596, so the row shrinks from 900 to 304 and
        // the name to 204, its text plus 4. Any width the size label then takes forces the name to
        // be cut.
        row->setGeometry(20, 20, 900 - (name->width() - advance - 4), row->height());
        QCoreApplication::processEvents();
        QCOMPARE(drawnName(name), nome);
        QTRY_VERIFY(row->sizeLabel()->isVisible());
        QCOMPARE(row->sizeLabel()->text(), u"2 KB"_qs);
        QCoreApplication::processEvents();
        // The arriving size has taken width from the name, so the full text no longer fits.
        // Without this check the ellipsis checks below could pass or fail for an unrelated reason.
        QVERIFY(name->width() < advance);
        const QString drawn = drawnName(name);
        // With its last character, the ellipsis, taken off, the drawn text must be a true
        // beginning of the name, so the cut is at the end and not in the middle. The next check
        // measures that shortened text against the room, and the tooltip must still carry the
        // whole name.
        QVERIFY2(drawn.endsWith(u'…') && nome.startsWith(drawn.chopped(1)), qPrintable(drawn));
        QVERIFY2(name->fontMetrics().horizontalAdvance(drawn) <= name->width(), qPrintable(drawn));
        QCOMPARE(name->toolTip(), nome);
        window->resize(row->width() + 40, row->height() + 40);
        painttest::shoot(window.get(), dark ? u"announcement-file-row-dark"_qs : u"announcement-file-row-light"_qs);
        painttest::useTheme(Brightness::Light);
    }

    // Both rows save successfully; they differ only in whether the notice offers to open the file.
    // The program must be saved like any other file yet get no button to run it.
    void downloadSavesAndOffersToOpen_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("offersOpen");
        QTest::newRow("a PDF") << u"13__Comunicado.pdf"_qs << true;
        QTest::newRow("a program") << u"16__instalador.exe"_qs << false;
    }
    void downloadSavesAndOffersToOpen() {
        QFETCH(QString, name);
        QFETCH(bool, offersOpen);
        env->server().seed().announcementAttachments.files.insert(u"16__instalador.exe"_qs,
                                                                   {QByteArray("MZ..."), "application/octet-stream"});
        TessuroAnnouncement a = base(AnnouncementMode::mural, true);
        a.attachmentPaths = {kFiles + name};
        AnnouncementCard* card = show(a);
        AnnouncementDownloadButton* download = card->anexos()->fileRows().at(0)->download();
        QVERIFY(download);
        QCOMPARE(download->button()->tip(), AnnouncementDownloadButton::kTip);
        click(download->button());
        // Checked straight after the press, with no waiting: the button has to give way at once,
        // so a second press can't start the same download again while the first runs.
        QVERIFY(download->busy());
        QVERIFY(!download->button()->isVisible());
        QTRY_VERIFY(!download->busy());
        // No waiting here, on purpose: the notice must already exist when the button stops being
        // busy, as both belong to the same end of the download.
        QVERIFY(notice());
        const QString downloads = env->fakes().knownFolders->downloadsDir;
        QCOMPARE(notice()->text(), AnnouncementDownloadButton::kSavedIn + QDir::toNativeSeparators(downloads));
        QCOMPARE(notice()->look(), SnackLook::Success);
        // The saved name is the displayed one, not the one on the server: "13__Comunicado.pdf"
        // lands in Downloads as "Comunicado.pdf".
        const QString saved = downloads + u'/' + AnnouncementAttachment{kFiles + name}.nome();
        QVERIFY(QFile::exists(saved));
        // isVisibleTo asks whether the button would show whenever its bar does, so the answer
        // doesn't depend on the bar's own visibility at this moment.
        QCOMPARE(notice()->actionButton()->isVisibleTo(notice()), offersOpen);
        if (offersOpen) {
            painttest::shoot(window.get(), u"announcement-download-saved"_qs);
            click(notice()->actionButton());
            QCOMPARE(opened, QStringList{saved});
        }
    }

    // A failure says only that it failed, on the bright red, for 4 s.
    void downloadFailure() {
        // Only GET is scripted to fail, so the size question, which uses HEAD, is not affected.
        // The server's detail text is set in order to prove it stays out of the notice, whose text
        // must equal kFailed exactly.
        env->server().script("GET", kFiles + u"13__Comunicado.pdf"_qs, DevScript{.status = 500, .detail = u"falhou"_qs});
        TessuroAnnouncement a = base(AnnouncementMode::mural, true);
        a.attachmentPaths = {kFiles + u"13__Comunicado.pdf"_qs};
        AnnouncementCard* card = show(a);
        click(card->anexos()->fileRows().at(0)->download()->button());
        QTRY_VERIFY(notice() && notice()->isVisible());
        QCOMPARE(notice()->text(), AnnouncementDownloadButton::kFailed);
        QCOMPARE(notice()->look(), SnackLook::ErrorAccent);
    }

    // The opener starts but no program takes the file: that is shown.
    void openingFailsLate() {
        // Replaces the opener from init(). Returning true says the start went well; the callback
        // 10 ms later says it didn't after all. The notice must therefore change from success to
        // error after the press has been handled, which is why the text is waited for below.
        services().setOpener([](const QString&, std::function<void()> lateFailure) {
            QTimer::singleShot(10, lateFailure);
            return true;
        });
        TessuroAnnouncement a = base(AnnouncementMode::mural, true);
        a.attachmentPaths = {kFiles + u"13__Comunicado.pdf"_qs};
        AnnouncementCard* card = show(a);
        click(card->anexos()->fileRows().at(0)->download()->button());
        QTRY_VERIFY(notice() && notice()->look() == SnackLook::Success);
        click(notice()->actionButton());
        QTRY_COMPARE(notice()->text(), AnnouncementDownloadButton::kOpenFailed);
        QCOMPARE(notice()->look(), SnackLook::ErrorAccent);
    }

    // A download that ends after its card went shows nothing; the file is saved.
    // A size answered after its card went changes nothing on screen.
    void lateAnswersAfterTheCardWent() {
        // The 300 ms delays keep both the download and the size question unanswered while the card
        // is deleted. Without them an answer could come first and the late path would not be
        // tested.
        env->server().script("GET", kFiles + u"13__Comunicado.pdf"_qs, DevScript{.delay = std::chrono::milliseconds(300)});
        env->server().script("HEAD", kFiles + u"14__politica__de__acesso.docx"_qs,
                             DevScript{.delay = std::chrono::milliseconds(300)});
        TessuroAnnouncement a = base(AnnouncementMode::mural, true);
        a.attachmentPaths = {kFiles + u"13__Comunicado.pdf"_qs, kFiles + u"14__politica__de__acesso.docx"_qs};
        AnnouncementCard* card = show(a);
        click(card->anexos()->fileRows().at(0)->download()->button());
        // Both answers are still on their way here. They must be finished by the services, not by
        // the card's widgets, so the size still becomes known and the file still reaches the
        // folder.
        delete card;
        const QString docx = *services().addressOf(kFiles + u"14__politica__de__acesso.docx"_qs);
        QTRY_VERIFY(services().sizeKnown(docx));
        const QString saved = env->fakes().knownFolders->downloadsDir + u"/Comunicado.pdf"_qs;
        QTRY_VERIFY(QFile::exists(saved));
        // The file can be seen on disk before the code that runs at the end of the download has
        // had its turn. The short wait lets a wrongly shown notice appear before its absence is
        // checked.
        QTest::qWait(50);
        QVERIFY(!notice());
    }

    // A download that ends while its card is hidden (out of the mural's view,
    // the window in the tray) frees the button at once; the notice waits
    // until the card shows again.
    void aDownloadEndingWhileHidden_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void aDownloadEndingWhileHidden() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        env->server().script("GET", kFiles + u"13__Comunicado.pdf"_qs, DevScript{.delay = std::chrono::milliseconds(300)});
        TessuroAnnouncement a = base(AnnouncementMode::mural, true);
        a.attachmentPaths = {kFiles + u"13__Comunicado.pdf"_qs};
        AnnouncementCard* card = show(a);
        AnnouncementDownloadButton* download = card->anexos()->fileRows().at(0)->download();
        click(download->button());
        QVERIFY(download->busy());
        // Hidden but still alive, unlike the deleted card in the test above: the result has to be
        // kept and told later, not dropped.
        card->hide();
        QTRY_VERIFY(!download->busy());
        QVERIFY(QFile::exists(env->fakes().knownFolders->downloadsDir + u"/Comunicado.pdf"_qs));
        // Either state is accepted: the bar may not exist yet, or it may exist without showing.
        // What counts is that nothing appears before the card does.
        QVERIFY(!notice() || !notice()->isVisible());
        card->show();
        QTRY_VERIFY(notice() && notice()->isVisible());
        QCOMPARE(notice()->text(), AnnouncementDownloadButton::kSavedIn +
                                       QDir::toNativeSeparators(env->fakes().knownFolders->downloadsDir));
        QVERIFY(download->button()->isVisible());
        painttest::shoot(window.get(), dark ? u"announcement-download-after-hidden-dark"_qs
                                            : u"announcement-download-after-hidden-light"_qs);
        // The button takes a new press.
        click(download->button());
        QVERIFY(download->busy());
        QTRY_VERIFY(!download->busy());
        painttest::useTheme(Brightness::Light);
    }

    // To another trusted host: no session header, and its 401 ends no session.
    void anotherHostGetsNoSession() {
        const QString path = u"/api/announcements/anexos/99__fora.pdf"_qs;
        // The script covers every method, so the size question and the download both get 401. The
        // address uses the test server's TLS base, which differs from the origin the session
        // belongs to while the requests are still recorded and can be inspected.
        env->server().script("*", path, DevScript{.status = 401, .detail = u"nao"_qs});
        const QString url = env->server().tlsBaseUrl().toString() + path;
        // A precondition: the address must be accepted. If it were refused no request would leave,
        // and the checks on headers would say nothing about a trusted host.
        QVERIFY(services().addressOf(url));
        TessuroAnnouncement a = base(AnnouncementMode::mural, true);
        a.attachmentPaths = {url};
        AnnouncementCard* card = show(a);
        click(card->anexos()->fileRows().at(0)->download()->button());
        QTRY_VERIFY(notice() && notice()->text() == AnnouncementDownloadButton::kFailed);
        // A refused size question still counts as answered: sizeKnown turns true while size()
        // holds no value. That separates "asked without result" from "not asked yet".
        QTRY_VERIFY(services().sizeKnown(url));
        QVERIFY(!services().size(url));
        const QList<DevRequest> sent = env->server().requestsTo(path);
        QVERIFY(sent.size() >= 2);  // the size and the download
        for (const DevRequest& r : sent) {
            QVERIFY(r.tls);
            QVERIFY(r.header("Authorization").isEmpty());
        }
        QVERIFY(env->auth().state().user);
    }

    // The mural keeps its cards by id: a reload that changes nothing builds
    // none, a changed record is updated in place, a new one is built.
    void muralKeepsItsCards() {
        AnnouncementList& list = env->services().announcements();
        auto* mural = new MuralOverlay(u"Tecnologia da Informação"_qs, [] {}, list, window.get(), &services());
        mural->setGeometry(0, 0, 400, 700);
        mural->show();
        QTRY_VERIFY(!mural->shownIds().isEmpty());
        const QStringList ids = mural->shownIds();
        // Baselines taken once the first list is on screen. The pointer kept in first is compared
        // later to prove that the very same widget survives; an equal-looking replacement would
        // not pass.
        const int built = mural->cardsBuilt();
        AnnouncementCard* first = mural->card(ids.first());
        runTask(static_cast<AdvancedAnnouncementsNotifier&>(list).load());
        QCOMPARE(mural->shownIds(), ids);
        QCOMPARE(mural->cardsBuilt(), built);
        QCOMPARE(mural->card(ids.first()), first);
        QCOMPARE(first->builds(), 1);
        // Two changes before the second reload. Marking the first record seen, under the
        // lower-case user name the seed uses as key, alters an existing card; the added record
        // dated 2099 sorts ahead of the rest. So exactly one card is built, while the old first
        // card keeps its widget and rebuilds its content once.
        env->server().seed().announcements.seen[SignedInFixture::kAdmin.toLower()].insert(ids.first());
        env->server().seed().announcements.announcements
            << DevAnnouncementsSeed::make("av-700", "Novo", "Texto.", "Todas", "2099-01-01T10:00:00Z");
        runTask(static_cast<AdvancedAnnouncementsNotifier&>(list).load());
        QCOMPARE(mural->shownIds().first(), u"av-700"_qs);
        QCOMPARE(mural->cardsBuilt(), built + 1);
        QCOMPARE(mural->card(ids.first()), first);
        QCOMPARE(first->builds(), 2);
        QVERIFY(!first->hasDot());
        painttest::shoot(mural, u"announcement-mural"_qs);
    }

    // Tab runs from the mural's close button into the cards' controls, in
    // the order the cards stand, whatever order they were made in.
    void muralByTab() {
        // The new record stands at the top because of its date, yet it joins cards that may be
        // made in another order. Its attachment gives it a control to stop at. Seed and reload
        // come before the mural is created, so it opens with this list.
        env->server().seed().announcements.announcements
            << DevAnnouncementsSeed::make("av-700", "Com anexo", "Texto.", "Todas", "2099-01-01T10:00:00Z");
        env->server().seed().announcements.announcements.back()["attachment_paths"] =
            Json::array({json::fromQString(kFiles + u"13__Comunicado.pdf"_qs)});
        AnnouncementList& list = env->services().announcements();
        runTask(static_cast<AdvancedAnnouncementsNotifier&>(list).load());
        auto* mural = new MuralOverlay(u"Tecnologia da Informação"_qs, [] {}, list, window.get(), &services());
        mural->setGeometry(0, 0, 400, 700);
        mural->show();
        QTRY_VERIFY(!mural->shownIds().isEmpty());
        QTRY_VERIFY(mural->card(mural->shownIds().first()));
        mural->closeButton()->setFocus(Qt::TabFocusReason);
        QList<QWidget*> expected;
        // card() can give null for an id whose card hasn't been built, and cards without
        // attachments or out of view offer no stop here, so those are passed over. The rest are
        // collected in the order shown, and at least two stops are required below, since a single
        // one would prove nothing about order.
        for (const QString& id : mural->shownIds())
            if (AnnouncementCard* card = mural->card(id); card && card->anexos() && card->isVisible())
                expected << card->anexos()->focusStops();
        QVERIFY(expected.size() >= 2);
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        painttest::shoot(mural, u"announcement-mural-tab"_qs);
        // Then the list itself, whose keys scroll it, with its ring.
        auto* column = mural->findChild<LazyCardColumn*>();
        QVERIFY(column);
        // The number of stops left before the list isn't fixed, so Tab is pressed until the list
        // has the focus. The limit of 10 turns a list that can't be reached into a failed check
        // and not an endless loop.
        for (int i = 0; i < 10 && QApplication::focusWidget() != column; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(column));
        QVERIFY(painttest::visibleRingFrame(window.get()));
        painttest::shoot(window.get(), u"announcement-mural-list-focused"_qs);
    }

    // The picture enlarged: over black, 28 from the edges, the wheel zooms,
    // a drag pans, a press on the barrier closes.
    void zoomDialog_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void zoomDialog() {
        QFETCH(bool, dark);
        painttest::useTheme(dark ? Brightness::Dark : Brightness::Light);
        TessuroAnnouncement a = base(AnnouncementMode::mural, true);
        a.attachmentPaths = {kFiles + u"11__cartaz-vpn.png"_qs};
        AnnouncementCard* card = show(a);
        AnnouncementThumbnail* thumb = card->anexos()->thumbnails().at(0);
        QCOMPARE(thumb->toolTip(), AnnouncementThumbnail::kTip);
        // The picture has to be loaded before the press, since the enlarged view is checked
        // immediately after it, with no further waiting.
        QTRY_VERIFY(!thumb->loading());
        click(thumb);
        auto* zoom = window->findChild<AnnouncementImageZoom*>();
        QVERIFY(zoom && zoom->isVisible());
        QCOMPARE(zoom->card()->geometry(), window->rect().adjusted(28, 28, -28, -28));
        QCOMPARE(zoom->closeButton()->tip(), AnnouncementImageZoom::kCloseTip);
        // The picture area is found by position, as the widget under the middle of the card, and
        // the wheel and drag events are sent to it directly.
        QWidget* view = zoom->card()->childAt(zoom->card()->rect().center());
        QVERIFY(view);
        // Qt counts 120 per wheel notch, so 240 is two notches forward. The event is aimed at the
        // middle of the view.
        QWheelEvent wheel(QPointF(view->rect().center()), view->mapToGlobal(QPointF(view->rect().center())), {},
                          QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QVERIFY(zoom->zoom() > 1);
        // Read after zooming, because the wheel may itself have moved the picture. Only the
        // difference is compared: from (100, 100) to (140, 120) is (40, 20), so the picture
        // follows the pointer one to one whatever the zoom.
        const QPointF panBefore = zoom->pan();
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
        // Built by hand so that the move carries the left button as held down, which is what makes
        // it a drag. The button that caused the event is NoButton, as for any mouse move in Qt.
        QMouseEvent move(QEvent::MouseMove, QPointF(140, 120), view->mapToGlobal(QPointF(140, 120)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(140, 120));
        QCOMPARE(zoom->pan() - panBefore, QPointF(40, 20));
        painttest::shoot(window.get(), dark ? u"announcement-zoom-dark"_qs : u"announcement-zoom-light"_qs);
        // Its one stop, the X, by Tab with its ring.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(zoom->closeButton()->hasFocus());
        painttest::shoot(window.get(), dark ? u"announcement-zoom-tab-dark"_qs : u"announcement-zoom-tab-light"_qs);
        // The point (5, 5) is inside the 28 wide margin around the card, so the press lands on the
        // barrier and not on the picture.
        QTest::mouseClick(zoom, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(zoom->isClosed());
        painttest::useTheme(Brightness::Light);
    }
};

// Supplies main() with the application object the widgets need, and runs the private slots,
// pairing each test with its _data function by name. The class is declared in this .cpp, so the
// generated .moc has to be included after it.
QTEST_MAIN(TestAnnouncementCard)
#include "tst_announcement_card.moc"
