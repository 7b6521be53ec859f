/*
 * Turns the back end's JSON into announcements, pending deliveries and acknowledgements, and an
 * announcement back into JSON. Missing or unreadable fields mostly fall back to a default, while a
 * few members of the wrong kind throw AnnouncementShapeError. AnnouncementPendencias::fromJson
 * reads its lists through readList, which hands each object to TessuroAnnouncement::fromJson with
 * the same `now`. The remaining methods work out titles, bodies, attachment groups and due or
 * expired states from the stored fields, and change nothing.
 */
#include "features/avisos/data/tessuro_announcement.h"

#include "features/avisos/data/iso_date_time.h"

#include <QSet>

#include <algorithm>

AnnouncementMode AnnouncementModeX::fromApi(const QString& text) {
    const QString mode = text.trimmed().toLower();
    if (mode == u"popup") return AnnouncementMode::popup;
    if (mode == u"popup_urgente") return AnnouncementMode::popupUrgente;
    return AnnouncementMode::mural;
}

QString AnnouncementModeX::label(AnnouncementMode mode) {
    switch (mode) {
    case AnnouncementMode::popup: return QStringLiteral("Pop-up");
    case AnnouncementMode::popupUrgente: return QStringLiteral("Pop-up urgente");
    // Mural leaves the switch and shares the final return, so a value outside the enum is labelled
    // too. With no default case, compilers can warn when a new mode is not handled.
    case AnnouncementMode::mural: break;
    }
    return QStringLiteral("Mural");
}

QString announcement_recurrence::wireText(AnnouncementRecurrence recurrence) {
    switch (recurrence) {
    case AnnouncementRecurrence::daily: return QStringLiteral("daily");
    case AnnouncementRecurrence::weekly: return QStringLiteral("weekly");
    case AnnouncementRecurrence::monthly: return QStringLiteral("monthly");
    case AnnouncementRecurrence::none: break;
    }
    return QStringLiteral("none");
}

AnnouncementRecurrence announcement_recurrence::fromWire(const QString& text) {
    // Compares against wireText itself, so each spelling is kept in one place. `none` is not tried
    // because it is the fallback anyway.
    for (AnnouncementRecurrence r : {AnnouncementRecurrence::daily, AnnouncementRecurrence::weekly,
                                     AnnouncementRecurrence::monthly})
        if (text == wireText(r)) return r;
    return AnnouncementRecurrence::none;
}

QString announcement_recurrence::label(AnnouncementRecurrence recurrence) {
    switch (recurrence) {
    case AnnouncementRecurrence::daily: return QStringLiteral("Diariamente");
    case AnnouncementRecurrence::weekly: return QStringLiteral("Semanalmente");
    case AnnouncementRecurrence::monthly: return QStringLiteral("Mensalmente");
    case AnnouncementRecurrence::none: break;
    }
    return QStringLiteral("Apenas uma vez");
}

AnnouncementShapeError::AnnouncementShapeError(const QString& what)
    : AppError(QStringLiteral("Resposta inválida do servidor nos avisos: ") + what) {}

// --- attachments -------------------------------------------------------------

QString AnnouncementAttachment::nome() const {
    // The query goes first, since a slash inside it would be taken for a folder separator.
    // "a/17__ata.pdf?k=x/y" becomes "17__ata.pdf" and finally "ata.pdf".
    const QString withoutQuery = path.section(u'?', 0, 0);
    // Either kind of slash may come last. With neither, both searches give -1 and mid(0) keeps the
    // whole text.
    const qsizetype cut = std::max(withoutQuery.lastIndexOf(u'/'), withoutQuery.lastIndexOf(u'\\'));
    const QString segment = withoutQuery.mid(cut + 1);
    if (segment.isEmpty()) return QStringLiteral("anexo");
    // Only the first "__" ends the prefix, so "17__a__b.png" gives "a__b.png". When nothing
    // follows it, as in "17__", the whole segment is kept so that the name is not empty.
    const qsizetype prefix = segment.indexOf(QStringLiteral("__"));
    if (prefix < 0) return segment;
    const QString after = segment.mid(prefix + 2);
    return after.isEmpty() ? segment : after;
}

QString AnnouncementAttachment::extensao() const {
    const QString name = nome();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Taken from the shown name, so dots in folders or in the query play no part: "ata.v2.PDF"
    // gives "pdf".
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool AnnouncementAttachment::ehImagem() const {
    static const QSet<QString> images{u"png"_qs, u"jpg"_qs, u"jpeg"_qs, u"webp"_qs, u"gif"_qs, u"bmp"_qs};
    return images.contains(extensao());
}

// --- the record ----------------------------------------------------------------

namespace {
// A blank text and an unreadable one both give none. For the record this means due at once for the
// schedule, and no end for the expiry.
std::optional<QDateTime> optionalDate(const Json& object, std::string_view key) {
    const QString text = lenient::textForm(object, key).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return iso_date_time::read(text);
}

// The current milliseconds, unless an earlier record of this run took them:
// two records read without an id in the same millisecond stay apart.
QString newLocalId(const QDateTime& now) {
    static qint64 lastIssued = 0;
    // Stays ahead of the last id even when the clock stands still or goes back. With `now` at 1000
    // for three records the ids are 1000, 1001 and 1002; a later call at 5000 gives 5000.
    lastIssued = std::max(now.toMSecsSinceEpoch(), lastIssued + 1);
    return QString::number(lastIssued);
}

// An absent date is sent as an explicit null. With `inUtc` the text ends in "Z"; without it a
// local value keeps its clock time and carries no zone.
Json nullable(const std::optional<QDateTime>& value, bool inUtc) {
    if (!value) return nullptr;
    return json::fromQString(iso_date_time::write(inUtc ? value->toUTC() : *value));
}
}  // namespace

TessuroAnnouncement TessuroAnnouncement::fromJson(const Json& object, const QDateTime& now) {
    TessuroAnnouncement a;
    if (lenient::has(object, "id")) {
        a.id = lenient::textForm(object, "id");
    } else {
        a.id = newLocalId(now);
        // Marks the id as made up here, so that it can be told from one the server knows.
        a.localId = true;
    }
    a.title = lenient::textForm(object, "title");
    a.message = lenient::textForm(object, "message");
    a.targetCompany = lenient::textForm(object, "target_company").trimmed();
    // A blank company means everyone, so the field is not left empty after reading.
    if (a.targetCompany.isEmpty()) a.targetCompany = avisos::kAllDepartments;
    a.timestamp = iso_date_time::read(lenient::textForm(object, "timestamp")).value_or(now);
    a.createdBy = lenient::textForm(object, "created_by");
    const Json& paths = lenient::member(object, "attachment_paths");
    if (paths.is_array()) {
        a.attachmentPaths.reserve(qsizetype(paths.size()));
        for (const Json& item : paths) a.attachmentPaths << lenient::textFormOf(item);
    } else if (!paths.is_null()) {
        // A null member leaves the list empty; any other kind that is not a list stops the reading
        // of the whole record.
        throw AnnouncementShapeError(QStringLiteral("\"attachment_paths\" não é uma lista."));
    }
    a.scheduledFor = optionalDate(object, "scheduled_for");
    a.recurrence = announcement_recurrence::fromWire(
        lenient::textForm(object, "recurrence", QStringLiteral("none")));
    a.expiresAt = optionalDate(object, "expires_at");
    a.deliveryMode = AnnouncementModeX::fromApi(lenient::textForm(object, "delivery_mode", QStringLiteral("mural")));
    a.visualizado = lenient::isTrue(object, "visualizado");
    a.ciente = lenient::isTrue(object, "ciente");
    a.novo = lenient::isTrue(object, "novo");
    return a;
}

// The publication time, the author and the three user flags are left out; they are only read.
Json TessuroAnnouncement::toJson() const {
    Json out = Json::object();
    out["id"] = json::fromQString(id);
    out["title"] = json::fromQString(title);
    out["message"] = json::fromQString(message);
    out["target_company"] = json::fromQString(targetCompany);
    // The schedule keeps the zone it is held in, while the expiry further down is converted to
    // UTC.
    out["scheduled_for"] = nullable(scheduledFor, false);
    out["recurrence"] = json::fromQString(announcement_recurrence::wireText(recurrence));
    Json paths = Json::array();
    for (const QString& p : attachmentPaths) paths.push_back(json::fromQString(p));
    out["attachment_paths"] = std::move(paths);
    out["expires_at"] = nullable(expiresAt, true);
    // Relies on the enum's order: mural is 0, popup 1 and popupUrgente 2. A mode inserted among
    // them would change what is sent. The three texts must stay ones that fromApi understands.
    const int position = int(deliveryMode);
    out["delivery_mode"] = position > 1 ? "popup_urgente" : position == 1 ? "popup" : "mural";
    return out;
}

// A field left unset in `changes` keeps its present value, so unset differs from false.
TessuroAnnouncement TessuroAnnouncement::copyWith(const Changes& changes) const {
    TessuroAnnouncement copy = *this;
    if (changes.visualizado) copy.visualizado = *changes.visualizado;
    return copy;
}

// QDateTime compares instants, so a UTC schedule and a local `now` can be compared directly. At
// exactly the scheduled moment the announcement is already due.
bool TessuroAnnouncement::elegivel(const QDateTime& now) const { return !scheduledFor || *scheduledFor <= now; }

// At the expiry instant itself the announcement is still valid; one millisecond later it is not.
// Without an expiry this is false.
bool TessuroAnnouncement::isExpired(const QDateTime& now) const { return expiresAt && now > *expiresAt; }

QString TessuroAnnouncement::tituloExibicao() const {
    const QString trimmedTitle = title.trimmed();
    if (!trimmedTitle.isEmpty()) return trimmedTitle;
    // Trimming the message first skips leading blank lines, so the first line is empty only when
    // the whole message is blank.
    const QString line = message.trimmed().section(u'\n', 0, 0).trimmed();
    if (line.isEmpty()) return QStringLiteral("Aviso");
    if (line.size() <= 80) return line;
    // A line of 81 code units comes out as 78, the ellipsis included; one of 80 is returned whole
    // above.
    return line.left(77) + QChar(0x2026);
}

// Counterpart of tituloExibicao(): without a title the first line already serves as the heading,
// so it is dropped here. A message of one line then has an empty body.
QString TessuroAnnouncement::corpoExibicao() const {
    const QString body = message.trimmed();
    if (!title.trimmed().isEmpty()) return body;
    const qsizetype firstBreak = body.indexOf(u'\n');
    if (firstBreak < 0) return QString();
    return body.mid(firstBreak + 1).trimmed();
}

QList<AnnouncementAttachment> TessuroAnnouncement::anexos() const {
    QList<AnnouncementAttachment> out;
    out.reserve(attachmentPaths.size());
    for (const QString& p : attachmentPaths) out << AnnouncementAttachment{p};
    return out;
}

// Together with arquivos() this splits anexos() by ehImagem(): each attachment lands in exactly
// one of the two lists, in its stored order.
QList<AnnouncementAttachment> TessuroAnnouncement::imagens() const {
    QList<AnnouncementAttachment> out;
    for (const AnnouncementAttachment& a : anexos())
        if (a.ehImagem()) out << a;
    return out;
}

QList<AnnouncementAttachment> TessuroAnnouncement::arquivos() const {
    QList<AnnouncementAttachment> out;
    for (const AnnouncementAttachment& a : anexos())
        if (!a.ehImagem()) out << a;
    return out;
}

// --- pending deliveries and acknowledgements ------------------------------------

namespace {
// A null member gives an empty list and any other kind throws, naming the key. Items that are not
// objects are skipped, so the result can be shorter than the list sent.
QList<TessuroAnnouncement> readList(const Json& object, std::string_view key, const QDateTime& now) {
    const Json& value = lenient::member(object, key);
    QList<TessuroAnnouncement> out;
    if (value.is_null()) return out;
    if (!value.is_array())
        throw AnnouncementShapeError(QStringLiteral("\"%1\" não é uma lista.").arg(QLatin1String(key)));
    out.reserve(qsizetype(value.size()));
    for (const Json& item : value)
        if (item.is_object()) out << TessuroAnnouncement::fromJson(item, now);
    return out;
}
}  // namespace

AnnouncementPendencias AnnouncementPendencias::fromJson(const Json& object, const QDateTime& now) {
    const Json& resumo = lenient::member(object, "resumo");
    // Null is let through, so an answer without a digest can still deliver its pop-ups and urgent
    // items.
    if (!resumo.is_null() && !resumo.is_object())
        throw AnnouncementShapeError(QStringLiteral("\"resumo\" não é um objeto."));
    AnnouncementPendencias p;
    p.deveExibir = lenient::isTrue(resumo, "deve_exibir");
    p.avisos = readList(resumo, "avisos", now);
    const Json& excedente = lenient::member(resumo, "excedente");
    // Null leaves the count at 0; a number sent as text is refused.
    if (excedente.is_number())
        p.excedente = int(lenient::integer(resumo, "excedente"));
    else if (!excedente.is_null())
        throw AnnouncementShapeError(QStringLiteral("\"excedente\" não é um número."));
    // These two lists sit beside "resumo" in the answer, not inside it.
    p.popups = readList(object, "popups", now);
    p.urgentes = readList(object, "urgentes", now);
    p.dia = lenient::textForm(object, "dia");
    return p;
}

AnnouncementCiencia AnnouncementCiencia::fromJson(const Json& object) {
    AnnouncementCiencia c;
    c.por = lenient::textForm(object, "por");
    c.texto = lenient::textForm(object, "texto");
    c.em = iso_date_time::read(lenient::textForm(object, "em"));
    return c;
}
