#pragma once

#include "design_system/molecules/snack_bar.h"
#include "features/suggestions/state/session_mark.h"
#include "features/suggestions/data/suggestion.h"
#include "widgets/modal_overlay.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class EfButton;
class EfCanvas;
class PlainLabel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class SuggestionAreasProvider;
class SuggestionAreasWatch;
class SuggestionsNotifier;

// What the EF dialog reads and sends through.
struct SuggestionDialogDeps {
    // The shared EF list, created on first use.
    std::function<SuggestionsNotifier&()> suggestions;
    SuggestionAreasProvider* areas = nullptr;
    // The signed-in user's display name, shown in the preview.
    QString requester;
    // Where the thanks show once the dialog closed; none: a snack of its own
    // over the window.
    QPointer<SnackBar> resultSnack;
    // The session it was opened in: it closes when the person changes, and
    // sends nothing for a session that is over.
    SessionMark session;
};

// Writing an EF: the kind and its answers, how the area measures the work
// today, then a preview of the document before "Enviar EF". A card laid over
// the window (ModalOverlay); Escape, a press beside the card or "Cancelar"
// close it, also while a send runs (the EF is still sent, without a word).
// Nothing is kept once it closes.
class SuggestionDialog final : public ModalOverlay {
    Q_OBJECT
public:
    enum class Step { form, preview };
    // One answer of a form.
    struct Question;

    static constexpr int maxWidth = 560;
    static constexpr int maxHeight = 720;
    static constexpr int windowMargin = 24;
    static constexpr int cornerRadius = 20;

    static inline const QString kAreaMissing = QStringLiteral("Selecione (ou informe) a área/setor.");
    static inline const QString kBotIncomplete =
        QStringLiteral("Preencha ao menos: nome, necessidade e funcionalidades.");
    static inline const QString kImprovementIncomplete =
        QStringLiteral("Preencha ao menos: título, situação atual e melhoria proposta.");
    static inline const QString kBotSent = QStringLiteral("EF do assistente enviada para o TI. Obrigado!");
    static inline const QString kImprovementSent = QStringLiteral("EF de melhoria enviada. Obrigado!");
    static inline const QString kServerOutdated =
        QStringLiteral("Servidor ainda não atualizado — sugestões indisponíveis no momento.");
    static inline const QString kSendFailed = QStringLiteral("Não foi possível enviar. Tente novamente.");

    SuggestionDialog(QWidget* over, SuggestionDialogDeps deps);
    ~SuggestionDialog() override;

    SuggestionCategory category() const { return m_category; }
    Step step() const { return m_step; }
    bool isSending() const { return m_sending; }
    const std::optional<Json>& spec() const { return m_spec; }
    const std::optional<QString>& selectedArea() const { return m_selectedArea; }
    QString baselineTipo() const { return m_baselineTipo; }
    QString baselinePeriodo() const { return m_baselinePeriodo; }
    // The chosen area, else the free text trimmed.
    QString areaValue() const;
    // The current kind's answers, every key present, in the wire's order.
    Json buildSpec() const;

    // The answer field of a spec key ("titulo"… of the current kind;
    // "area" the free text, "baseline_valor" the value).
    QWidget* field(const QString& key) const;
    QComboBox* areaList() const { return m_areaList; }
    QComboBox* periodList() const { return m_periodList; }
    EfButton* categoryChip(SuggestionCategory category) const;
    EfButton* metricChip(const QString& tipo) const;
    EfButton* primaryButton() const { return m_primary; }
    EfButton* secondaryButton() const { return m_secondary; }
    PlainLabel* title() const { return m_title; }
    EfCanvas* canvas() const { return m_canvas; }
    SnackBar* snackBar() const { return m_snack; }

    void setCategory(SuggestionCategory category);
    void setBaselineTipo(const QString& tipo);
    // "Visualizar EF": the checks, then the preview.
    void goPreview();
    // "Enviar EF".
    void send();
    void backToForm();

Q_SIGNALS:
    // Once, when it closes: the thanks to show, empty when nothing was sent.
    void closed(const QString& thanks);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override;

private:
    QWidget* header();
    QWidget* formStep();
    QWidget* melhoriaForm();
    QWidget* botForm();
    QWidget* kindForm(const QString& hintText, const QList<Question>& questions, const QString& prefix,
                      QHash<QString, QWidget*>& fields, QVBoxLayout** areaSlot);
    QWidget* hint(const QString& text, QWidget* parent);
    QWidget* fieldRow(const QString& label, QWidget* answer, QWidget* parent);
    QWidget* areaSelector();
    QWidget* baselineBox();
    QWidget* footer();
    void refresh();
    void refreshAreas();
    void showPreview();
    void finishSend(std::optional<QString> failure);

    SuggestionDialogDeps m_deps;
    std::unique_ptr<SuggestionAreasWatch> m_areasWatch;
    SuggestionCategory m_category = SuggestionCategory::melhoria;
    Step m_step = Step::form;
    bool m_sending = false;
    std::optional<Json> m_spec;
    std::optional<QString> m_selectedArea;
    QString m_baselineTipo = QStringLiteral("tempo");
    QString m_baselinePeriodo = QStringLiteral("por dia");
    QString m_thanks;

    QWidget* m_headerBox = nullptr;
    PlainLabel* m_title = nullptr;
    PlainLabel* m_subtitle = nullptr;
    int m_headerIcon = 0;
    QScrollArea* m_scroll = nullptr;
    QStackedWidget* m_steps = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_preview = nullptr;
    QWidget* m_melhoria = nullptr;
    QWidget* m_bot = nullptr;
    EfCanvas* m_canvas = nullptr;
    EfButton* m_melhoriaChip = nullptr;
    EfButton* m_botChip = nullptr;
    QList<std::pair<QString, EfButton*>> m_metricChips;
    QHash<QString, QWidget*> m_melhoriaFields;
    QHash<QString, QWidget*> m_botFields;
    // One area selector, moved into the form on show.
    QWidget* m_areaBox = nullptr;
    QVBoxLayout* m_melhoriaAreaSlot = nullptr;
    QVBoxLayout* m_botAreaSlot = nullptr;
    QWidget* m_areaTextFrame = nullptr;
    QLineEdit* m_areaText = nullptr;
    QComboBox* m_areaList = nullptr;
    QLineEdit* m_baselineValue = nullptr;
    QComboBox* m_periodList = nullptr;
    QWidget* m_footerBox = nullptr;
    EfButton* m_secondary = nullptr;
    EfButton* m_primary = nullptr;
    SnackBar* m_snack = nullptr;
};

// Opens the EF dialog over `over`'s window and returns once it closed,
// after showing the thanks of a sent EF; nothing once `over` is gone.
QCoro::Task<void> showSuggestionDialog(QWidget* over, SuggestionDialogDeps deps);
