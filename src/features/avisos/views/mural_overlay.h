#pragma once

#include "features/avisos/data/tessuro_announcement.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>

class AnnouncementCard;
class AnnouncementList;
class AttachmentServices;
class PlainLabel;
class LazyCardColumn;
class QScrollArea;
class QVBoxLayout;
class RoundIconButton;

// The announcement mural: a panel on the right of the home screen with its
// header and, by the state of the list, a progress ring, a message, or the
// due announcements meant for the user's company, newest first. Cards are
// kept by id: a reload updates them in place and builds only new ones.
class MuralOverlay final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    // Below this window width the mural takes the whole width.
    static constexpr int kFullWidthBelow = 460;
    static inline const QString kTitle = QStringLiteral("Mural de avisos");
    static inline const QString kCloseTip = QStringLiteral("Fechar mural");
    static inline const QString kSyncFailed = QStringLiteral("Não foi possível sincronizar os avisos.");
    static inline const QString kEmpty = QStringLiteral("Nenhum aviso ativo para você.");

    MuralOverlay(QString empresa, std::function<void()> onFechar, AnnouncementList& avisos,
                 QWidget* parent = nullptr, AttachmentServices* attachments = nullptr);
    ~MuralOverlay() override;

    static int widthFor(int windowWidth);

    const QString& empresa() const { return m_empresa; }
    void setEmpresa(const QString& empresa);
    RoundIconButton* closeButton() const { return m_close; }
    bool isLoading() const;
    // The message shown instead of cards; empty while cards or the ring show.
    QString message() const;
    // The ids of the cards shown, in order.
    QStringList shownIds() const;
    AnnouncementCard* card(const QString& id) const { return m_cards.value(id); }
    // Cards built since it opened (a reload that changes nothing builds none);
    // only those near the view are built.
    int cardsBuilt() const { return m_cardsBuilt; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void clearContent();

    QString m_empresa;
    std::function<void()> m_onFechar;
    AnnouncementList& m_announcements;
    RoundIconButton* m_close;
    QWidget* m_header;
    QVBoxLayout* m_body;
    QWidget* m_content = nullptr;
    AttachmentServices* m_attachments;
    LazyCardColumn* m_cardColumn = nullptr;
    QHash<QString, AnnouncementCard*> m_cards;
    QStringList m_order;
    // The announcements shown, in order; their cards are made as they near the view.
    QList<TessuroAnnouncement> m_shown;
    int m_cardsBuilt = 0;
};
