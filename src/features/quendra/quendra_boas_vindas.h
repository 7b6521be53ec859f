#pragma once

#include "design_system/atoms/pressable_widget.h"
#include "design_system/atoms/recent_heights.h"
#include "features/quendra/cores_do_quendra.h"

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <optional>

class PlainLabel;
class QuendraElidedText;
class QuendraSugestao;
class QVBoxLayout;

// "Olá, " and the first word of the display name, else "Colaborador", and ".".
QString saudacaoDoQuendra(const std::optional<QString>& nomeDoUsuario);
// "01", "02"… for the suggestion at `indice` (from 0).
QString numeroDaSugestao(int indice);

// The welcome block of an empty conversation: centred, at most 640 wide,
// scrollable; the kicker, the greeting, the line about the sources and one
// numbered card per suggested question. A card reports its question with
// sugestaoEscolhida(); the screen sends it (and refuses while busy).
// mostrar() reuses the cards in place, so the focus stays.
class QuendraBoasVindas final : public QScrollArea {
    Q_OBJECT
public:
    static inline const QString kKicker = QStringLiteral("BASE DE CONHECIMENTO DO DEPARTAMENTO");
    static inline const QString kLinha = QStringLiteral(
        "Pergunte sobre normas técnicas, relatórios de ensaio e documentação interna. Cada resposta vem com os "
        "trechos de origem.");
    static constexpr int kMaxWidth = 640;

    struct Valores {
        std::optional<QString> nomeDoUsuario;  // none without a signed-in user
        QStringList sugestoes;                 // the assistant entry's, in its order
        bool operator==(const Valores&) const = default;
    };

    QuendraBoasVindas(Valores valores, CoresDoQuendra cores, QWidget* parent = nullptr);

    void mostrar(const Valores& valores, const CoresDoQuendra& cores);

    QuendraElidedText* kicker() const { return m_kicker; }
    PlainLabel* saudacao() const { return m_saudacao; }
    PlainLabel* linha() const { return m_linha; }
    QList<QuendraSugestao*> sugestoes() const { return m_cards; }

Q_SIGNALS:
    void sugestaoEscolhida(const QString& pergunta);

private:
    void apply();

    Valores m_valores;
    CoresDoQuendra m_cores;
    QWidget* m_content;
    QVBoxLayout* m_cardsColumn;
    QuendraElidedText* m_kicker;
    PlainLabel* m_saudacao;
    PlainLabel* m_linha;
    QList<QuendraSugestao*> m_cards;
};

// One suggestion card: its number, the question (wrapped) and an arrow.
class QuendraSugestao final : public PressableWidget {
    Q_OBJECT
public:
    QuendraSugestao(QWidget* parent = nullptr);
    void setSugestao(const QString& numero, const QString& pergunta, const CoresDoQuendra& cores);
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
