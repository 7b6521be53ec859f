/*
 * Builds a modal card with a switch bound to the read-aloud setting and a close button. The
 * controller holds the value: a click goes to it, and its stateChanged signal comes back to the
 * switch. ask() creates and opens a dialog, then suspends until closed is emitted or the context
 * goes away. The dialog keeps a reference to the controller, which must therefore outlive it.
 */
#include "features/voice/voice_settings_dialog.h"

#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/keyboard_press.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/toggle_switch.h"
#include "design_system/theme/theme.h"
#include "features/voice/voice_settings_controller.h"
#include "widgets/await_dialog.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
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
    : ModalOverlay(parent), m_settings(settings) {
    setObjectName(QStringLiteral("voiceSettingsDialog"));

    const auto ds = DornellDesignSystemX::of(this);
    auto* card = new Card(this);
    card->setObjectName(QStringLiteral("voiceSettingsCard"));
    card->setFixedWidth(cardWidth);
    setCard(card);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);

    m_title = new PlainLabel(kTitle, card);
    m_title->setObjectName(QStringLiteral("voiceSettingsTitle"));
    m_title->setFont(ds.text().headlineSmall.font());
    column->addWidget(m_title);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_label = new PlainLabel(kReadAloud, card);
    m_label->setFont(ds.text().bodyLarge.font());
    m_label->setWordWrap(true);
    m_switch = new ToggleSwitch(card);
    m_switch->setObjectName(QStringLiteral("readAloudSwitch"));
    m_switch->setText(kReadAloud);
    m_switch->setChecked(m_settings.state());
    m_label->setBuddy(m_switch);
    row->addWidget(m_label, 1);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addLayout(row);

    m_close = new QPushButton(kClose, card);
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
        // A checkable button flips itself before clicked arrives, so the setting is read back
        // after the toggle and the controller has the last word. setChecked() emits no clicked
        // signal, so neither the read-back nor the stateChanged connection can start a loop.
        m_settings.toggle();
        m_switch->setChecked(m_settings.state());
    });
    connect(&m_settings, &VoiceSettingsController::stateChanged, m_switch, &QAbstractButton::setChecked);
    connect(m_close, &QPushButton::clicked, this, &VoiceSettingsDialog::dismiss);

    coverWindow();
}

// Needed in this destructor: once it has finished, a virtual call from the base no longer reaches
// announceClosed() here.
VoiceSettingsDialog::~VoiceSettingsDialog() { closeOnDestruction(); }

QCoro::Task<void> VoiceSettingsDialog::ask(QWidget* context, VoiceSettingsController& settings) {
    if (!context) co_return;
    auto* dialog = new VoiceSettingsDialog(settings, context);
    dialog->open();
    co_await awaitDialog(dialog, &VoiceSettingsDialog::closed, context);
}

// Reads the controller at the moment of closing, so changes made elsewhere while the dialog was
// open count too.
void VoiceSettingsDialog::announceClosed() { Q_EMIT closed(m_settings.state()); }

void VoiceSettingsDialog::placeCard(const QRect& area) {
    // The card's height depends on its contents, so it is sized first and centred after. In an
    // area 1000 wide and 700 high, a card of 360 by 200 lands at x = 320, y = 250.
    card()->adjustSize();
    card()->move((area.width() - card()->width()) / 2, (area.height() - card()->height()) / 2);
}

QList<QWidget*> VoiceSettingsDialog::focusStops() const { return {m_switch, m_close}; }
