#pragma once

#include "design_system/atoms/pressable_widget.h"
#include "design_system/tokens/status_palette.h"
#include "features/chat_atendimento/data/chamado.h"
#include "widgets/modal_overlay.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class ChatButton;
class Clock;
class CronometroController;
class PlainLabel;
class RoundIconButton;

namespace service_desk_views {
// A font of the theme's family at a pixel size (rounded) and weight.
QFont themeFont(double px, int weight = 400);
// Colours a label's text.
void tint(QWidget* label, const QColor& color);
}  // namespace service_desk_views

// A small badge: the text in `color` on the same colour at 12 %, on one
// line when there is room, wrapped at its words when there is not (the
// ball's panel is narrower than a long badge).
class Selo final : public QWidget {
    Q_OBJECT
public:
    Selo(QString text, StatusTone tone, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    const StatusTone& tone() const { return m_tone; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    StatusTone m_tone;
};

// One ticket of the portfolio: number and title, status and requester, the
// deadline and pending-items badges (drawn at every paint, against now),
// and a play button that starts the stopwatch. The whole row opens the card.
class TicketRow final : public PressableWidget {
    Q_OBJECT
public:
    TicketRow(Chamado chamado, Clock& clock, QWidget* parent = nullptr);
    const Chamado& chamado() const { return m_chamado; }
    // The same ticket as the portfolio now has it: the row is kept, drawn anew.
    void setChamado(Chamado chamado);
    RoundIconButton* playButton() const { return m_play; }
    static inline const QString kPlayTip = QStringLiteral("Iniciar atendimento (cronômetro)");
    // The badge texts with their colours, as drawn now.
    QList<std::pair<QString, StatusTone>> badges() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void playRequested();

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    QColor targetBackground() const override;
    void interactionChanged() override { update(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    int badgesTop() const;
    QList<QRectF> badgeBoxes(const QList<std::pair<QString, StatusTone>>& shown, int width) const;

    Chamado m_chamado;
    Clock& m_clock;
    RoundIconButton* m_play;
};

// The ticket's card: details, ownership, deadline, and its two actions.
class TicketCard final : public QWidget {
    Q_OBJECT
public:
    TicketCard(const Chamado& chamado, bool meuQuandoOmisso, bool collapsible, const QDateTime& now,
               QWidget* parent = nullptr);
    bool isMine() const { return m_meu; }
    ChatButton* startButton() const { return m_start; }  // null unless the user's and open
    ChatButton* useButton() const { return m_use; }
    RoundIconButton* collapseButton() const { return m_collapse; }  // null unless collapsible
    QList<Selo*> badges() const;
    QString texts() const;  // every label's text, for tests

    static inline const QString kStart = QStringLiteral("Iniciar atendimento");
    static inline const QString kUse = QStringLiteral("Usar na conversa");

Q_SIGNALS:
    void iniciar();
    void use();
    void collapse();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_meu = false;
    QColor m_band;
    ChatButton* m_start = nullptr;
    ChatButton* m_use = nullptr;
    RoundIconButton* m_collapse = nullptr;
};

// The running stopwatch over the conversation: the ticket, the time so far,
// the warning colour past 8 hours, and "Parar e apontar". It reads the
// clock at each paint, so the panel's 1 s tick repaints only this bar. The
// text is shown whole, wrapped onto more lines where one is not enough
// (the forgotten stopwatch's warning, in the ball's narrower panel).
class CronometroBar final : public QWidget {
    Q_OBJECT
public:
    CronometroBar(CronometroController& cronometro, Clock& clock, QWidget* parent = nullptr);
    // The text as drawn now.
    QString text() const;
    bool forgotten() const;
    ChatButton* stopButton() const { return m_stop; }
    int paints() const { return m_paints; }
    static inline const QString kStop = QStringLiteral("Parar e apontar");
    // The time moved or the stopwatch changed: a repaint, and a new layout
    // only when the text now takes another height.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void parar();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    StatusTone tone() const;
    // Where the text goes in a bar of this size: right of the icon, left of the button.
    QRect textBox(QSize size) const;

    CronometroController& m_cronometro;
    Clock& m_clock;
    ChatButton* m_stop;
    int m_paints = 0;
};

// A print waiting to go: its thumbnail (made with the print, cut to
// 56 × 42) and a remove button. It decodes nothing.
class PrintThumb final : public QWidget {
    Q_OBJECT
public:
    PrintThumb(const QImage& thumbnail, QWidget* parent = nullptr);
    const QPixmap& picture() const { return m_picture; }
    ChatButton* removeButton() const { return m_remove; }
    static inline const QString kRemoveTip = QStringLiteral("Remover print");

Q_SIGNALS:
    void remove();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    ChatButton* m_remove;
};

