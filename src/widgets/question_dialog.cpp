#include "widgets/question_dialog.h"

#include "design_system/atoms/plain_label.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "widgets/dialog_pieces.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

QuestionDialog::QuestionDialog(const QString& title, const QString& text, const QString& yesLabel, Yes yes,
                               QWidget* parent)
    : ModalOverlay(parent), m_panel(new QWidget(this)) {
    setObjectName(QStringLiteral("questionDialog"));
    const auto ds = DornellDesignSystemX::of(this);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(24, 22, 20, 14);
    column->setSpacing(14);
    column->addWidget(dialog_pieces::titleLabel(title, m_panel));
    m_text = new PlainLabel(text, m_panel);
    m_text->setObjectName(QStringLiteral("questionText"));
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ds.colors().onSurfaceVariant.name()));
    column->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_no = dialog_pieces::textButton(kCancelar, m_panel);
    m_no->setObjectName(QStringLiteral("questionNo"));
    m_yes = dialog_pieces::filledButton(yesLabel, yes == Yes::Harmful ? ds.colors().error : ds.colors().primary,
                                        yes == Yes::Harmful ? ds.colors().onError : ds.colors().onPrimary,
                                        std::nullopt, m_panel);
    m_yes->setObjectName(QStringLiteral("questionYes"));
    connect(m_no, &QAbstractButton::clicked, this, [this] { answer(false); });
    connect(m_yes, &QAbstractButton::clicked, this, [this] { answer(true); });
    buttons->addWidget(m_no);
    buttons->addWidget(m_yes);
    column->addLayout(buttons);
    setCard(m_panel);
}

QuestionDialog::~QuestionDialog() { closeOnDestruction(); }

void QuestionDialog::answer(bool yes) {
    if (m_answered) return;
    m_answered = true;
    Q_EMIT answered(yes);
    dismiss();
}

void QuestionDialog::announceClosed() {
    if (m_answered) return;
    m_answered = true;
    Q_EMIT answered(false);
}

QList<QWidget*> QuestionDialog::focusStops() const { return {m_no, m_yes}; }

void QuestionDialog::placeCard(const QRect& area) { dialog_pieces::placeCentred(m_panel, area, 420); }

void QuestionDialog::paintEvent(QPaintEvent* event) {
    ModalOverlay::paintEvent(event);
    QPainter p(this);
    dialog_pieces::paintCard(p, m_panel->geometry(), DornellDesignSystemX::of(this));
}
