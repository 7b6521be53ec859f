#include "features/voice/voice_settings_dialog.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/toggle_switch.h"
#include "design_system/theme/theme.h"
#include "features/voice/voice_settings_controller.h"
#include "widgets/await_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The rounded card on the theme's raised surface.
class Card final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const auto ds = DornellDesignSystemX::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), VoiceSettingsDialog::cornerRadius, VoiceSettingsDialog::cornerRadius);
        p.fillPath(shape, ds.colors().surfaceContainerHigh);
    }
};

}  // namespace

VoiceSettingsDialog::VoiceSettingsDialog(VoiceSettingsController& settings, QWidget* parent)
    : QWidget(parent->window()), m_settings(settings) {
    setObjectName(QStringLiteral("voiceSettingsDialog"));
    setFocusPolicy(Qt::StrongFocus);
    hide();

    const auto ds = DornellDesignSystemX::of(this);
    m_card = new Card(this);
    m_card->setObjectName(QStringLiteral("voiceSettingsCard"));
    m_card->setFixedWidth(cardWidth);

    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);

    m_title = new PlainLabel(kTitle, m_card);
    m_title->setObjectName(QStringLiteral("voiceSettingsTitle"));
    m_title->setFont(ds.text().headlineSmall.font());
    column->addWidget(m_title);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_label = new PlainLabel(kReadAloud, m_card);
    m_label->setFont(ds.text().bodyLarge.font());
    m_label->setWordWrap(true);
    m_switch = new ToggleSwitch(m_card);
    m_switch->setObjectName(QStringLiteral("readAloudSwitch"));
    m_switch->setText(kReadAloud);
    m_switch->setChecked(m_settings.state());
    m_label->setBuddy(m_switch);
    row->addWidget(m_label, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(row);

    m_close = new QPushButton(kClose, m_card);
    m_close->setObjectName(QStringLiteral("voiceSettingsClose"));
    m_close->setProperty(ThemeVariant::property, ThemeVariant::text);
    m_close->setAutoDefault(false);
    m_close->setDefault(false);
    m_close->setFocusPolicy(Qt::StrongFocus);
    KeyboardPress::onEnter(m_close);
    FocusRing::attach(m_close, 20);
    column->addWidget(m_close, 0, Qt::AlignRight);

    // The switch shows the setting, whoever changes it; a press asks the
    // controller, which stores the new value.
    connect(m_switch, &QAbstractButton::clicked, this, [this] {
        m_settings.toggle();
        m_switch->setChecked(m_settings.state());
    });
    connect(&m_settings, &VoiceSettingsController::stateChanged, m_switch, &QAbstractButton::setChecked);
    connect(m_close, &QPushButton::clicked, this, &VoiceSettingsDialog::dismiss);

    parentWidget()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_closed || !isVisible() || !now || now == this || isAncestorOf(now) || now->window() != window()) return;
        m_switch->setFocus(Qt::OtherFocusReason);
    });
    coverWindow();
}

VoiceSettingsDialog::~VoiceSettingsDialog() {
    if (!m_closed) {
        m_closed = true;
        Q_EMIT closed(m_settings.state());
    }
}

QCoro::Task<void> VoiceSettingsDialog::ask(QWidget* context, VoiceSettingsController& settings) {
    if (!context) co_return;
    auto* dialog = new VoiceSettingsDialog(settings, context);
    dialog->open();
    co_await awaitDialog(dialog, &VoiceSettingsDialog::closed, context);
}

void VoiceSettingsDialog::open() {
    if (m_closed || isVisible()) return;
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() == window()) m_returnFocus = focused;
    coverWindow();
    raise();
    show();
    m_switch->setFocus(Qt::OtherFocusReason);
}

void VoiceSettingsDialog::dismiss() {
    if (m_closed) return;
    m_closed = true;
    Q_EMIT closed(m_settings.state());
    // Not from inside the button's own click.
    QTimer::singleShot(0, this, &VoiceSettingsDialog::finishClosing);
}

void VoiceSettingsDialog::finishClosing() {
    const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
    hide();
    if (hadFocus && m_returnFocus && m_returnFocus->isVisible() && m_returnFocus->isEnabled())
        m_returnFocus->setFocus(Qt::OtherFocusReason);
}

void VoiceSettingsDialog::coverWindow() {
    setGeometry(parentWidget()->rect());
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
}

void VoiceSettingsDialog::paintEvent(QPaintEvent*) {
    // Over what the window shows; the card paints itself on top.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 0x8A));
}

void VoiceSettingsDialog::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!m_card->geometry().contains(event->position().toPoint())) dismiss();
}

void VoiceSettingsDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool VoiceSettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && !m_closed) {
        if (event->type() == QEvent::Resize) coverWindow();
        if (event->type() == QEvent::ChildAdded && isVisible())
            QTimer::singleShot(0, this, [this] { if (!m_closed && isVisible()) raise(); });
    }
    return QWidget::eventFilter(watched, event);
}

bool VoiceSettingsDialog::focusNextPrevChild(bool next) {
    // Round the card, never out to the window behind.
    const QList<QWidget*> stops{m_switch, m_close};
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : ((at + (next ? 1 : -1)) % count + count) % count;
    stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
