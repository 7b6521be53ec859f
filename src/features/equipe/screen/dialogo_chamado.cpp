/*
 * Shows one ticket in a modal card that opens at once with its number and a spinner, then swaps
 * the body when the lookup answers. The constructor builds the fixed header and the scroll area,
 * connects to the notifier and starts the lookup; from there each change signal leads to render,
 * which picks the field view, the failure view or closing. Both views are built afresh and put in
 * by replaceBody, and placeCard sizes the card from the body then in place. The coroutine at the
 * end opens the dialog and waits for its closed signal.
 */
#include "features/equipe/screen/dialogo_chamado.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/atoms/spinner.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/chat_atendimento/views/service_desk_views.h"
#include "features/chat_atendimento/data/data_chamado.h"
#include "features/chat_atendimento/data/descricao_chamado.h"
#include "features/chat_atendimento/data/prazo_chamado.h"
#include "features/equipe/screen/equipe_parts.h"
#include "features/equipe/state/ticket_detail_notifier.h"
#include "platform/clock.h"
#include "widgets/await_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using service_desk_views::themeFont;
using service_desk_views::tint;
using equipe_parts::Icon;

namespace {

// The parent owns the label, so callers may drop the pointer once it is in a layout.
PlainLabel* label(const QString& text, double px, int weight, const QColor& color, QWidget* parent) {
    auto* l = new PlainLabel(text, parent);
    l->setFont(themeFont(px, weight));
    tint(l, color);
    return l;
}

QLabel* iconLabel(Icon which, int size, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(equipe_parts::iconPixmap(which, size, color, parent));
    l->setFixedSize(size, size);
    return l;
}

}  // namespace

DialogoChamado::DialogoChamado(TicketDetailNotifier* detail, const Clock& clock, qint64 codigo, QWidget* parent)
    : ModalOverlay(parent), m_detail(detail), m_codigo(codigo), m_clock(clock) {
    // Becomes the notifier's parent, so the notifier is destroyed with the dialog and must not be
    // deleted or shared by the caller.
    m_detail->setParent(this);
    setObjectName(QStringLiteral("dialogoChamado"));
    const auto ds = DornellDesignSystemX::of(this);
    m_card = new QWidget(this);
    auto* column = new QVBoxLayout(m_card);
    // The 1 pixel at the top and sides keeps the header and the scroll area off the outline that
    // paintEvent draws under the card.
    column->setContentsMargins(1, 1, 1, 14);
    column->setSpacing(0);

    auto* header = new QWidget(m_card);
    header->setObjectName(QStringLiteral("cabecalhoDoChamado"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(22, 18, 12, 10);
    headerRow->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* firstLine = new QHBoxLayout;
    firstLine->setSpacing(10);
    // The number asked for is known before any answer, so the header is not empty while loading or
    // after a failure. showBody may replace it.
    m_numero = label(QStringLiteral("#") + QString::number(codigo), 14, 700, ds.colors().primary, header);
    m_numero->setObjectName(QStringLiteral("numeroDoChamado"));
    firstLine->addWidget(m_numero);
    m_status = label(QString(), 12, 400, ds.colors().onSurfaceVariant, header);
    m_status->setObjectName(QStringLiteral("statusDoChamado"));
    // Status and title stay hidden until showBody has text for them; an empty visible label would
    // still take its spacing.
    m_status->hide();
    firstLine->addWidget(m_status);
    firstLine->addStretch(1);
    titles->addLayout(firstLine);
    m_title = label(QString(), 17, 700, ds.colors().onSurface, header);
    m_title->setObjectName(QStringLiteral("tituloDoChamado"));
    m_title->setWordWrap(true);
    m_title->hide();
    titles->addWidget(m_title);
    headerRow->addLayout(titles, 1);
    m_closeButton = new RoundIconButton(equipe_parts::iconPath(Icon::close), 34, 20, header);
    m_closeButton->setObjectName(QStringLiteral("fecharChamado"));
    m_closeButton->setTip(QStringLiteral("Fechar"));
    connect(m_closeButton, &QAbstractButton::clicked, this, &ModalOverlay::dismiss);
    headerRow->addWidget(m_closeButton, 0, Qt::AlignTop);
    column->addWidget(header);

    m_scrollArea = new QScrollArea(m_card);
    m_scrollArea->setObjectName(QStringLiteral("rolagemDoChamado"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the viewport's width, so its texts wrap. With the horizontal bar off, a
    // wider body would be cut.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    {
        // On the card's own ground, inside its rounded corners.
        QPalette groundPalette = m_scrollArea->viewport()->palette();
        // Sets both roles, since which of them fills a background depends on the widget.
        groundPalette.setColor(QPalette::Base, ds.colors().surfaceContainerHigh);
        groundPalette.setColor(QPalette::Window, ds.colors().surfaceContainerHigh);
        m_scrollArea->viewport()->setPalette(groundPalette);
        m_scrollArea->viewport()->setAutoFillBackground(true);
    }
    column->addWidget(m_scrollArea, 1);

    // The loading body. It has no parent because the scroll area takes it over in replaceBody, and
    // its fixed 220 pixels give placeCard a height to work with.
    auto* waiting = new QWidget;
    waiting->setFixedHeight(220);
    auto* waitingLayout = new QVBoxLayout(waiting);
    auto* spinner = new SmallSpinner(28, ds.colors().primary, waiting);
    spinner->spinner()->setRunning(true);
    waitingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    replaceBody(waiting);
    setCard(m_card);

    // Connected before the lookup starts, so that a change emitted during lookUp itself is not
    // missed.
    connect(m_detail, &TicketDetailNotifier::changed, this, &DialogoChamado::render);
    m_detail->lookUp(codigo);
}

// Called here and not left to the base class: once this destructor has ended, virtual calls such
// as announceClosed no longer reach this class.
DialogoChamado::~DialogoChamado() { closeOnDestruction(); }

void DialogoChamado::render() {
    const TicketDetailState& s = m_detail->state();
    switch (s.phase) {
    case TicketDetailState::Phase::loading:
        // Draws nothing, so the spinner from the constructor stays until there is an answer.
        return;
    case TicketDetailState::Phase::data:
        // The data phase must come with a ticket, as it is dereferenced without a test.
        showBody(*s.chamado);
        return;
    case TicketDetailState::Phase::error:
        showFailure();
        return;
    case TicketDetailState::Phase::idle:
        // The person changed: the ticket is someone else's now.
        if (!isClosed()) dismiss();
        return;
    }
}

QStringList DialogoChamado::labels() const { return m_labels; }

// Takes ownership of the new body through the scroll area and disposes of the old one. The body
// must be complete when it arrives, as its height may be measured during the call.
void DialogoChamado::replaceBody(QWidget* corpo) {
    // takeWidget hands the old body back to the caller, which then has to delete it. Deletion
    // waits for the event loop, so a handler still running inside that body can finish; hiding it
    // takes it off the screen at once.
    if (QWidget* old = m_scrollArea->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // Moved to the new body before coverWindow runs, so that nothing measures the one about to be
    // deleted.
    m_corpo = corpo;
    {
        // On the card's own ground.
        const QColor ground = DornellDesignSystemX::of(this).colors().surfaceContainerHigh;
        QPalette groundPalette = corpo->palette();
        groundPalette.setColor(QPalette::Base, ground);
        groundPalette.setColor(QPalette::Window, ground);
        corpo->setPalette(groundPalette);
        corpo->setAutoFillBackground(true);
    }
    m_scrollArea->setWidget(corpo);
    // The first swap happens in the constructor, before the dialog is visible and before setCard;
    // the test keeps coverWindow out of that moment.
    if (isVisible()) coverWindow();
}

void DialogoChamado::showFailure() {
    const auto ds = DornellDesignSystemX::of(this);
    // The state and m_failureClose are both set before replaceBody, so focusStops already includes
    // the new button if it is asked during the swap.
    m_state = State::falha;
    auto* corpo = new QWidget;
    corpo->setObjectName(QStringLiteral("falhaDoChamado"));
    auto* column = new QVBoxLayout(corpo);
    column->setContentsMargins(28, 18, 28, 22);
    column->setSpacing(10);
    column->addWidget(iconLabel(Icon::cloudOff, 40, ds.colors().onSurfaceVariant, corpo), 0, Qt::AlignHCenter);
    // Uses the number asked for, since no answer supplied one.
    auto* titulo = label(QStringLiteral("Não consegui abrir o chamado ") + QString::number(m_codigo) + QStringLiteral("."),
                          15, 700, ds.colors().onSurface, corpo);
    titulo->setObjectName(QStringLiteral("tituloDaFalha"));
    titulo->setAlignment(Qt::AlignHCenter);
    titulo->setWordWrap(true);
    column->addWidget(titulo);
    auto* texto = label(QStringLiteral("O detalhe vem do dossiê do Chamadex, que é uma consulta separada. Isto não diz "
                                        "nada sobre a fila — ela continua válida."),
                         13, 400, ds.colors().onSurfaceVariant, corpo);
    texto->setAlignment(Qt::AlignHCenter);
    texto->setWordWrap(true);
    column->addWidget(texto);
    ChatButton::Look look;
    look.ink = ds.colors().primary;
    look.padX = 16;
    look.height = 36;
    auto* fechar = new ChatButton(QStringLiteral("Fechar"), look, corpo);
    fechar->setObjectName(QStringLiteral("fecharFalha"));
    connect(fechar, &QAbstractButton::clicked, this, &ModalOverlay::dismiss);
    m_failureClose = fechar;
    column->addWidget(fechar, 0, Qt::AlignHCenter);
    replaceBody(corpo);
}

void DialogoChamado::showBody(const Chamado& chamado) {
    const auto ds = DornellDesignSystemX::of(this);
    m_state = State::corpo;
    const QString codigo = ticketField(chamado, "codigo");
    // The answer's own number wins. If 4512 was asked for and the field is empty, the header keeps
    // "#4512".
    m_numero->setText(QStringLiteral("#") + (codigo.isEmpty() ? QString::number(m_codigo) : codigo));
    const QString status = ticketField(chamado, "status_descricao");
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    const QString titulo = ticketField(chamado, "titulo");
    m_title->setText(titulo);
    m_title->setVisible(!titulo.isEmpty());

    // Read once and used for both the classification and the sentence; two readings on either side
    // of midnight could contradict each other.
    const QDateTime now = m_clock.now();
    const ClassifiedDeadline prazo =
        classificarPrazo(ticketField(chamado, "termino_previsto"), ticketField(chamado, "hora_termino_previsto"), now);
    const QString sentence = detalheDoPrazo(prazo.situation, prazo.deadline, now);
    // Overdue and due today share the urgent look: the name, icon, weight and colours of the row
    // below all follow this flag.
    const bool urgent = prazo.situation == SituacaoPrazo::vencido || prazo.situation == SituacaoPrazo::venceHoje;

    auto* corpo = new QWidget;
    corpo->setObjectName(QStringLiteral("corpoDoChamado"));
    auto* column = new QVBoxLayout(corpo);
    column->setContentsMargins(22, 4, 22, 22);
    column->setSpacing(12);
    // Without a sentence the row is left out altogether, so the column has no gap at its top.
    if (!sentence.isEmpty()) {
        auto* linha = new QWidget(corpo);
        linha->setObjectName(urgent ? QStringLiteral("prazoUrgente") : QStringLiteral("prazoComum"));
        auto* row = new QHBoxLayout(linha);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        const QColor marca = urgent ? ds.status().danger.strong : ds.colors().onSurfaceVariant;
        row->addWidget(iconLabel(urgent ? Icon::warning : Icon::clock, 18, marca, linha));
        auto* texto = label(sentence, 13, urgent ? 700 : 400, urgent ? ds.status().danger.ink : marca, linha);
        texto->setObjectName(QStringLiteral("fraseDoPrazo"));
        texto->setWordWrap(true);
        row->addWidget(texto, 1);
        column->addWidget(linha);
    }

    // The order here is the order on screen and in labels(). The names also form the object names
    // of the values, such as "valorCliente", so renaming a row changes how its widget is found.
    const std::pair<QString, QString> campos[] = {
        {QStringLiteral("Atendente"), ticketField(chamado, "atendente_nome")},
        {QStringLiteral("Solicitante"), ticketField(chamado, "solicitante")},
        {QStringLiteral("Cliente"), ticketField(chamado, "empresa")},
        {QStringLiteral("Serviço"), ticketField(chamado, "servico")},
        {QStringLiteral("Categoria"), ticketField(chamado, "categoria")},
        {QStringLiteral("Prioridade"), ticketField(chamado, "prioridade")},
        {QStringLiteral("Aberto em"), formatarDataHoraBr(ticketField(chamado, "abertura"))},
    };
    // Starts over because a further data signal runs this method again, and the rows would
    // otherwise be listed twice.
    m_labels.clear();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    // Matches the fixed width of the name labels, so the values start at the same x in all rows.
    grid->setColumnMinimumWidth(0, 86);
    grid->setColumnStretch(1, 1);
    int gridRow = 0;
    for (const auto& [nome, value] : campos) {
        // Skipped before the row counter moves, so blanks leave no holes: with just Cliente and
        // Categoria filled, they take rows 0 and 1.
        if (value.trimmed().isEmpty()) continue;
        m_labels << nome;
        auto* n = label(nome, 12.5, 400, ds.colors().onSurfaceVariant, corpo);
        n->setFixedWidth(86);
        auto* v = label(value, 13, 400, ds.colors().onSurface, corpo);
        v->setObjectName(QStringLiteral("valor") + nome);
        v->setWordWrap(true);
        grid->addWidget(n, gridRow, 0, Qt::AlignTop);
        grid->addWidget(v, gridRow, 1);
        ++gridRow;
    }
    column->addLayout(grid);

    column->addWidget(label(QStringLiteral("Descrição de abertura"), 12.5, 600, ds.colors().onSurfaceVariant, corpo));
    auto* descriptionBox = new equipe_parts::TintedGround(ds.colors().surfaceContainerLow, Qt::transparent, 10, corpo);
    descriptionBox->setObjectName(QStringLiteral("caixaDaDescricao"));
    auto* inner = new QVBoxLayout(descriptionBox);
    inner->setContentsMargins(12, 10, 12, 10);
    const QString description = textoDaDescricao(ticketField(chamado, "descricao"));
    PlainLabel* texto = nullptr;
    // A description that comes out empty gets a muted sentence in italics, which sets it apart
    // from text written by a person. It is not made selectable.
    if (description.isEmpty()) {
        texto = label(QStringLiteral("O chamado foi aberto sem descrição."), 13, 400, ds.colors().onSurfaceVariant, descriptionBox);
        // Changes a copy of the label's font, which keeps the size and weight set by label().
        QFont italicFont = texto->font();
        italicFont.setItalic(true);
        texto->setFont(italicFont);
    } else {
        texto = label(description, 13, 400, ds.colors().onSurface, descriptionBox);
        texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    texto->setObjectName(QStringLiteral("descricaoDoChamado"));
    texto->setWordWrap(true);
    inner->addWidget(texto);
    column->addWidget(descriptionBox);
    // Takes the spare height when the viewport is taller than the content, so the rows stay
    // together at the top.
    column->addStretch(1);
    replaceBody(corpo);
}

// Centres the card and limits it to the area less 32 pixels, or to the class maximums. In an area
// of 1000 by 700, a header of 70 and a body of 300 give 560 by 386, placed at 220, 157. A body of
// 900 stops at 620 and scrolls.
void DialogoChamado::placeCard(const QRect& area) {
    const int w = std::min(kMaxWidth, area.width() - 32);
    // Brings the layout up to date first, since texts may have changed since the last measurement.
    m_card->layout()->activate();
    // Item 0 must stay the header, the first widget the constructor adds to the column.
    // heightForWidth gives -1 when the height does not depend on the width, and then the size hint
    // serves.
    const int header = m_card->layout()->itemAt(0)->widget()->heightForWidth(w) > 0
                           ? m_card->layout()->itemAt(0)->widget()->heightForWidth(w)
                           : m_card->layout()->itemAt(0)->widget()->sizeHint().height();
    int body = 220;
    if (m_corpo) body = m_corpo->hasHeightForWidth() ? m_corpo->heightForWidth(w) : m_corpo->sizeHint().height();
    const int h = std::min({kMaxHeight, area.height() - 32, header + body + 16});
    m_card->setGeometry((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

QList<QWidget*> DialogoChamado::focusStops() const {
    QList<QWidget*> stops{m_closeButton};
    // The state is tested before the pointer because the button belongs to the failure body and is
    // destroyed with it; outside that state the pointer may be stale.
    if (m_state == State::falha && m_failureClose) stops << m_failureClose;
    return stops;
}

void DialogoChamado::announceClosed() {
    // Closing may be announced from more than one path, including destruction. The flag is set
    // before the signal, so closed goes out once even if a receiver leads back here.
    if (m_announced) return;
    m_announced = true;
    Q_EMIT closed(true);
}

void DialogoChamado::paintEvent(QPaintEvent* event) {
    ModalOverlay::paintEvent(event);
    const auto ds = DornellDesignSystemX::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ds.colors().outlineVariant, 1));
    p.setBrush(ds.colors().surfaceContainerHigh);
    // The half-pixel inset puts the middle of the 1 pixel pen on pixel centres, which keeps the
    // outline sharp. The card is a child widget and paints above this ground.
    p.drawRoundedRect(QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// The references are not copied into the coroutine, so repository, person and clock must outlive
// the wait; the dialog itself keeps the reference to the clock.
QCoro::Task<void> abrirDetalheDoChamado(QWidget* parent, EquipeRepository& repository, SignedInPerson& person,
                                        const Clock& clock, qint64 codigo) {
    auto* dialog = new DialogoChamado(new TicketDetailNotifier(repository, person), clock, codigo, parent);
    dialog->open();
    co_await awaitDialog(dialog, &DialogoChamado::closed, parent);
}
