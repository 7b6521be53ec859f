#pragma once

#include "features/quendra/data/models.h"
#include "features/quendra/views/view_parts.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class PlainLabel;
class QScrollArea;
class QVBoxLayout;
class QuendraDivider;

// A source's score in tabular figures on a faint pill of the accent.
class QuendraScoreChip final : public QWidget {
public:
    explicit QuendraScoreChip(QWidget* parent = nullptr);
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};

// "3 TRECHOS · 2 DOCUMENTOS": the excerpts and the distinct files among them.
QString sourcesCount(const QList<FonteQuendra>& fontes);
// The location line of a source: its location and the date of its change,
// joined by " · "; empty when it has neither.
QString locationText(const FonteQuendra& fonte);

// The sources of one answer, beside the conversation: a fixed-width column
// with its title, the count line, a close button and one entry per source.
// Every text is plain and selectable. Setting new values changes only what
// changed: entries are reused in place, so the scroll position, a selection
// and the focus survive a re-publish of the same sources.
class QuendraFontesPanel final : public QWidget {
    Q_OBJECT
public:
    // One source: file name and score, location line, excerpt.
    class Fonte final : public QWidget {
    public:
        Fonte(FonteQuendra fonte, QColor acento, QColor corDoTexto, QWidget* parent = nullptr);
        void setSource(const FonteQuendra& fonte);
        void setCores(const QColor& acento, const QColor& corDoTexto);
        const FonteQuendra& fonte() const { return m_fonte; }

        PlainLabel* arquivo() const { return m_arquivo; }
        QuendraScoreChip* score() const { return m_score; }
        PlainLabel* localizacao() const { return m_localizacao; }
        PlainLabel* trecho() const { return m_trecho; }

    protected:
        void paintEvent(QPaintEvent* event) override;

    private:
        void apply();
        void applyColours();

        FonteQuendra m_fonte;
        QColor m_acento;
        QColor m_corDoTexto;
        PlainLabel* m_arquivo;
        QuendraScoreChip* m_score;
        PlainLabel* m_localizacao;
        QWidget* m_excerptBox;
        PlainLabel* m_trecho;
    };

    QuendraFontesPanel(QList<FonteQuendra> fontes, QColor acento, QColor corDoTitulo, bool escuro,
                       std::function<void()> aoFechar, QWidget* parent = nullptr);

    void setSources(const QList<FonteQuendra>& fontes);
    void setCores(const QColor& acento, const QColor& corDoTitulo, bool escuro);
    void setOnClose(std::function<void()> aoFechar) { m_aoFechar = std::move(aoFechar); }

    QList<Fonte*> entries() const { return m_entries; }
    PlainLabel* countLabel() const { return m_count; }
    QWidget* closeButton() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor corDoTexto() const;
    void applyColours();

    QList<FonteQuendra> m_fontes;
    QColor m_acento;
    QColor m_corDoTitulo;
    bool m_escuro;
    std::function<void()> m_aoFechar;
    PlainLabel* m_title;
    PlainLabel* m_count;
    QuendraCloseButton* m_close;
    QuendraDivider* m_divider;
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    QList<Fonte*> m_entries;
};
