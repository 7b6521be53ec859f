#pragma once

#include "features/avisos/data/tessuro_announcement.h"
#include "features/avisos/state/management_rules.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStaticText>
#include <QWidget>

#include <functional>
#include <optional>

class AnnouncementHistoryProvider;
class AnnouncementRepository;
class Clock;
class LazyCardColumn;
class QAbstractScrollArea;
class PlainLabel;
class QLineEdit;
class RoundIconButton;
class SmallSpinner;

namespace avisos_admin {

class MenuFiltro;

struct HistoryCallbacks {
    std::function<void(const TessuroAnnouncement&)> onVerCiencias;
    std::function<void(const TessuroAnnouncement&)> onEditar;
    std::function<void(const TessuroAnnouncement&)> onExcluir;
};

// One announcement of the history: a bar in its mode's colour, the title
// (dimmed once expired), the meta line, the validity chip and its actions.
// It draws its texts and chip itself, over a box shared by every row of its
// size and look, so a scroll neither shapes text nor strokes a path again;
// only the action buttons are widgets (Tab and Space reach them).
class LinhaHistorico final : public QWidget {
    Q_OBJECT
public:
    LinhaHistorico(const TessuroAnnouncement& aviso, const QDateTime& now, const HistoryCallbacks& callbacks,
                   QWidget* parent = nullptr);
    const TessuroAnnouncement& announcement() const { return m_aviso; }
    // Null on a row that is not urgent.
    RoundIconButton* cienciasButton() const { return m_ciencias; }
    RoundIconButton* editButton() const { return m_edit; }
    RoundIconButton* deleteButton() const { return m_delete; }
    // The title as drawn at the present width.
    QString titleShown() const { return m_titleShown.text(); }
    // Mode and company cut with an ellipsis when narrow, the day kept whole.
    QString metaShown() const { return m_metaShown.text(); }
    QRect metaRect() const { return m_metaRect; }
    const QFont& metaFont() const { return m_metaFont; }
    QString statusText() const;
    bool expired() const { return m_expired; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QPixmap box() const;

    TessuroAnnouncement m_aviso;
    bool m_expired;
    QFont m_titleFont;
    QFont m_metaFont;
    QFont m_statusFont;
    QColor m_titleColor;
    QColor m_metaColor;
    QRect m_titleRect;
    QRect m_metaRect;
    QRect m_statusRect;
    QStaticText m_titleShown;
    QStaticText m_metaShown;
    QStaticText m_statusShown;
    RoundIconButton* m_ciencias = nullptr;
    RoundIconButton* m_edit;
    RoundIconButton* m_delete;
};

// The history column: every announcement published, expired ones too,
// searched and filtered, newest first, with each row's actions handed to
// the page.
class AnnouncementHistorySearch final : public QWidget {
    Q_OBJECT
public:
    AnnouncementHistorySearch(AnnouncementHistoryProvider& history, const Clock& clock, HistoryCallbacks callbacks,
                              QWidget* parent = nullptr);
    ~AnnouncementHistorySearch() override;

    const HistoryFilter& filter() const { return m_filter; }
    // What the search field holds, as typed.
    QString searchText() const;
    // Takes up the search and filters of the column this one replaces.
    void restore(const HistorySearch& search);
    void setPeriodo(Periodo periodo);
    void setSituacao(Situacao situacao);
    void setEmpresa(const QString& empresa);

    QLineEdit* searchField() const { return m_search; }
    RoundIconButton* refreshButton() const { return m_refresh; }
    QList<MenuFiltro*> chips() const { return {m_periodoChip, m_situacaoChip, m_empresaChip}; }
    PlainLabel* countLine() const { return m_count; }
    PlainLabel* emptyLine() const { return m_empty; }
    PlainLabel* failureLine() const { return m_failure; }
    SmallSpinner* spinner() const { return m_spinner; }
    // The rows placed near the view, in order; the others are not made.
    QList<LinhaHistorico*> shownRows() const;
    // How many announcements pass the filters.
    qsizetype shownCount() const { return m_shownAt.size(); }
    // The page scrolls the column as a whole: rows are made as that scroll nears them.
    void scrollWith(QAbstractScrollArea* page);
    // Filters and redraws from the loaded list.
    void render();

Q_SIGNALS:
    // The query or a filter changed.
    void searchChanged(const HistorySearch& search);

private:
    void rebuildRows(const QList<TessuroAnnouncement>& sorted);
    QWidget* rowAt(qsizetype index);

    AnnouncementHistoryProvider& m_history;
    const Clock& m_clock;
    HistoryCallbacks m_callbacks;
    HistoryFilter m_filter;
    QLineEdit* m_search;
    RoundIconButton* m_refresh;
    QWidget* m_chipRow;
    MenuFiltro* m_periodoChip;
    MenuFiltro* m_situacaoChip;
    MenuFiltro* m_empresaChip;
    SmallSpinner* m_spinner;
    PlainLabel* m_failure;
    PlainLabel* m_count;
    PlainLabel* m_empty;
    LazyCardColumn* m_rows;
    std::optional<QList<TessuroAnnouncement>> m_loaded;  // shares the provider's list while it holds the same one
    QList<TessuroAnnouncement> m_built;  // the list the rows stand for, newest first
    QDateTime m_builtAt;
    QList<QString> m_searchTexts;        // searchTextOf each in m_built, made when a query first needs them
    QList<qsizetype> m_shownAt;          // the places in m_built of those passing the filters
    QHash<qsizetype, LinhaHistorico*> m_rowOf;  // by place in m_built, made as they near the view
    QStringList m_empresas;
};

}  // namespace avisos_admin
