#pragma once

#include "design_system/atoms/pressable_widget.h"
#include "features/equipe/state/equipe_texts.h"
#include "features/equipe/data/visao_da_equipe.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class LazyCardColumn;
class QAbstractScrollArea;
class QVBoxLayout;

// The drawn pieces of the team view. Every text from the server is drawn as
// text, never read as markup; colours are read from the theme at each paint.
namespace equipe_parts {

enum class Icon {
    back, group, refresh, chatFilled, chatEmpty, close, send, northEast, chevronRight,
    chevronDown, cloudSyncing, cloudOff, lock, question, error, personOff, warning, clock,
};
QString iconPath(Icon icon);
QPixmap iconPixmap(Icon icon, int size, const QColor& color, const QWidget* on);
Icon iconFor(equipe_texts::NoticeIcon icon);

// The colour of an age class: warning and danger from the status palette (the
// ink for a text, the strong colour for a bar or a swatch), else `normal`.
enum class AgeUse { text, bar };
QColor ageClassColor(AgeClass ageClass, AgeUse use, const QWidget* on, const QColor& normal);

// A rounded ground in one colour, with a hairline edge when `edge` is not
// transparent: the boxes, bubbles and lists of the view, painted instead of
// a style sheet. The owner rebuilds it on a change of theme.
class TintedGround final : public QWidget {
public:
    TintedGround(QColor fill, QColor edge, qreal radius, QWidget* parent);
    const QColor& fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_fill;
    QColor m_edge;
    qreal m_radius;
};

// A one-pixel line between rows, in the theme's outline.
QWidget* hairline(QWidget* parent);

// An icon, a bold centred title and a centred text at most 420 wide.
QWidget* aviso(const equipe_texts::Aviso& aviso, QWidget* parent);

// A summary card: a small label over a large number, red when `destaque`.
class Cartao final : public QWidget {
    Q_OBJECT
public:
    Cartao(QString label, qint64 numero, bool destaque, QWidget* parent = nullptr);
    const QString& label() const { return m_label; }
    qint64 numero() const { return m_numero; }
    bool destaque() const { return m_destaque; }
    QColor numberColor() const;
    QSize sizeHint() const override { return {160, 76}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    qint64 m_numero;
    bool m_destaque;
};

// "Chamados abertos por pessoa": the legend and one bar per agent of
// `porVolume` with open tickets, as long as its share of the largest queue.
class Grafico final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameColumn = 108;
    static constexpr int kNumberColumn = 26;
    static constexpr int kBarHeight = 14;

    explicit Grafico(const TimeDaEquipe& time, QWidget* parent = nullptr);
    // The agents drawn, in order.
    const QList<FilaDoAtendente>& bars() const { return m_bars; }
    // The room a bar may fill, at the widget's width now.
    double freeWidth() const;
    QRectF barra(int index) const;
    QColor barColor(int index) const;
    QColor nameColor(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<FilaDoAtendente> m_bars;
    qint64 m_maiorFila;
};

// An agent's row: chevron (when it has tickets), name, counts and the two
// number columns. Only a row with tickets takes the focus and a press.
class AgentRow final : public PressableWidget {
    Q_OBJECT
public:
    AgentRow(FilaDoAtendente fila, bool expandido, QWidget* parent = nullptr);
    const FilaDoAtendente& fila() const { return m_fila; }
    bool expandido() const { return m_expandido; }
    bool expandable() const { return !m_fila.chamados.isEmpty(); }
    QString resumo() const;
    QColor medianColor() const;
    QColor nameColor() const;
    QSize sizeHint() const override { return {400, 60}; }

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    QColor targetBackground() const override;
    void interactionChanged() override { update(); }

private:
    FilaDoAtendente m_fila;
    bool m_expandido;
};

// One open ticket: its number, title (two lines at most), client and
// service, and its age. A press opens its detail.
class QueueTicketRow final : public PressableWidget {
    Q_OBJECT
public:
    explicit QueueTicketRow(ChamadoDaFila chamado, QWidget* parent = nullptr);
    const ChamadoDaFila& chamado() const { return m_chamado; }
    QString shownTitle() const;
    QString detail() const { return m_detail; }
    QColor daysColor() const;
    bool boldDays() const { return m_chamado.dias >= 30; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    QColor targetBackground() const override;
    void interactionChanged() override { update(); }

private:
    QStringList titleLines(int width) const;
    QRect titleRect(int width) const;

    ChamadoDaFila m_chamado;
    QString m_detail;
    // The title's lines at the width last asked: layouts ask again and again.
    mutable int m_rowsWidth = -1;
    mutable QStringList m_lines;
};

// One team: its header (when `mostrarNome`), its chart, and its agents by
// urgency, one of which may be unfolded into its tickets (matched by name).
// The tickets are made as `pageScroll`, the page's scroll, nears them.
class BlocoTime final : public QWidget {
    Q_OBJECT
public:
    BlocoTime(TimeDaEquipe time, bool mostrarNome, std::function<void(qint64)> openTicket,
              QAbstractScrollArea* pageScroll, QWidget* parent = nullptr);
    ~BlocoTime() override;
    // A new reading of the team in the same place: the unfolded name stays.
    void setTime(TimeDaEquipe time, bool mostrarNome);
    const std::optional<QString>& expandido() const { return m_expandido; }
    // A press on an agent's row: folds it when unfolded, else unfolds it alone.
    void toggle(const QString& nome);

    Grafico* grafico() const { return m_grafico; }
    QList<AgentRow*> rows() const { return m_rows; }
    // The unfolded agent's ticket rows made so far (those near the view), in order.
    QList<QueueTicketRow*> chamados() const;
    QWidget* cabecalho() const { return m_cabecalho; }

private:
    void build();
    QWidget* ticketAt(const FilaDoAtendente& fila, qsizetype index);

    TimeDaEquipe m_time;
    bool m_mostrarNome;
    std::function<void(qint64)> m_openTicket;
    QPointer<QAbstractScrollArea> m_pageScroll;
    std::optional<QString> m_expandido;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_corpo = nullptr;
    QWidget* m_cabecalho = nullptr;
    Grafico* m_grafico = nullptr;
    QList<AgentRow*> m_rows;
    LazyCardColumn* m_ticketList = nullptr;
    QList<QueueTicketRow*> m_chamados;  // by place, null until made
    int m_built = 0;                    // a column from an earlier build, still to be deleted, makes nothing
};

}  // namespace equipe_parts
