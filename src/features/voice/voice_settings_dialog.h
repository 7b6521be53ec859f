#pragma once

#include "widgets/modal_overlay.h"

#include <QCoro/QCoroTask>

class PlainLabel;
class QPushButton;
class ToggleSwitch;
class VoiceSettingsController;

// "Configurações de voz": one switch, "Ler respostas em voz alta", showing
// and flipping the read-aloud setting (stored at once), and "Fechar".
//
// A card laid over its parent's window (ModalOverlay): Tab goes between the
// switch and "Fechar", Space or Enter presses them, Escape or a click beside
// the card closes it, and the focus goes back to where it was.
class VoiceSettingsDialog final : public ModalOverlay {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Configurações de voz");
    static inline const QString kReadAloud = QStringLiteral("Ler respostas em voz alta");
    static inline const QString kClose = QStringLiteral("Fechar");
    static constexpr int cardWidth = 360;
    static constexpr int cornerRadius = 28;

    // Over `parent`'s window; hidden until open().
    VoiceSettingsDialog(VoiceSettingsController& settings, QWidget* parent);
    ~VoiceSettingsDialog() override;

    // Opens one over `context`'s window and waits, without a nested event
    // loop, until it closes or `context` goes away.
    static QCoro::Task<void> ask(QWidget* context, VoiceSettingsController& settings);

    // open() puts the focus on the switch; "Fechar" is dismiss().
    ToggleSwitch* readAloudSwitch() const { return m_switch; }
    QPushButton* closeButton() const { return m_close; }

Q_SIGNALS:
    // Emitted once, with the setting as it was left.
    void closed(bool readAloud);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override;

private:
    VoiceSettingsController& m_settings;
    PlainLabel* m_title = nullptr;
    PlainLabel* m_label = nullptr;
    ToggleSwitch* m_switch = nullptr;
    QPushButton* m_close = nullptr;
};
