#pragma once

#include "core/async/late_answer_guard.h"
#include "features/quendra/views/colors.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class PlainLabel;
class QuendraCloseButton;
class ElidedText;
class QuendraProgressPill;
class QuendraTextButton;
class QuendraWrapRow;
class QVBoxLayout;
class TextBlock;

// The card the conversation shows for an offer, a failure or a document
// generation: indented like the answers, a kicker in the card's colour, an
// optional title, its lines, an optional progress bar, a wrapping row of
// buttons and, when it can be dismissed, a close button at its right.
// Built once; present() changes only what differs and reuses the buttons in
// place, so a focused button keeps the focus across a re-publish.
class QuendraCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIndent = 32 + 12;  // the answers' avatar and its gap
    static inline const QString kDismissHint = QStringLiteral("Dispensar aviso");

    struct Action {
        enum class Style { filled, text };
        Style style = Style::text;
        QString rotulo;
        // What a press does: a plain call, or a task during which further
        // presses of this button are ignored. Neither: the button is disabled.
        std::function<void()> aoTocar;
        std::function<QCoro::Task<void>()> task;
    };

    struct Values {
        QColor color;  // the colour of the card's kind
        QString rotulo;
        std::optional<QString> titulo;
        QStringList linhas;
        QList<Action> acoes;
        std::optional<double> progresso;  // 0 to 1
        std::function<void()> aoDispensar;
    };

    QuendraCard(CoresDoQuendra cores, Values valores, QWidget* parent = nullptr);

    void present(const CoresDoQuendra& cores, const Values& valores);

    const Values& valores() const { return m_valores; }
    ElidedText* kicker() const { return m_kicker; }
    PlainLabel* titulo() const { return m_titulo; }
    QList<TextBlock*> linhas() const;
    QuendraProgressPill* barra() const { return m_barra; }
    // The visible action buttons, in order.
    QList<QuendraTextButton*> buttons() const;
    QuendraCloseButton* dismissButton() const { return m_fechar; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply(bool first);
    void applyColours();
    void press(int index);

    CoresDoQuendra m_cores;
    Values m_valores;
    QVBoxLayout* m_column;
    ElidedText* m_kicker;
    PlainLabel* m_titulo;
    QWidget* m_linesHost;
    QVBoxLayout* m_lines;
    QuendraProgressPill* m_barra;
    QWidget* m_actionsHost;
    QuendraWrapRow* m_actions;
    QList<QuendraTextButton*> m_buttons;
    QuendraCloseButton* m_fechar;
    QSet<int> m_running;  // buttons whose task has not ended
    LateAnswerGuard m_guard;  // last: goes first
};

// A thin pill filled to a fraction in the accent over a faint accent track.
class QuendraProgressPill final : public QWidget {
public:
    explicit QuendraProgressPill(QWidget* parent = nullptr);
    double valor() const { return m_valor; }
    void setValue(double valor);
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {200, 5}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_valor = 0;
    QColor m_color;
};
