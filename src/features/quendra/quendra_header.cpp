/*
 * Builds the assistant's header row once and afterwards changes only what is visible and what the
 * labels say. Button clicks leave as the header's own signals, so the owner decides what they do.
 * mostrar() takes a Valores and applies it to the seal, the chip and the two optional buttons,
 * which start hidden. The small painted widgets in the anonymous namespace draw the online dot and
 * the seal's pill, while the header paints its own tinted background.
 */
#include "features/quendra/quendra_header.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/agent_art/assistant_drawings.h"
#include "features/agent_art/chat_colors.h"
#include "features/quendra/views/view_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using Glyph = ChatIcons::Glyph;

namespace {

// The green "online" dot with its soft glow.
class GlowingDot final : public QWidget {
public:
    // 14 px is the diameter of the glow, so its outer circle just fits.
    explicit GlowingDot(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor green = QColor::fromRgba(ChatPalette::onlineDot);
        const QPointF c = QRectF(rect()).center();
        // The glow fades from 55 % at the centre to nothing at radius 7, the widget's edge; the
        // solid dot of radius 4 is drawn on top of it.
        QRadialGradient glow(c, 7);
        glow.setColorAt(0, withAlpha(green, 0.55));
        glow.setColorAt(1, withAlpha(green, 0.0));
        p.setBrush(glow);
        p.drawEllipse(c, 7, 7);
        p.setBrush(green);
        p.drawEllipse(c, 4, 4);
    }
};

// The pill of the processing seal, in the accent at 12 %.
class SealPill final : public QWidget {
public:
    SealPill(QColor accent, QWidget* parent) : QWidget(parent), m_accent(accent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_accent, 0.12));
        const QRectF r(rect());
        // Half the height as radius gives fully round ends: 14 px at the seal's 28 px.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    QColor m_accent;
};

// Changes the text colour on a copy of the label's palette, so its other palette colours stay as
// they were.
void paintText(QWidget* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

// Lays the row out from left to right. The titles hold the stretch, so the seal, the chip and the
// buttons keep to the right edge.
QuendraHeader::QuendraHeader(const DornellAgent& agente, const CoresDoQuendra& cores, const QColor& tint,
                             AgentPhotoCache* photos, QWidget* parent)
    : QWidget(parent), m_tint(tint), m_accent(agente.accent) {
    setObjectName(QStringLiteral("quendraHeader"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);

    m_back = ChatButton::headerIcon(this, Glyph::ArrowBack, cores.texto, QStringLiteral("Voltar"), "backButton");
    connect(m_back, &QAbstractButton::clicked, this, &QuendraHeader::backRequested);
    row->addWidget(m_back);
    row->addWidget(AssistantDrawings::avatar(agente, kAvatarSize, true, this, photos));

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addStretch(1);
    m_name = new PlainLabel(agente.name, this);
    m_name->setObjectName(QStringLiteral("agentName"));
    m_name->setFont(Fonts::font(Fonts::fraunces, 24, 500));
    m_name->setMinimumWidth(40);
    // Ignored drops the name's own width from the layout's reckoning, so a long name cannot push
    // the buttons out; the 40 px minimum keeps part of it in view.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    paintText(m_name, cores.titulo);
    titles->addWidget(m_name);
    auto* online = new QHBoxLayout;
    online->setSpacing(4);
    online->addWidget(new GlowingDot(this), 0, Qt::AlignVCenter);
    // Only the area is put in capitals; the suffix is joined afterwards and stays in lower case.
    m_area = new PlainLabel(agente.area.toUpper() + QStringLiteral(" · online"), this);
    m_area->setObjectName(QStringLiteral("agentArea"));
    QFont sub = Fonts::font(Fonts::inter, 11, 600);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    m_area->setFont(sub);
    paintText(m_area, cores.acento);
    online->addWidget(m_area);
    online->addStretch(1);
    titles->addLayout(online);
    titles->addStretch(1);
    row->addLayout(titles, 1);

    // The spinner and the text are children of the pill, so showing or hiding the pill covers them
    // all.
    m_seal = new SealPill(cores.acento, this);
    m_seal->setObjectName(QStringLiteral("processingSeal"));
    m_seal->setFixedHeight(28);
    auto* sealRow = new QHBoxLayout(m_seal);
    sealRow->setContentsMargins(10, 0, 12, 0);
    sealRow->setSpacing(8);
    sealRow->addWidget(new SmallSpinner(12, cores.acento, m_seal), 0, Qt::AlignVCenter);
    m_sealText = new QuendraElidedText(m_seal);
    m_sealText->setColor(cores.titulo);
    QFont sealFont = Fonts::font(Fonts::inter, 11, 700);
    sealFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    m_sealText->setFont(sealFont);
    sealRow->addWidget(m_sealText, 0, Qt::AlignVCenter);
    // An explicit hide holds when the header itself is shown; the seal appears only once mostrar()
    // has a value for it.
    m_seal->hide();
    row->addWidget(m_seal, 0, Qt::AlignVCenter);

    // Starts with an empty label, which mostrar() sets before it shows the chip.
    m_chip = new QuendraSubtleButton(QuendraIcon::document, QString(),
                                      QStringLiteral("Acompanhar a geração do documento"), cores.titulo,
                                      [this] { Q_EMIT chipPressed(); }, this);
    m_chip->setObjectName(QStringLiteral("documentChip"));
    m_chip->hide();
    row->addWidget(m_chip, 0, Qt::AlignVCenter);

    m_newChat = ChatButton::headerIcon(this, Glyph::Add, cores.texto, QStringLiteral("Nova conversa"), "newChatButton");
    connect(m_newChat, &QAbstractButton::clicked, this, &QuendraHeader::newChatRequested);
    row->addWidget(m_newChat);
    m_history = ChatButton::headerIcon(this, Glyph::History, cores.texto, QStringLiteral("Histórico de conversas"),
                           "historyButton");
    connect(m_history, &QAbstractButton::clicked, this, &QuendraHeader::historyRequested);
    row->addWidget(m_history);
    m_generate = ChatButton::headerIcon(this, Glyph::Description, cores.texto, QStringLiteral("Gerar documento"),
                            "generateButton");
    connect(m_generate, &QAbstractButton::clicked, this, &QuendraHeader::generateRequested);
    m_generate->hide();
    row->addWidget(m_generate);
    m_menu = ChatButton::headerIcon(this, Glyph::MoreVert, cores.texto, QStringLiteral("Opções do assistente"), "menuButton");
    connect(m_menu, &QAbstractButton::clicked, this, &QuendraHeader::menuRequested);
    m_menu->hide();
    row->addWidget(m_menu);
}

// Safe to repeat with the same values, since no widget is created or removed. For the seal and the
// chip the text is set before the visibility, so they do not appear with an old label.
void QuendraHeader::mostrar(const Valores& valores) {
    m_valores = valores;
    // A selo of "01:05" reads "PROCESSANDO 01:05". Without one the old text stays in the hidden
    // label.
    if (valores.selo) m_sealText->setText(QStringLiteral("PROCESSANDO ") + *valores.selo);
    m_seal->setVisible(valores.selo.has_value());
    if (valores.chip) m_chip->setLabel(*valores.chip);
    m_chip->setVisible(valores.chip.has_value());
    m_generate->setVisible(valores.gerarDocumento);
    m_menu->setVisible(valores.menuDoAdministrador);
}

// The hidden label can still hold an old time, hence the visibility check. isVisibleTo() answers
// for the seal within the header, even when the header's window is not on screen.
QString QuendraHeader::sealText() const { return m_seal->isVisibleTo(this) ? m_sealText->text() : QString(); }

void QuendraHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The tint is slightly see-through, so a little of what lies behind the header shows.
    p.fillRect(rect(), withAlpha(m_tint, 0.92));
    p.fillRect(QRect(0, height() - 1, width(), 1), withAlpha(m_accent, 0.35));
}
