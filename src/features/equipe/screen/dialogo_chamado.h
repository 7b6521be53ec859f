#pragma once

#include "features/chat_atendimento/data/chamado.h"
#include "widgets/modal_overlay.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

class Clock;
class EquipeRepository;
class SignedInPerson;
class TicketDetailNotifier;
class PlainLabel;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class RoundIconButton;
class SmallSpinner;

// One ticket of a queue as the back end reads it: number, status, title,
// deadline, the main fields and the opening description. Looked up again at
// each opening by its own holder, which dies with it: a lookup that answers
// after the dialog closed lands nowhere. A change of person closes it.
class DialogoChamado final : public ModalOverlay {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;
    static constexpr int kMaxHeight = 620;

    // Takes `detail` over and looks `codigo` up through it.
    DialogoChamado(TicketDetailNotifier* detail, const Clock& clock, qint64 codigo, QWidget* parent);
    ~DialogoChamado() override;

    enum class State { loading, falha, corpo };
    State state() const { return m_state; }
    qint64 codigo() const { return m_codigo; }
    PlainLabel* numero() const { return m_numero; }
    PlainLabel* status() const { return m_status; }
    PlainLabel* title() const { return m_title; }
    RoundIconButton* closeButton() const { return m_closeButton; }
    QWidget* corpo() const { return m_corpo; }
    QScrollArea* scrollArea() const { return m_scrollArea; }

    // The rows shown ("Atendente", "Cliente"…), in order.
    QStringList labels() const;

Q_SIGNALS:
    void closed(bool);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void showFailure();
    void showBody(const Chamado& chamado);
    void replaceBody(QWidget* corpo);

    TicketDetailNotifier* m_detail;
    qint64 m_codigo;
    const Clock& m_clock;
    State m_state = State::loading;
    QWidget* m_card = nullptr;
    PlainLabel* m_numero = nullptr;
    PlainLabel* m_status = nullptr;
    PlainLabel* m_title = nullptr;
    RoundIconButton* m_closeButton = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_corpo = nullptr;
    QWidget* m_failureClose = nullptr;
    QStringList m_labels;
    bool m_announced = false;
};

// Opens the detail of ticket `codigo` over `parent`'s window; completes when it closes.
QCoro::Task<void> abrirDetalheDoChamado(QWidget* parent, EquipeRepository& repository, SignedInPerson& person,
                                        const Clock& clock, qint64 codigo);
