/*
 * Builds the modal dialogs for managing announcements: the register of who acknowledged one, the
 * question asked before a pop-up is published, and the day and time pickers. The register opens
 * with a spinner, and its load coroutine later puts the records, an empty line or a failure line
 * in its place and lays the card out again. The register and the question are offered as
 * coroutines that the caller awaits. The pickers store their choice in m_result and then dismiss
 * themselves, so a cancelled picker leaves m_result as it was.
 */
#include "features/avisos/screen/management_dialogs.h"

#include "core/async/detached.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/round_icon_button.h"
#include "design_system/atoms/small_spinner.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "features/avisos/views/announcement_icons.h"
#include "features/avisos/data/announcement_repository.h"
#include "features/avisos/screen/management_icons.h"
#include "features/avisos/screen/management_views.h"
#include "platform/logging.h"
#include "widgets/await_dialog.h"
#include "widgets/question_dialog.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace avisos_admin {

namespace {

// The rounded card of a picker.
class PickerCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills a rounded shape and nothing else, so what lies behind the card shows at its four
    // corners.
    void paintEvent(QPaintEvent*) override {
        const auto ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(path, ds.colors().surfaceContainerHigh);
    }
};

// "Cancelar" and "OK" at the end of a picker's column.
std::pair<QPushButton*, QPushButton*> addPickerButtons(QWidget* card, QVBoxLayout* column) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = dialogButton(QStringLiteral("Cancelar"), false, card);
    QPushButton* ok = dialogButton(QStringLiteral("OK"), true, card);
    ok->setObjectName(QStringLiteral("seletorOk"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    // The order is cancel, then ok. Callers unpack it with std::tie into two pointers of the same
    // type, so swapping them here would still compile and would exchange the buttons' meaning.
    return {cancel, ok};
}

// Takes the card's preferred size but leaves at least 16 pixels free on each side. For a hint 360
// wide, an area of 400 gives the full 360 at x = 20, while an area of 300 cuts it to 268 at x =
// 16.
void placeCentred(QWidget* card, const QRect& area) {
    const QSize hint = card->sizeHint();
    const int width = std::min(hint.width(), area.width() - 32);
    const int height = std::min(hint.height(), area.height() - 32);
    card->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, height);
}

}  // namespace

// --- register -----------------------------------------------------------------

CienciasDialog::CienciasDialog(QWidget* parent, AnnouncementRepository& repository, TessuroAnnouncement aviso)
    : AnnouncementDialogFrame(parent, kMaxWidth, 0.9), m_aviso(std::move(aviso)), m_body(new QWidget),
      m_list(new QVBoxLayout), m_spinner(new SmallSpinner(28, DornellDesignSystemX::of(parent).colors().primary, m_body)),
      m_failure(new PlainLabel(QStringLiteral("Não foi possível carregar o registro."), m_body)),
      m_empty(new PlainLabel(QStringLiteral("Ninguém deu ciência ainda."), m_body)), m_count(new PlainLabel(m_body)) {
    // The register is only read, so a press outside the card loses no input.
    setBarrierPress(BarrierPress::Closes);
    setObjectName(QStringLiteral("registroCiencia"));
    const auto ds = DornellDesignSystemX::of(parent);
    AnnouncementDialogHeader::Look look{ds.sem().danger, ds.sem().onDanger, ds.colors().surfaceContainerHigh,
                                        ds.colors().onSurface, false};
    m_header = new AnnouncementDialogHeader(QStringLiteral("Registro de ciência"), m_aviso.tituloExibicao(),
                                            management_icons::kChecklist, look);
    m_header->setCloseTip(QStringLiteral("Fechar"));
    connect(m_header->closeButton(), &QAbstractButton::clicked, this, &ModalOverlay::dismiss);
    setHeader(m_header);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(10);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_failure->setWordWrap(true);
    paintTextIn(m_failure, ds.colors().error);
    column->addWidget(m_failure);
    paintTextIn(m_empty, ds.colors().onSurfaceVariant);
    column->addWidget(m_empty);
    QFont countFont = ds.text().labelLarge.font();
    m_count->setFont(countFont);
    column->addWidget(m_count);
    m_list->setSpacing(0);
    column->addLayout(m_list);
    column->addStretch(1);
    // Until the answer comes the spinner stands alone; load() and showRecords() show what fits the
    // outcome.
    m_failure->hide();
    m_empty->hide();
    m_count->hide();
    setBody(m_body);
    // Has to stay last. A QCoro task starts running at once and suspends at its first unfinished
    // await, so an answer that is already there would be shown while still inside this
    // constructor, and needs the widgets and the body in place.
    detached(load(repository), QStringLiteral("acknowledgement register"));
}

QCoro::Task<void> CienciasDialog::load(AnnouncementRepository& repository) {
    // The ticket lives in the coroutine's frame and not in the dialog, so it can be tested after
    // the wait even if the dialog is gone. That is why the test below asks it first and calls the
    // member isClosed() second.
    const AnswerTicket ticket = m_answers.ticket();
    // A local copy, so the text passed to the request does not depend on the dialog living through
    // the wait.
    const QString id = m_aviso.id;
    // Empty means the request failed, while a list without entries means nobody has acknowledged
    // yet; the two lead to different lines on the card.
    std::optional<QList<AnnouncementCiencia>> ciencias;
    try {
        ciencias = co_await repository.ciencias(id);
    } catch (const std::exception& e) {
        // The exception ends here: the log keeps the cause and the user sees the general failure
        // line.
        qCWarning(lcApp) << "acknowledgement register not loaded:" << e.what();
    }
    // Closed meanwhile: nobody reads this answer.
    if (!ticket || isClosed()) co_return;
    m_loading = false;
    m_spinner->hide();
    if (!ciencias) {
        m_failure->show();
    } else {
        showRecords(*ciencias);
    }
    // The card grows to its new content once the body's layout has run.
    m_body->layout()->activate();
    coverWindow();
    // Measured once more in the next turn of the event loop, after pending layout work. With
    // `this` as context the call is dropped if the dialog is destroyed first, and a dialog closed
    // in between is left alone.
    QTimer::singleShot(0, this, [this] {
        if (!isClosed()) coverWindow();
    });
}

// Appends to m_list and m_records without clearing them, so it counts on being called once per
// dialog, as load() does.
void CienciasDialog::showRecords(const QList<AnnouncementCiencia>& ciencias) {
    const auto ds = DornellDesignSystemX::of(this);
    if (ciencias.isEmpty()) {
        // The count stays hidden, so the empty line is not joined by a count of 0.
        m_empty->show();
        return;
    }
    m_count->setText(QStringLiteral("%1 pessoa(s) deram ciência").arg(ciencias.size()));
    m_count->show();
    for (qsizetype i = 0; i < ciencias.size(); ++i) {
        const AnnouncementCiencia& c = ciencias[i];
        // The line goes before each record but the first: three records get two lines, and none
        // hangs at the end.
        if (i > 0) {
            auto* line = new QFrame(m_body);
            line->setFrameShape(QFrame::HLine);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ds.colors().outlineVariant.name()));
            m_list->addWidget(line);
        }
        auto* record = new QWidget(m_body);
        record->setObjectName(QStringLiteral("ciencia"));
        auto* lines = new QVBoxLayout(record);
        lines->setContentsMargins(0, 8, 0, 8);
        lines->setSpacing(2);
        auto* por = new PlainLabel(c.por, record);
        por->setObjectName(QStringLiteral("cienciaPor"));
        QFont bold = ds.text().bodyMedium.font();
        bold.setWeight(QFont::DemiBold);
        por->setFont(bold);
        // Lets a name be marked with the mouse and copied.
        por->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(por);
        auto* quando = new PlainLabel(cienciaQuando(c.em), record);
        quando->setObjectName(QStringLiteral("cienciaQuando"));
        quando->setFont(ds.text().bodySmall.font());
        paintTextIn(quando, ds.colors().onSurfaceVariant);
        lines->addWidget(quando);
        // The record is compared with the announcement as it was given to this dialog, so the note
        // speaks of the text as it stood then.
        if (earlierVersionAck(c, m_aviso)) {
            auto* note = new PlainLabel(QStringLiteral("Deu ciência sobre uma versão anterior do texto."), record);
            note->setObjectName(QStringLiteral("cienciaVersaoAnterior"));
            QFont italic = ds.text().bodySmall.font();
            italic.setItalic(true);
            note->setFont(italic);
            paintTextIn(note, ds.sem().warning);
            lines->addWidget(note);
        }
        m_list->addWidget(record);
        // Holds the record widgets without the separator lines, so its size equals the number of
        // acknowledgements.
        m_records << record;
    }
}

// Lets the frame place the card first and then limits its height, keeping it centred: a card 100
// pixels over kMaxHeight has its top moved down by 50 and loses the other 50 at the bottom.
void CienciasDialog::placeCard(const QRect& area) {
    AnnouncementDialogFrame::placeCard(area);
    QRect box = card()->geometry();
    if (box.height() > kMaxHeight) {
        // setTop() keeps the bottom edge and so changes the height too; the final height therefore
        // has to be set after it. The other way round the excess would already be 0 and the card
        // would not move down.
        box.setTop(box.top() + (box.height() - kMaxHeight) / 2);
        box.setHeight(kMaxHeight);
        card()->setGeometry(box);
    }
}

// The close button is the one stop here; the records take no part in the Tab order.
QList<QWidget*> CienciasDialog::focusStops() const { return {m_header->closeButton()}; }

// The announcement is taken by value because a reference could end before the coroutine does. The
// task finishes when the dialog reports that it is closed.
QCoro::Task<void> showAnnouncementCiencias(QWidget* context, AnnouncementRepository& repository,
                                           TessuroAnnouncement aviso) {
    auto* dialog = new CienciasDialog(context, repository, std::move(aviso));
    dialog->open();
    co_await awaitDialog(dialog, &AnnouncementDialogFrame::closed, context);
}

// --- confirmation -------------------------------------------------------------

QCoro::Task<bool> askPublishing(QWidget* context, Confirmacao what) {
    const auto ds = DornellDesignSystemX::of(context);
    // Wording, tone and sign all hang on this flag, so any mode but the urgent one gets the texts
    // of an ordinary pop-up.
    const bool urgent = what.modo == AnnouncementMode::popupUrgente;
    QuestionDialog::Question question;
    question.title = urgent ? QStringLiteral("Interromper com pop-up urgente?") : QStringLiteral("Interromper com pop-up?");
    question.yesLabel = urgent ? QStringLiteral("Publicar e cobrar ciência") : QStringLiteral("Publicar pop-up");
    question.yes = urgent ? QuestionDialog::Yes::Harmful : QuestionDialog::Yes::Plain;
    // For an ordinary pop-up the tone is left at the default of Question.
    if (urgent) question.tone = ActionTone::danger;
    question.sign = urgent ? QuestionDialog::Sign::Warning : QuestionDialog::Sign::Information;
    question.noLabel = QStringLiteral("Voltar e revisar");
    question.width = 460;
    auto* dialog = new QuestionDialog(question, context);
    dialog->setObjectName(QStringLiteral("confirmacaoPublicacao"));
    QWidget* card = dialog->card();
    // Captures by reference, which holds because it is called before the coroutine first suspends.
    // The rows appear in the order of the calls.
    const auto row = [&](const QString& label, const QString& value, std::optional<QColor> color) {
        dialog->content()->addWidget(new LinhaResumo(label, value, color, card));
    };
    row(QStringLiteral("Modo"), AnnouncementModeX::label(what.modo), std::nullopt);
    row(QStringLiteral("Empresa"), shownCompany(what.empresa), std::nullopt);
    // The reach stands out in the danger colour when the pop-up is urgent; nullopt leaves the
    // colour to the row.
    row(QStringLiteral("Alcance"), what.alcance, urgent ? std::optional<QColor>(ds.sem().danger) : std::nullopt);
    row(QStringLiteral("Vigência"), QStringLiteral("até ") + what.expires.toString(QStringLiteral("dd/MM/yyyy")),
        std::nullopt);
    auto* description = new PlainLabel(modeDescription(what.modo), card);
    description->setWordWrap(true);
    description->setFont(ds.text().bodySmall.font());
    paintTextIn(description, ds.colors().onSurfaceVariant);
    dialog->content()->addSpacing(8);
    dialog->content()->addWidget(description);
    // Into a local: GCC 12 frees a member of an awaited temporary twice.
    const QuestionDialog::Answer answer = co_await dialog->askFrom(context);
    co_return answer.yes;
}

// --- pickers ------------------------------------------------------------------

DayPicker::DayPicker(QWidget* parent, const DayRange& range, const QString& help)
    : ModalOverlay(parent), m_calendar(new QCalendarWidget), m_ok(nullptr), m_cancel(nullptr) {
    setObjectName(QStringLiteral("seletorDia"));
    auto* card = new PickerCard(this);
    setCard(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(10);
    // Without a help text no label is made, so no empty line or extra spacing stands above the
    // calendar.
    if (!help.isEmpty()) {
        auto* label = new PlainLabel(help, card);
        label->setObjectName(QStringLiteral("seletorAjuda"));
        column->addWidget(label);
    }
    // The calendar is made in the initialiser list, before the card exists, and gets its parent
    // here.
    m_calendar->setParent(card);
    // The range comes before the selection, so an initial day outside it is brought to the nearest
    // end by the calendar.
    m_calendar->setMinimumDate(range.first);
    m_calendar->setMaximumDate(range.last);
    m_calendar->setSelectedDate(range.initial);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    // Month and day names stay in Brazilian Portuguese, like the rest of the texts, whatever the
    // system's language.
    m_calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    FocusRing::attach(m_calendar, 8);
    column->addWidget(m_calendar);
    std::tie(m_cancel, m_ok) = addPickerButtons(card, column);
    connect(m_cancel, &QPushButton::clicked, this, &ModalOverlay::dismiss);
    // The result is stored before dismiss(), so whoever reacts to the closing already finds it. OK
    // and the calendar's activated signal, sent on Enter or a double click, share this path;
    // Cancel goes straight to dismiss().
    const auto accept = [this] {
        m_result = m_calendar->selectedDate();
        dismiss();
    };
    connect(m_ok, &QPushButton::clicked, this, accept);
    connect(m_calendar, &QCalendarWidget::activated, this, accept);
}

// Called here and not left to the base destructor, which runs when this class's members, m_result
// among them, are already gone.
DayPicker::~DayPicker() { closeOnDestruction(); }

void DayPicker::placeCard(const QRect& area) { placeCentred(card(), area); }

QList<QWidget*> DayPicker::focusStops() const { return {m_calendar, m_cancel, m_ok}; }

TimePicker::TimePicker(QWidget* parent, const QTime& initial)
    : ModalOverlay(parent), m_editor(new QTimeEdit), m_ok(nullptr), m_cancel(nullptr) {
    setObjectName(QStringLiteral("seletorHora"));
    auto* card = new PickerCard(this);
    setCard(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 12);
    column->setSpacing(12);
    auto* label = new PlainLabel(QStringLiteral("Horário"), card);
    column->addWidget(label);
    m_editor->setParent(card);
    // The format also decides which parts can be edited: hours from 00 to 23 and minutes, with no
    // seconds.
    m_editor->setDisplayFormat(QStringLiteral("HH:mm"));
    // Seconds are dropped, since the field would keep them unseen and return them: 14:35:20 goes
    // in as 14:35. An invalid time is ignored by the editor, which then stays at midnight.
    m_editor->setTime(QTime(initial.hour(), initial.minute()));
    m_editor->setMinimumHeight(44);
    QFont big = DornellDesignSystemX::of(parent).text().titleLarge.font();
    m_editor->setFont(big);
    FocusRing::attach(m_editor, 8);
    column->addWidget(m_editor);
    std::tie(m_cancel, m_ok) = addPickerButtons(card, column);
    card->setMinimumWidth(280);
    connect(m_cancel, &QPushButton::clicked, this, &ModalOverlay::dismiss);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // As in the day picker, the result has to be there before the overlay closes.
        m_result = m_editor->time();
        dismiss();
    });
}

TimePicker::~TimePicker() { closeOnDestruction(); }

void TimePicker::placeCard(const QRect& area) { placeCentred(card(), area); }

// Lists the stops as they stand on the card, with the editor first.
QList<QWidget*> TimePicker::focusStops() const { return {m_editor, m_cancel, m_ok}; }

}  // namespace avisos_admin
