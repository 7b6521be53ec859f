#pragma once

#include "features/quendra/views/colors.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class ElidedText;
class QuendraStageRow;
class QuendraTextButton;

// The sub-query chips of the first stage: the first four, each cut to its
// first 48 characters and "…" when longer.
QStringList subqueryChips(const QStringList& subconsultas);

// The processing card of a running question: "PROCESSANDO" and the clock,
// one row per stage with its mark, estimate and detail, the note and
// "Desistir". The screen calls present() every second; each row repaints
// only when its own state, detail or chips change.
class QuendraPipeline final : public QWidget {
    Q_OBJECT
public:
    struct Values {
        bool decomposta = false;
        QStringList subconsultas;
        qint64 segundos = 0;
        bool operator==(const Values&) const = default;
    };

    QuendraPipeline(Values valores, CoresDoQuendra cores, std::function<void()> aoDesistir,
                    QWidget* parent = nullptr);

    void present(const Values& valores, const CoresDoQuendra& cores, std::function<void()> aoDesistir);

    QString shownClock() const;
    QList<QuendraStageRow*> stageRows() const { return m_rows; }
    QuendraTextButton* giveUpButton() const { return m_giveUp; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    Values m_valores;
    CoresDoQuendra m_cores;
    ElidedText* m_kicker;
    ElidedText* m_clock;
    QList<QuendraStageRow*> m_rows;
    QWidget* m_note;
    QuendraTextButton* m_giveUp;
};

// One stage of the card, painted from plain values.
class QuendraStageRow final : public QWidget {
public:
    struct Look {
        QString mark;
        QString label;
        QString estimate;
        QString detail;  // empty while waiting
        QStringList chips;
        int state = 0;  // EstadoDaEtapa as a number
        bool operator==(const Look&) const = default;
    };
    explicit QuendraStageRow(QWidget* parent = nullptr);
    void setLook(const Look& look, const CoresDoQuendra& cores);
    const Look& look() const { return m_look; }
    int repaints() const { return m_changes; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    CoresDoQuendra m_cores;
    int m_changes = 0;
};
