#pragma once

#include "core/async/late_answer_guard.h"
#include "features/quendra/views/colors.h"
#include "features/quendra/state/docs_state.h"
#include "features/quendra/views/step.h"
#include "widgets/modal_overlay.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>

#include <tuple>

class PlainLabel;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QuendraCloseButton;
class QuendraDocsController;

// The "Gerar documento" dialog over the document assistant's window: one
// step at a time of the controller's state (catalogue, seed, wait, form and
// the later steps). Its own state lives only while it is open.
//
// A card laid over the window (ModalOverlay): Tab goes round the card's
// controls in reading order, Escape or a click beside the card closes it, and
// the focus goes back to where it was. A focused control that is disabled
// (a button while its work runs) leaves the focus on its own part of the
// step rather than on the first stop, and gets it back once enabled, unless
// the focus went elsewhere meanwhile.
class QuendraDocumentosModal final : public ModalOverlay {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Gerar documento");
    static constexpr int maxWidth = 680;
    static constexpr int maxHeight = 720;
    static constexpr int windowMargin = 40;
    static constexpr int cornerRadius = 16;

    // Shows the dialog over `host`'s window and returns once it closed
    // (click outside, Esc, or a close button), or once `host` is gone.
    static QCoro::Task<void> abrir(QWidget* host, QuendraDocsController& controller, CoresDoQuendra cores);

    // Over `host`'s window; hidden until open().
    QuendraDocumentosModal(QWidget* host, QuendraDocsController& controller, CoresDoQuendra cores);
    ~QuendraDocumentosModal() override;

    // Closes it, as its close button does; its own fields are released.
    void fechar() { dismiss(); }
    bool isOpen() const { return !isClosed(); }

    PlainLabel* subtitulo() const { return m_subtitle; }
    QWidget* errorBox() const { return m_errorBox; }
    QWidget* noticeBox() const { return m_noticeBox; }
    QScrollArea* corpo() const { return m_scroll; }
    QWidget* rodape() const { return m_footer; }
    QuendraCloseButton* closeButton() const { return m_close; }
    // The step on show, and the view of a step once it was shown.
    DialogStep* etapa() const;
    DialogStep* etapa(PassoDoDocumento passo) const { return m_steps.value(passo); }
    const ModalState& estado() const { return m_estado; }

Q_SIGNALS:
    // Emitted once, when the dialog closes.
    void closed(bool);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override;
    void opened() override;
    void hidden() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void render(const QuendraDocsState& state);
    DialogStep* stepFor(PassoDoDocumento passo);
    void showBoxes(const QuendraDocsState& state);
    void propor(const QuendraDocsState& state);
    void releaseFormFields();
    void releaseAllFields();
    // Where a control stands in the reading order: part of the card, line, column.
    std::tuple<int, int, int> readingPlace(const QWidget* w) const;
    void parkFocus(QWidget* disabled);
    void endPark();

    QuendraDocsController& m_controller;
    CoresDoQuendra m_cores;
    ModalState m_estado;
    QMap<PassoDoDocumento, DialogStep*> m_steps;
    std::optional<PassoDoDocumento> m_shown;

    QWidget* m_header = nullptr;
    PlainLabel* m_title = nullptr;
    PlainLabel* m_subtitle = nullptr;
    QuendraCloseButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_bodyContent = nullptr;
    QWidget* m_errorBox = nullptr;
    QVBoxLayout* m_errorLines = nullptr;
    QWidget* m_noticeBox = nullptr;
    PlainLabel* m_noticeText = nullptr;
    QVBoxLayout* m_stepsColumn = nullptr;
    QWidget* m_footer = nullptr;
    QHBoxLayout* m_footerRow = nullptr;
    // The focused control that was disabled, and the widget keeping the focus for it.
    QPointer<QWidget> m_parkedFrom;
    QPointer<QWidget> m_parkedOn;
    LateAnswerGuard m_guard;  // last: goes first
};
