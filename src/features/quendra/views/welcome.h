#pragma once

#include "design_system/atoms/pressable_widget.h"
#include "design_system/atoms/recent_heights.h"
#include "features/quendra/views/colors.h"

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <optional>

class PlainLabel;
class ElidedText;
class QuendraSuggestion;
class QVBoxLayout;

// "Olá, " and the first word of the display name, else "Colaborador", and ".".
QString quendraGreeting(const std::optional<QString>& userName);
// "01", "02"… for the suggestion at `index` (from 0).
QString suggestionNumber(int index);

// The welcome block of an empty conversation: centred, at most 640 wide,
// scrollable; the kicker, the greeting, the line about the sources and one
// numbered card per suggested question. A card reports its question with
// suggestionChosen(); the screen sends it (and refuses while busy).
// present() reuses the cards in place, so the focus stays.
class QuendraWelcome final : public QScrollArea {
    Q_OBJECT
public:
    static inline const QString kKicker = QStringLiteral("BASE DE CONHECIMENTO DO DEPARTAMENTO");
    static inline const QString kTagline = QStringLiteral(
        "Pergunte sobre normas técnicas, relatórios de ensaio e documentação interna. Cada resposta vem com os "
        "trechos de origem.");
    static constexpr int kMaxWidth = 640;

    struct Values {
        std::optional<QString> userName;  // none without a signed-in user
        QStringList suggestions;                 // the assistant entry's, in its order
        bool operator==(const Values&) const = default;
    };

    QuendraWelcome(Values valores, CoresDoQuendra cores, QWidget* parent = nullptr);

    void present(const Values& valores, const CoresDoQuendra& cores);

    ElidedText* kicker() const { return m_kicker; }
    PlainLabel* greeting() const { return m_greeting; }
    PlainLabel* linha() const { return m_linha; }
    QList<QuendraSuggestion*> suggestions() const { return m_cards; }

Q_SIGNALS:
    void suggestionChosen(const QString& pergunta);

private:
    void apply();

    Values m_valores;
    CoresDoQuendra m_cores;
    QWidget* m_content;
    QVBoxLayout* m_cardsColumn;
    ElidedText* m_kicker;
    PlainLabel* m_greeting;
    PlainLabel* m_linha;
    QList<QuendraSuggestion*> m_cards;
};

// One suggestion card: its number, the question (wrapped) and an arrow.
class QuendraSuggestion final : public PressableWidget {
    Q_OBJECT
public:
    QuendraSuggestion(QWidget* parent = nullptr);
    void setSuggestion(const QString& numero, const QString& pergunta, const CoresDoQuendra& cores);
    const QString& numero() const { return m_numero; }
    const QString& pergunta() const { return m_pergunta; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QColor targetBackground() const override;

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;

private:
    QString m_numero;
    QString m_pergunta;
    CoresDoQuendra m_cores;
    // By width: the layout's and the size hint's.
    mutable RecentHeights<int, 4> m_measured;
};
