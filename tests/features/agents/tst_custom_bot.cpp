/*
 * Checks the path from a bot's JSON, through CustomBot, to the DornellAgent entries shown to a
 * user. Most tests parse literal JSON, build a bot with a fixed current time, convert it against a
 * fixed server base and compare the fields. The rest cover the built-in table, look-up by id, the
 * photo path rule and who may see a restricted bot. Nothing is shared between tests except the two
 * constants, so they can run in any order. Where many inputs follow one rule, a data slot supplies
 * the rows and its partner makes the comparisons.
 */
#include "core/config/build_settings.h"
#include "features/agents/all_agents_provider.h"
#include "features/agents/custom_bot.h"
#include "features/agents/dornell_agent.h"
#include "features/agents/server_photo_path.h"
#include "platform/app_error.h"

#include <QtTest>

// Lets a data row carry an optional string, so a row can tell an absent photo or URL from one that
// is present but empty.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Has no trailing slash, so an expected photo URL is this base followed directly by a path that
// starts with a slash.
const QString kBase = u"https://api.grupodornell.com.br"_qs;
// Stands in for the current time. It differs from the dates written in the JSON below, so a
// creation time equal to it shows that the reader fell back.
const QDateTime kNow = QDateTime(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC);

// Aborts the whole run on malformed JSON, so that a typing error in a test is not mistaken for a
// reader result. QVERIFY would not do here: it leaves with a bare return, which a function
// returning a value cannot have.
Json parsed(const char* text) {
    const std::optional<Json> value = json::parse(QByteArray(text));
    if (!value) qFatal("bad test JSON: %s", text);
    return *value;
}

// Keeps the iteration order of the object, which is what lets the writer test compare member order
// and not just membership.
QStringList keysOf(const Json& object) {
    QStringList out;
    for (auto it = object.begin(); it != object.end(); ++it) out << json::toQString(it.key());
    return out;
}

// Reduces a list to its ids in order, so one comparison covers order, count and duplicates.
QStringList idsOf(const QList<DornellAgent>& list) {
    QStringList out;
    for (const DornellAgent& a : list) out << a.id;
    return out;
}

// Builds a bot without going through the reader. Fields not set here keep the defaults of
// CustomBot, and the name repeats the id.
CustomBot bot(const char* id, bool restricted) {
    CustomBot b;
    b.id = QString::fromUtf8(id);
    b.name = b.id;
    b.restricted = restricted;
    return b;
}
}  // namespace

class TestCustomBot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void builtInTableIsInCatalogueOrder() {
        const QList<DornellAgent>& table = agents::builtInAgents();
        // The checks below index the table by position, 0 for zarvo, 1 for tuli-v2 and 3 for
        // selka, so this order has to hold first.
        QCOMPARE(idsOf(table), (QStringList{u"zarvo"_qs, u"tuli-v2"_qs, u"quendra"_qs, u"selka"_qs}));
        const DornellAgent& tuli = table.at(1);
        // rgba() packs a colour as 0xAARRGGBB, so the leading FF means fully opaque.
        QCOMPARE(tuli.accent.rgba(), 0xFFD65C8Au);
        QCOMPARE(tuli.tintDark.rgba(), 0xFF3A1B2Au);
        QVERIFY(tuli.webhookBacked && tuli.restricted && !tuli.agentic);
        // The host comes from the build settings, so the expected address follows the
        // configuration and only the path is fixed here.
        QCOMPARE(tuli.webhookUrl, std::optional<QString>(u"https://"_qs + QString::fromUtf8(BuildSettings::automationHost) +
                                                         u"/webhook/tuli-v2-consulta"_qs));
        QVERIFY(table.at(0).agentic && !table.at(0).restricted && !table.at(0).webhookUrl);
        QCOMPARE(table.at(0).glyph, AgentGlyphKind::circuit);
        QCOMPARE(table.at(3).glyph, AgentGlyphKind::lattice);
        QCOMPARE(table.at(3).suggestions.size(), 4);
        for (const DornellAgent& a : table) QVERIFY(!a.localPhotoPath && !a.remotePhotoUrl);
    }

    void lookupFallsBackToZarvo() {
        QList<DornellAgent> list = agents::builtInAgents();
        // Appends one custom agent after the built-ins, so the look-up is tried on both kinds in
        // the same list.
        list.append(CustomBot::fromJson(parsed(R"({"id":"compras","name":"Compras"})"), kNow).toDornellAgent(kBase));
        QCOMPARE(agents::agentOrZarvo(list, u"compras"_qs).name, u"Compras"_qs);
        QCOMPARE(agents::agentOrZarvo(list, u"selka"_qs).id, u"selka"_qs);
        // An id that no entry has falls back to zarvo instead of failing.
        QCOMPARE(agents::agentOrZarvo(list, u"sumiu"_qs).id, u"zarvo"_qs);
        // Even an empty list yields zarvo, so the fallback cannot depend on the list containing
        // it.
        QCOMPARE(agents::agentOrZarvo({}, u"selka"_qs).id, u"zarvo"_qs);
    }

    void readerFillsEveryField() {
        // The members come in a different order from the one the writer uses, with escaped slashes
        // in one address and an unknown member, "extra". None of that may affect the fields read.
        const CustomBot b = CustomBot::fromJson(
            parsed(R"({"agentic": true, "restricted": true, "created_at": "2024-03-11T09:30:00.250Z",)"
                   R"("created_by": "carolina.menezes@grupodornell.com.br",)"
                   R"("webhook_url": "https:\/\/n8n.grupodornell.com.br/webhook/x",)"
                   R"("photo_path": "/static/x.png", "accent_color": 4281567578, "role": "Suprimentos",)"
                   R"("name": "Compras", "id": "compras", "extra": [1]})"),
                                                kNow);
        QCOMPARE(b.id, u"compras"_qs);
        QCOMPARE(b.name, u"Compras"_qs);
        QCOMPARE(b.role, u"Suprimentos"_qs);
        // 4281567578 in the JSON is 0xFF33895A: the colour travels as one unsigned number with
        // alpha in the top byte.
        QCOMPARE(b.accentColor, 0xFF33895Au);
        QCOMPARE(b.photoPath, std::optional<QString>(u"/static/x.png"_qs));
        QCOMPARE(b.webhookUrl, u"https://n8n.grupodornell.com.br/webhook/x"_qs);
        QCOMPARE(b.createdBy, u"carolina.menezes@grupodornell.com.br"_qs);
        // The fraction .250 must survive as 250 milliseconds, and the trailing Z makes the time
        // UTC.
        QCOMPARE(b.createdAt, QDateTime(QDate(2024, 3, 11), QTime(9, 30, 0, 250), Qt::UTC));
        QVERIFY(b.restricted);
        QVERIFY(b.agentic);
    }

    // Rows of incomplete or oddly typed input that the reader accepts. Each gives the expected id,
    // accent, photo and restricted flag, and whether the creation time falls back to the time
    // passed in.
    void readerFallbacks_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("id");
        QTest::addColumn<quint32>("accent");
        QTest::addColumn<std::optional<QString>>("photo");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<bool>("createdNow");

        const std::optional<QString> none;
        QTest::newRow("empty object") << QByteArray("{}") << QString() << 0xFF0EA5C7u << none << false << true;
        // An explicit null counts the same as a missing member for these four fields.
        QTest::newRow("nulls") << QByteArray(R"({"id":null,"accent_color":null,"photo_path":null,"created_at":null})")
                               << QString() << 0xFF0EA5C7u << none << false << true;
        // A number given as id becomes its text, "42", while a date that cannot be parsed is
        // replaced by the time passed in.
        QTest::newRow("text forms") << QByteArray(R"({"id":42,"created_at":"ontem"})") << u"42"_qs << 0xFF0EA5C7u << none
                                    << false << true;
        // Flags count only as real JSON booleans: the text "true" and the number 1 both read as
        // false.
        QTest::newRow("restricted as text") << QByteArray(R"({"restricted":"true","agentic":1})") << QString() << 0xFF0EA5C7u
                                            << none << false << true;
        // The fraction is cut off, not rounded: 4278190335.9 becomes 4278190335, which is
        // 0xFF0000FF. Rounding up would give 0xFF000100.
        QTest::newRow("accent integer part") << QByteArray(R"({"accent_color":4278190335.9})") << QString() << 0xFF0000FFu
                                             << none << false << true;
        // Negative numbers wrap to 32 bits, so -1 sets every bit and gives opaque white.
        QTest::newRow("accent negative") << QByteArray(R"({"accent_color":-1})") << QString() << 0xFFFFFFFFu << none << false
                                         << true;
        // Only the low 32 bits are kept: 8589934847 is 0x2000000FF, which leaves 0x000000FF, a
        // blue with zero alpha. The default accent is not used here.
        QTest::newRow("accent past 32 bits") << QByteArray(R"({"accent_color":8589934847})") << QString() << 0x000000FFu
                                             << none << false << true;
        // Unlike the id, a photo path that is not text is dropped rather than converted.
        QTest::newRow("photo not text") << QByteArray(R"({"photo_path":7})") << QString() << 0xFF0EA5C7u << none << false
                                        << true;
        // An empty text stays a present value, so it is distinct from a missing photo. The photo
        // path tests show that it still gives no URL.
        QTest::newRow("empty photo kept") << QByteArray(R"({"photo_path":""})") << QString() << 0xFF0EA5C7u
                                          << std::optional<QString>(QString()) << false << true;
    }
    void readerFallbacks() {
        QFETCH(QByteArray, body);
        QFETCH(QString, id);
        QFETCH(quint32, accent);
        QFETCH(std::optional<QString>, photo);
        QFETCH(bool, restricted);
        QFETCH(bool, createdNow);
        const CustomBot b = CustomBot::fromJson(parsed(body.constData()), kNow);
        QCOMPARE(b.id, id);
        QCOMPARE(b.accentColor, accent);
        QCOMPARE(b.photoPath, photo);
        QCOMPARE(b.restricted, restricted);
        QVERIFY(!b.agentic);
        // Compares against the exact instant passed to the reader, which works because the reader
        // takes the time as an argument and does not have to ask the clock.
        QCOMPARE(b.createdAt == kNow, createdNow);
        QCOMPARE(b.role, QString());
        QCOMPARE(b.webhookUrl, QString());
    }

    void writerKeepsOrderAndRoundTrips() {
        CustomBot b = CustomBot::fromJson(
            parsed(R"({"id":"juridico","name":"Jurídico","created_at":"2024-04-02T14:05:00Z","photo_path":"/p.png"})"),
            kNow);
        const Json written = b.toJson();
        // Order matters as well as content: this is the sequence in which the members are written
        // out.
        QCOMPARE(keysOf(written), (QStringList{u"id"_qs, u"name"_qs, u"role"_qs, u"accent_color"_qs, u"photo_path"_qs,
                                               u"webhook_url"_qs, u"created_by"_qs, u"created_at"_qs,
                                               u"restricted"_qs, u"agentic"_qs}));
        // Pins the exact bytes: non-ASCII letters stay unescaped, times carry milliseconds even
        // when zero, and empty texts are written rather than left out. The accent 4279150023 is
        // the default 0xFF0EA5C7.
        QCOMPARE(json::dump(written),
                 QByteArray(R"({"id":"juridico","name":"Jurídico","role":"","accent_color":4279150023,)"
                            R"("photo_path":"/p.png","webhook_url":"","created_by":"",)"
                            R"("created_at":"2024-04-02T14:05:00.000Z","restricted":false,"agentic":false})"));
        // Reading back uses a current time three days later, so equality shows that the creation
        // time came from the written text and not from the fallback.
        QCOMPARE(CustomBot::fromJson(written, kNow.addDays(3)), b);

        // An absent photo path is left out altogether, not written as null, which takes the ten
        // members down to nine.
        b.photoPath.reset();
        QVERIFY(!b.toJson().contains("photo_path"));
        QCOMPARE(keysOf(b.toJson()).size(), 9);
    }

    void listAnswer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");  // -1: refused
        // A missing or null "bots", or an answer that is not an object, means no bots. A "bots" of
        // the wrong type, or one bad element, refuses the whole answer, so a valid neighbour is
        // not returned on its own.
        QTest::newRow("two bots") << QByteArray(R"({"bots":[{"id":"a"},{"id":"b"}]})") << 2;
        QTest::newRow("no bots member") << QByteArray(R"({"outros":[]})") << 0;
        QTest::newRow("bots null") << QByteArray(R"({"bots":null})") << 0;
        QTest::newRow("answer is a list") << QByteArray("[]") << 0;
        QTest::newRow("bots not a list") << QByteArray(R"({"bots":{"id":"a"}})") << -1;
        QTest::newRow("element not an object") << QByteArray(R"({"bots":[{"id":"a"},"b"]})") << -1;
        // An accent of the wrong type is an error, while a null or missing one takes the default.
        QTest::newRow("accent as text") << QByteArray(R"({"bots":[{"id":"a","accent_color":"vermelho"}]})") << -1;
        QTest::newRow("accent as boolean") << QByteArray(R"({"bots":[{"id":"a","accent_color":true}]})") << -1;
    }
    void listAnswer() {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        const Json answer = parsed(body.constData());
        if (count < 0) {
            // A refusal has to be an AppError; any other exception type fails the row.
            QVERIFY_THROWS_EXCEPTION(AppError, custom_bots::fromListAnswer(answer, kNow));
            return;
        }
        QCOMPARE(custom_bots::fromListAnswer(answer, kNow).size(), count);
    }

    void coloursDeriveFromTheAccentInHsl() {
        const DornellAgent blue =
            CustomBot::fromJson(parsed(R"({"id":"b","accent_color":4278190335})"), kNow).toDornellAgent(kBase);
        QCOMPARE(blue.accent.rgba(), 0xFF0000FFu);
        // Pure blue has a lightness of 50%, and the deep accent lies 18 points lower, at 32%. With
        // hue 240 and full saturation the blue channel becomes 0.32 * 2 * 255, about 163, or 0xA3.
        QCOMPARE(qRound(blue.accentDeep.lightnessF() * 100), 32);
        QCOMPARE(blue.accentDeep.hslHue(), 240);
        QCOMPARE(blue.accentDeep.rgba(), 0xFF0000A3u);
        QCOMPARE(qRound(blue.bgLight.lightnessF() * 100), 97);
        QCOMPARE(blue.bgLight.hslHue(), 240);
        QCOMPARE(qRound(blue.tintLight.lightnessF() * 100), 94);
        QCOMPARE(blue.bgDark.rgba(), 0xFF12181Cu);
        QCOMPARE(blue.tintDark.rgba(), 0xFF1A2228u);

        // Without an accent: the default one. A dark accent clamps at black.
        const DornellAgent plain = CustomBot::fromJson(parsed(R"({"id":"p"})"), kNow).toDornellAgent(kBase);
        QCOMPARE(plain.accent.rgba(), 0xFF0EA5C7u);
        // 4279308561 is 0xFF111111, with a lightness near 7%. Taking off 18 points would go below
        // zero, so the result stops at black.
        const DornellAgent dark =
            CustomBot::fromJson(parsed(R"({"id":"d","accent_color":4279308561})"), kNow).toDornellAgent(kBase);
        QCOMPARE(dark.accentDeep.rgba(), 0xFF000000u);
        // Grey has no hue: lightness alone moves.
        const DornellAgent grey =
            CustomBot::fromJson(parsed(R"({"id":"g","accent_color":4286611584})"), kNow).toDornellAgent(kBase);
        QCOMPARE(grey.accentDeep.red(), grey.accentDeep.blue());
        QCOMPARE(grey.accentDeep.red(), 82);
    }

    void agentFieldsFromTheBot() {
        const CustomBot withRole = CustomBot::fromJson(
            parsed(R"({"id":"compras","name":"Compras","role":"Suprimentos","restricted":true,"agentic":true,)" R"("webhook_url":"https:\/\/n8n.grupodornell.com.br/w"})"),
            kNow);
        const DornellAgent a = withRole.toDornellAgent(kBase);
        QCOMPARE(a.id, u"compras"_qs);
        QCOMPARE(a.area, u"Suprimentos"_qs);
        // The role fills both the area and the description. The greeting is built from the name
        // instead.
        QCOMPARE(a.description, u"Suprimentos"_qs);
        QCOMPARE(a.greeting, u"Olá! Sou o Compras. Como posso ajudar?"_qs);
        QCOMPARE(a.category, u"Personalizados"_qs);
        QCOMPARE(a.glyph, AgentGlyphKind::bloom);
        QVERIFY(a.suggestions.isEmpty());
        QVERIFY(a.restricted && a.agentic && a.webhookBacked);
        QCOMPARE(a.webhookUrl, std::optional<QString>(u"https://n8n.grupodornell.com.br/w"_qs));
        // The permission key is the id with "bot:" in front, the form that the visibility rows
        // below depend on.
        QCOMPARE(withRole.permissionId(), u"bot:compras"_qs);

        // An empty role gets two different stock texts, a short one for the area and a sentence
        // for the description.
        const DornellAgent noRole = CustomBot::fromJson(parsed(R"({"id":"x","name":"X","role":""})"), kNow)
                                        .toDornellAgent(kBase);
        QCOMPARE(noRole.area, u"Assistente personalizado"_qs);
        QCOMPARE(noRole.description, u"Assistente personalizado da sua equipe."_qs);
        // A custom bot counts as webhook-backed even when its JSON gives no webhook address.
        QVERIFY(!noRole.restricted && !noRole.agentic && noRole.webhookBacked);
    }

    // What the back end names as a picture is only ever a path on the back
    // end itself: never a file here, a share, or another host.
    void photoPaths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("url");
        const std::optional<QString> none;
        // The query string is kept, so the result is simply base plus path.
        QTest::newRow("server path") << u"/static/agents/compras.png?v=2"_qs
                                     << std::optional<QString>(kBase + u"/static/agents/compras.png?v=2"_qs);
        // The encoded dots are passed on as they are, neither decoded nor resolved.
        QTest::newRow("encoded dots stay on the server")
            << u"/%2e%2e/x.png"_qs << std::optional<QString>(kBase + u"/%2e%2e/x.png"_qs);
        QTest::newRow("empty") << QString() << none;
        QTest::newRow("no leading slash") << u"static/x.png"_qs << none;
        QTest::newRow("parent") << u"../x"_qs << none;
        // Two leading slashes start a network-path reference, in which the next part is a host
        // name, so a check for one leading slash is not enough.
        QTest::newRow("two slashes") << u"//evil.example/x.png"_qs << none;
        QTest::newRow("windows drive") << u"C:\\x.png"_qs << none;
        QTest::newRow("windows drive, forward slash") << u"C:/x.png"_qs << none;
        QTest::newRow("unc share") << u"\\\\host\\share\\x.png"_qs << none;
        QTest::newRow("backslash inside") << u"/\\evil.example/x.png"_qs << none;
        QTest::newRow("file url") << u"file:///etc/passwd"_qs << none;
        QTest::newRow("https url") << u"https://evil/x.png"_qs << none;
        QTest::newRow("scheme without slashes") << u"javascript:alert(1)"_qs << none;
        // An at sign is refused even behind a proper leading slash.
        QTest::newRow("at sign") << u"/x@evil.example/y.png"_qs << none;
        QTest::newRow("control character") << u"/x\n.png"_qs << none;
        QTest::newRow("tab") << u"/\tx.png"_qs << none;
    }
    void photoPaths() {
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, url);
        QCOMPARE(server_photo::urlFor(kBase, path), url);
        // Plain joining would give two slashes in a row here, so the base's trailing slash has to
        // be absorbed.
        QCOMPARE(server_photo::urlFor(kBase + u"/"_qs, path), url);  // a trailing slash on the base changes nothing

        // A bot's photo path takes the same road, and never becomes a file path.
        CustomBot b = bot("b", false);
        // The "empty" row sets a present but empty path here, and it must still give no remote
        // URL.
        b.photoPath = path;
        const DornellAgent agent = b.toDornellAgent(kBase);
        QCOMPARE(agent.remotePhotoUrl, url);
        QVERIFY(!agent.localPhotoPath);
    }

    void visibility_data() {
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("visible");
        const QStringList none;
        // Open bots show for anyone, signed in or not. Restricted ones need an administrator or a
        // user who holds exactly "bot:" plus the id, compared with case.
        QTest::newRow("open, nobody") << false << false << false << none << true;
        QTest::newRow("open, plain user") << false << true << false << none << true;
        QTest::newRow("restricted, nobody") << true << false << false << none << false;
        QTest::newRow("restricted, plain user") << true << true << false << none << false;
        QTest::newRow("restricted, administrator") << true << true << true << none << true;
        QTest::newRow("restricted, holder of its key") << true << true << false << QStringList{u"bot:compras"_qs}
                                                       << true;
        QTest::newRow("restricted, bare id is not its key") << true << true << false << QStringList{u"compras"_qs}
                                                            << false;
        QTest::newRow("restricted, another bot's key") << true << true << false << QStringList{u"bot:juridico"_qs}
                                                       << false;
        QTest::newRow("restricted, key in other case") << true << true << false << QStringList{u"bot:Compras"_qs}
                                                       << false;
        QTest::newRow("restricted, key with prefix only") << true << true << false << QStringList{u"bot:"_qs}
                                                          << false;
    }
    void visibility() {
        QFETCH(bool, restricted);
        QFETCH(bool, signedIn);
        QFETCH(bool, isAdmin);
        QFETCH(QStringList, permissions);
        QFETCH(bool, visible);
        const CustomBot b = bot("compras", restricted);
        const DornellUser user{u"ana@grupodornell.com.br"_qs, u"Ana"_qs, QString(), permissions, isAdmin, false};
        // A null user pointer means nobody is signed in, so the user built above is ignored in
        // those rows.
        QCOMPARE(agents::botVisibleTo(b, signedIn ? &user : nullptr), visible);

        const QList<DornellAgent> list = agents::visibleAgents({b}, signedIn ? &user : nullptr, kBase);
        // The four built-ins are there in every row, even for nobody and although tuli-v2 is
        // itself restricted. Only the fifth entry depends on the rule.
        QCOMPARE(list.size(), visible ? 5 : 4);
    }

    void builtInsAlwaysLeadInListOrder() {
        const DornellUser admin{u"c@grupodornell.com.br"_qs, u"C"_qs, QString(), {}, true, false};
        // The ids are deliberately unsorted, one bot is restricted and one reuses a built-in id,
        // so sorting, filtering and duplicates show up in a single list.
        const QList<CustomBot> bots = {bot("zeta", false), bot("alfa", true), bot("zarvo", false)};
        QCOMPARE(idsOf(agents::visibleAgents(bots, &admin, kBase)),
                 (QStringList{u"zarvo"_qs, u"tuli-v2"_qs, u"quendra"_qs, u"selka"_qs, u"zeta"_qs, u"alfa"_qs,
                              u"zarvo"_qs}));
        // Without a user only the restricted "alfa" drops out. The others keep their order, and
        // the second "zarvo" is not merged with the first.
        QCOMPARE(idsOf(agents::visibleAgents(bots, nullptr, kBase)),
                 (QStringList{u"zarvo"_qs, u"tuli-v2"_qs, u"quendra"_qs, u"selka"_qs, u"zeta"_qs, u"zarvo"_qs}));
        // A bot named like a built-in does not replace it in a look-up.
        QCOMPARE(agents::agentOrZarvo(agents::visibleAgents(bots, nullptr, kBase), u"zarvo"_qs).category,
                 u"Operações"_qs);
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestCustomBot)
#include "tst_custom_bot.moc"
