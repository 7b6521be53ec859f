/*
 * Shows one chat message as a row: an avatar, then a bubble with the text, an optional picture and
 * an optional footer of actions. The constructor and present() both pass through applyValues,
 * which compares the new values with the held ones and touches the costly parts only where they
 * differ; applyColours then tints what exists. Thumbnail, footer, error and saved-file chip are
 * built on first need and afterwards only hidden or shown. The row paints the shadow and the frame
 * inside it paints the body, both from small cached pictures stretched to size.
 */
#include "features/quendra/views/bubble.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/stretched_picture.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/agent_art/agent_avatar.h"
#include "features/quendra/views/markdown_text.h"
#include "features/quendra/views/saved_file_chip.h"
#include "features/quendra/views/view_parts.h"
#include "widgets/focus_hold.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QVBoxLayout>

namespace {

QColor red() { return DornellDesignSystemX::of(nullptr).status().danger.strong; }
constexpr int kAvatar = 32;
constexpr int kAvatarGap = 12;
constexpr double kMaxWidthShare = 0.62;

// A rounded rectangle whose top corner on the speaker's side is tighter.
QPainterPath bubbleShape(const QRectF& r, bool ehUsuario) {
    const qreal big = 20;
    const qreal tl = ehUsuario ? big : 6;
    const qreal tr = ehUsuario ? 6 : big;
    QPainterPath path;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    // Each arc takes a square of twice the radius and starts where the line before it ended. The
    // path runs clockwise, hence the sweeps of -90; a start angle that did not match would make
    // arcTo add a stray connecting line.
    path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - big);
    path.arcTo(QRectF(r.right() - 2 * big, r.bottom() - 2 * big, 2 * big, 2 * big), 0, -90);
    path.lineTo(r.left() + big, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * big, 2 * big, 2 * big), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QPixmap roundedThumbnail(const QImage& image) {
    // Height follows the width: 440 x 300 becomes 220 x 150, and a picture narrower than 220 is
    // enlarged. The image must not be null, which applyValues checks before calling.
    const QImage scaled = image.scaledToWidth(220, Qt::SmoothTransformation);
    QPixmap out(scaled.size());
    // A new pixmap holds undefined pixels, and the clip leaves the corners unpainted, so they have
    // to be cleared first.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(out.rect()), 10, 10);
    p.setClipPath(clip);
    p.drawImage(0, 0, scaled);
    return out;
}

// Decides only whether the text is set again. Picture and speaker have comparisons of their own in
// applyValues, and an existing footer is refreshed on each call whatever the result.
bool sameMessage(const MensagemQuendra& a, const MensagemQuendra& b) {
    return a.id == b.id && a.ehUsuario == b.ehUsuario && a.texto == b.texto && a.imagemBase64 == b.imagemBase64 &&
           a.fontes == b.fontes && a.ragEncontrado == b.ragEncontrado && a.exportavel == b.exportavel &&
           a.pergunta == b.pergunta && a.decorrido == b.decorrido;
}

// The corners of the body and of its shadow reach this far into the box; past
// them every line across a side is the same.
constexpr int kBodyCorner = 22;
constexpr int kShadowSpread = 4;
// Must hold the corner of each shadow layer: the innermost starts 4 pixels below the top of the
// area and its radius is 20, so its curve ends at 24.
constexpr int kShadowCorner = 26;
// Past this far from its edge a side of the body is its plain fill; an opaque
// body covers its shadow from this far in (the shadow reaches 2 + spread below
// it, and its edge pixels are half covered).
constexpr int kBodyEdge = 3;
constexpr int kShadowDepth = 2 + kShadowSpread + 2;

void drawBody(QPainter& p, const QRectF& box, const QColor& fill, const QColor& border, bool ehUsuario) {
    // A fully transparent border means no pen at all, as for the user's bubble.
    p.setPen(border.alpha() > 0 ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill);
    // The half-pixel inset puts the middle of the 1-pixel pen on pixel centres, so the border
    // fills one row of pixels instead of blurring over two, and stays inside the box.
    p.drawPath(bubbleShape(box.adjusted(0.5, 0.5, -0.5, -0.5), ehUsuario));
}

// The shadow of a body at (spread, spread) in `area`: the accent at 7 %, in
// layers growing by a pixel.
void drawShadow(QPainter& p, const QRectF& area, const QColor& accent) {
    p.setPen(Qt::NoPen);
    const QRectF body = area.adjusted(kShadowSpread, kShadowSpread, -kShadowSpread, -kShadowSpread);
    // The layers overlap, so their opacity adds up: each has 0.07 / 4 = 0.0175, the outermost ring
    // gets just that, and next to the body all four together come close to 7 %. The top edge grows
    // by one pixel less than the other sides, which keeps the shadow lighter above.
    for (int i = kShadowSpread; i >= 1; --i) {
        p.setBrush(withAlpha(accent, 0.07 / kShadowSpread));
        p.drawPath(bubbleShape(body.adjusted(-i, -i + 1, i, i), false));
    }
}

// Every bubble of one shape, colour and pixel ratio shares these pictures.
QPixmap bodyPicture(const QColor& fill, const QColor& border, bool ehUsuario, qreal ratio) {
    // The key must name everything drawBody depends on. An input added there but not here would
    // let bubbles that should look different share one picture.
    const QString key = QStringLiteral("quendra-bubble-body:%1:%2:%3:%4")
                            .arg(fill.rgba())
                            .arg(border.rgba())
                            .arg(int(ehUsuario))
                            .arg(ratio);
    QPixmap picture;
    // The cache may drop a picture at any time, so each paint looks it up again and makes it anew
    // if it is gone. The local copy is returned even when the insert is refused.
    if (!QPixmapCache::find(key, &picture)) {
        picture = StretchedPicture::make(kBodyCorner, ratio, [&](QPainter& c, const QRectF& box) {
            drawBody(c, box, fill, border, ehUsuario);
        });
        QPixmapCache::insert(key, picture);
    }
    return picture;
}

QPixmap shadowPicture(const QColor& accent, qreal ratio) {
    // No speaker in the key: only answers have a shadow, and drawShadow always uses their shape.
    const QString key = QStringLiteral("quendra-bubble-shadow:%1:%2").arg(accent.rgba()).arg(ratio);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = StretchedPicture::make(kShadowCorner, ratio,
                                     [&](QPainter& c, const QRectF& area) { drawShadow(c, area, accent); });
        QPixmapCache::insert(key, picture);
    }
    return picture;
}

}  // namespace

// The bubble's body: paints its shape and border; the row paints the shadow.
// Both come from small pictures shared by all bubbles, so a bubble's first
// paint costs no more than the next ones and holds no memory of its own.
class QuendraBubbleFrame final : public QWidget {
public:
    explicit QuendraBubbleFrame(QWidget* parent) : QWidget(parent) {}
    // The row writes these three fields directly. Setting them repaints nothing, so a writer has
    // to call update() afterwards, as applyColours does.
    QColor fill;
    QColor border;
    bool ehUsuario = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A bubble too small for the stretched corners is drawn directly at its real size.
        if (!StretchedPicture::fits(size(), kBodyCorner)) {
            p.setRenderHint(QPainter::Antialiasing);
            drawBody(p, QRectF(rect()), fill, border, ehUsuario);
            return;
        }
        const QRect r = rect();
        StretchedPicture::draw(p, r, bodyPicture(fill, border, ehUsuario, devicePixelRatioF()), kBodyCorner, false,
                               kBodyEdge);
        // The inside in three parts that do not overlap, for a translucent fill.
        const int side = kBodyCorner - kBodyEdge;
        // With a corner of 22 and an edge of 3, this part spans the full height but for the edges,
        // between the corner columns; the next two fill the 19-pixel strips beside it, between the
        // upper and lower corners.
        p.fillRect(r.adjusted(kBodyCorner, kBodyEdge, -kBodyCorner, -kBodyEdge), fill);
        p.fillRect(QRect(r.left() + kBodyEdge, r.top() + kBodyCorner, side, r.height() - 2 * kBodyCorner), fill);
        // QRect::right() is left + width - 1, hence the + 1: at width 100 the strip starts at 99 -
        // 22 + 1 = 78 and ends before 97, where the drawn edge begins.
        p.fillRect(QRect(r.right() - kBodyCorner + 1, r.top() + kBodyCorner, side, r.height() - 2 * kBodyCorner), fill);
    }
};

QString sourcesButtonText(qsizetype count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" fonte") : QStringLiteral(" fontes"));
}

QImage thumbnailImage(const QString& imagemBase64) {
    // Accepts a data URL or bare base64. Base64 has no comma, so whatever precedes the first one
    // is a prefix: "data:image/png;base64,AAAA" leaves "AAAA".
    const qsizetype comma = imagemBase64.indexOf(u',');
    const QString data = comma < 0 ? imagemBase64 : imagemBase64.mid(comma + 1);
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Bad base64 and undecodable picture data both end in a null image, which applyValues treats
    // as no picture.
    if (!decoded) return {};
    QImage image;
    if (!image.loadFromData(*decoded)) return {};
    return image;
}

QuendraBolha::QuendraBolha(Values valores, DornellAgent agente, CoresDoQuendra cores, Actions acoes,
                           AgentPhotoCache* photos, QWidget* parent)
    : QWidget(parent), m_valores(std::move(valores)), m_cores(std::move(cores)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 16);
    row->setSpacing(0);
    // applyValues reaches the row's items by index: 0 stretch, 1 avatar, 2 gap, 3 bubble, 4
    // stretch. Adding or moving an item here means changing those indexes too. The avatar is made
    // for the user's messages as well, and hidden, so that the order holds.
    row->addStretch(0);
    m_avatar = new AgentAvatar(std::move(agente), kAvatar, false, photos, this);
    row->addWidget(m_avatar, 0, Qt::AlignTop);
    row->addSpacing(kAvatarGap);

    m_bubble = new QuendraBubbleFrame(this);
    m_column = new QVBoxLayout(m_bubble);
    m_column->setContentsMargins(18, 12, 18, 12);
    m_column->setSpacing(0);
    m_texto = new TextoDoQuendra(m_valores.mensagem.texto, m_cores.texto, 15, m_cores.acento, m_bubble);
    m_column->addWidget(m_texto);

    row->addWidget(m_bubble, 0);
    row->addStretch(0);

    // The argument is the held value itself, so a comparison would find no change; `first` forces
    // every part to be set. It also makes applyValues skip its own applyColours, which follows
    // here once.
    applyValues(m_valores, acoes, true);
    applyColours();
}

QLabel* QuendraBolha::thumbnail() {
    if (!m_thumbnail) {
        m_thumbnail = new QLabel(m_bubble);
        m_thumbnail->setTextFormat(Qt::PlainText);
        m_thumbnail->setContentsMargins(0, 8, 0, 0);
        m_thumbnail->setVisible(false);
        // Placed by the text's position, not appended, because the footer may already be in the
        // column and the picture belongs above it.
        m_column->insertWidget(m_column->indexOf(m_texto) + 1, m_thumbnail, 0, Qt::AlignLeft);
    }
    return m_thumbnail;
}

void QuendraBolha::buildFooter() {
    // Callers may ask repeatedly; only the first call builds. The buttons start without actions,
    // which applyValues supplies after each call.
    if (m_footer) return;
    m_footer = new QWidget(m_bubble);
    m_footer->setVisible(false);
    m_footerColumn = new QVBoxLayout(m_footer);
    m_footerColumn->setContentsMargins(0, 12, 0, 0);
    m_footerColumn->setSpacing(0);
    m_divider = new QuendraDivider(m_footer);
    m_footerColumn->addWidget(m_divider);
    m_footerColumn->addSpacing(9);
    auto* actions = new QWidget(m_footer);
    auto* wrap = new QuendraWrapRow(actions, 4, 4);
    m_sources = new QuendraSubtleButton(QuendraIcon::document, {}, std::nullopt, m_cores.acento, {}, actions);
    m_use = new QuendraSubtleButton(QuendraIcon::useInDocument, QStringLiteral("Usar no documento"),
                                     QStringLiteral("Usar esta resposta em uma ou mais seções do formulário"),
                                     m_cores.acento, {}, actions);
    m_export = new QuendraSubtleButton(QuendraIcon::download, QStringLiteral("Exportar .docx"),
                                        QStringLiteral("Baixar esta resposta em .docx, com as fontes"),
                                        m_cores.acento, {}, actions);
    m_elapsed = new ElidedText(actions);
    m_elapsed->setFont(Fonts::font({}, 11, 400));
    m_elapsed->setFixedHeight(28);
    wrap->addWidget(m_sources);
    wrap->addWidget(m_use);
    wrap->addWidget(m_export);
    wrap->addWidget(m_elapsed);
    m_footerColumn->addWidget(actions);
    m_column->addWidget(m_footer);
    // Made after the bubble's later neighbours, its buttons would come last in
    // the window's Tab order: they follow the text.
    QWidget::setTabOrder(m_texto, m_sources);
    QWidget::setTabOrder(m_sources, m_use);
    QWidget::setTabOrder(m_use, m_export);
    // applyColours skips a footer that does not exist yet, so a new one has to be coloured here.
    applyFooterColours();
}

PlainLabel* QuendraBolha::errorLabel() {
    if (!m_error) {
        // The footer comes first: it is the label's parent, and the label's place is found through
        // m_elapsed.
        buildFooter();
        m_error = new PlainLabel(m_footer);
        m_error->setWordWrap(true);
        m_error->setFont(Fonts::font({}, 12, 500));
        m_error->setContentsMargins(0, 6, 0, 0);
        m_error->setVisible(false);
        setTextColor(m_error, red());
        // Under the actions, above the saved file.
        m_footerColumn->insertWidget(m_footerColumn->indexOf(m_elapsed->parentWidget()) + 1, m_error);
    }
    return m_error;
}

QuendraArquivoSalvo* QuendraBolha::savedChip() {
    if (!m_saved) {
        buildFooter();
        m_saved = new QuendraArquivoSalvo({}, {}, m_footer);
        m_saved->setVisible(false);
        m_footerColumn->addWidget(m_saved, 0, Qt::AlignLeft);
        QWidget::setTabOrder(m_export, m_saved->openButton());
    }
    return m_saved;
}

// The accessors from here to arquivo() build the part they return, hidden, so they do not return
// null even where the message needs no such part. Once one has created the footer, applyValues no
// longer returns early and keeps it up to date.
QLabel* QuendraBolha::miniatura() const { return const_cast<QuendraBolha*>(this)->thumbnail(); }

QWidget* QuendraBolha::rodape() const {
    const_cast<QuendraBolha*>(this)->buildFooter();
    return m_footer;
}

QuendraSubtleButton* QuendraBolha::sourcesButton() const { return rodape() ? m_sources : nullptr; }
QuendraSubtleButton* QuendraBolha::useButton() const { return rodape() ? m_use : nullptr; }
QuendraSubtleButton* QuendraBolha::exportButton() const { return rodape() ? m_export : nullptr; }
ElidedText* QuendraBolha::elapsed() const { return rodape() ? m_elapsed : nullptr; }
PlainLabel* QuendraBolha::erro() const { return const_cast<QuendraBolha*>(this)->errorLabel(); }
QuendraArquivoSalvo* QuendraBolha::arquivo() const { return const_cast<QuendraBolha*>(this)->savedChip(); }

void QuendraBolha::present(const Values& valores, const CoresDoQuendra& cores, Actions acoes) {
    applyValues(valores, acoes, false);
    // After the values on purpose: a footer built by applyValues still takes the old colours, and
    // this call then recolours it along with the rest.
    if (!(cores == m_cores)) {
        m_cores = cores;
        applyColours();
    }
}

void QuendraBolha::applyValues(const Values& v, const Actions& acoes, bool first) {
    const MensagemQuendra& m = v.mensagem;
    // These comparisons need the previous message, so they must stay above the assignment to
    // m_valores.
    const bool messageChanged = first || !sameMessage(m, m_valores.mensagem);
    const bool imageChanged = first || m.imagemBase64 != m_valores.mensagem.imagemBase64;
    const bool speakerChanged = first || m.ehUsuario != m_valores.mensagem.ehUsuario;
    m_valores = v;

    if (speakerChanged) {
        auto* row = static_cast<QHBoxLayout*>(layout());
        // The stretch that gets 1 takes the free width: the left one pushes the user's bubble to
        // the right edge, the right one keeps an answer at the left.
        row->setStretch(0, m.ehUsuario ? 1 : 0);
        row->setStretch(4, m.ehUsuario ? 0 : 1);
        m_avatar->setVisible(!m.ehUsuario);
        row->itemAt(2)->spacerItem()->changeSize(m.ehUsuario ? 0 : kAvatarGap, 0);
        m_bubble->ehUsuario = m.ehUsuario;
        // A layout does not notice changeSize on a spacer it already holds; without this the old
        // gap would stay.
        row->invalidate();
        if (!first) applyColours();
    }
    if (messageChanged) m_texto->setSourceText(m.texto);
    if (imageChanged) {
        const QImage image = m.imagemBase64 ? thumbnailImage(*m.imagemBase64) : QImage();
        if (!image.isNull()) {
            thumbnail()->setPixmap(roundedThumbnail(image));
            // thumbnail() on the line before has made sure that m_thumbnail exists. A picture that
            // is missing or fails to decode hides an existing label but does not create one.
            m_thumbnail->setVisible(true);
        } else if (m_thumbnail) {
            m_thumbnail->clear();
            m_thumbnail->setVisible(false);
        }
    }

    const bool sources = !m.ehUsuario && m.temFontesParaMostrar();
    const bool exportable = !m.ehUsuario && m.podeExportar();
    // Elapsed time, error and saved file sit in the footer too, so they show only while there are
    // sources or the answer can be exported. A bubble with neither never pays for a footer.
    if (!sources && !exportable && !m_footer) return;
    buildFooter();
    m_footer->setVisible(sources || exportable);

    m_sources->setVisible(sources);
    m_sources->setLabel(sourcesButtonText(m.fontes.size()));
    // Actions are set on every call, even for an unchanged message, so that the buttons run the
    // latest callbacks.
    m_sources->setOnPress(acoes.aoVerFontes);

    m_use->setVisible(exportable && bool(acoes.aoUsarNoDocumento));
    m_use->setOnPress(acoes.aoUsarNoDocumento);

    m_export->setVisible(exportable);
    m_export->setLabel(v.exportando ? QStringLiteral("Gerando…") : QStringLiteral("Exportar .docx"));
    // The keyboard on the button waits in the footer while the document is made.
    if (v.exportando) FocusHold::holdIfFocused(m_export);
    // An empty action while the document is made keeps a second press from starting another
    // export; the next call with `exportando` false puts it back.
    m_export->setOnPress(v.exportando ? std::function<void()>() : acoes.aoExportar);

    const QString elapsed = m.decorrido ? QStringLiteral("resposta em ") + *m.decorrido : QString();
    m_elapsed->setText(elapsed);
    m_elapsed->setVisible(m.decorrido.has_value());

    // An existing label is updated even without an error; otherwise the last export's message
    // would stay visible.
    if (v.erroDeExportacao || m_error) {
        const QString error = v.erroDeExportacao.value_or(QString());
        if (errorLabel()->text() != error) m_error->setText(error);
        m_error->setVisible(v.erroDeExportacao.has_value());
    }

    if (v.arquivoSalvo || m_saved) {
        // savedChip() has to run before the uses of m_saved below, as it may be what creates it.
        // Without a file the chip is hidden and keeps its former path.
        savedChip()->setVisible(v.arquivoSalvo.has_value());
        if (v.arquivoSalvo) m_saved->setPath(*v.arquivoSalvo);
        m_saved->setOnOpen(acoes.aoAbrirArquivo);
    }
}

void QuendraBolha::applyColours() {
    const bool user = m_valores.mensagem.ehUsuario;
    m_bubble->fill = user ? m_cores.acento : m_cores.superficie;
    m_bubble->border = user ? QColor(Qt::transparent) : withAlpha(m_cores.acento, 0.14);
    if (user)
        m_texto->setCores(Qt::white, withAlpha(QColor(Qt::white), 0.90));
    else
        m_texto->setCores(m_cores.texto, m_cores.acento);
    if (m_footer) applyFooterColours();
    // Both repaint: the frame for its fill and border, the row for the shadow, which takes the
    // accent.
    m_bubble->update();
    update();
}

void QuendraBolha::applyFooterColours() {
    for (QuendraSubtleButton* b : {m_sources, m_use, m_export}) b->setColor(m_cores.acento);
    m_elapsed->setColor(withAlpha(m_cores.texto, 0.38));
    m_divider->setColor(withAlpha(m_cores.acento, 0.12));
}

void QuendraBolha::fitWidth() {
    // The share is of the whole window, not of the row: 1010 pixels allow 626, and 150 would allow
    // 93, which is raised to the floor of 120.
    const int max = int(window()->width() * kMaxWidthShare);
    if (m_bubble->maximumWidth() != max) m_bubble->setMaximumWidth(std::max(120, max));
}

void QuendraBolha::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitWidth();
}

void QuendraBolha::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before it is shown the bubble may not be in its final window yet, so the width is taken
    // again here.
    fitWidth();
}

void QuendraBolha::paintEvent(QPaintEvent*) {
    if (m_valores.mensagem.ehUsuario) return;
    // A soft shadow under the answer: the accent at 7 %, 2 down, blurred over 8.
    const QRect area = m_bubble->geometry().adjusted(-kShadowSpread, 2 - kShadowSpread, kShadowSpread,
                                                     2 + kShadowSpread);
    // The frame cannot paint outside its own rectangle, so the row does it underneath. A 300 x 80
    // bubble at (44, 0) gives an area of 308 x 88 at (40, -2); drawShadow insets that by 4, which
    // puts the shadow's body 2 pixels below the bubble.
    QPainter p(this);
    if (!StretchedPicture::fits(area.size(), kShadowCorner)) {
        p.setRenderHint(QPainter::Antialiasing);
        drawShadow(p, QRectF(area), m_cores.acento);
        return;
    }
    // An opaque body hides the shadow's middle.
    const bool middle = m_bubble->fill.alpha() < 255;
    StretchedPicture::draw(p, area, shadowPicture(m_cores.acento, devicePixelRatioF()), kShadowCorner, middle,
                           kShadowDepth);
}
