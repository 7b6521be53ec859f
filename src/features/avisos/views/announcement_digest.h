#pragma once

#include "features/avisos/views/announcement_dialog_frame.h"
#include "features/avisos/data/tessuro_announcement.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>

class AnnouncementCard;
class AttachmentServices;
class PlainLabel;
class QPushButton;
class QVariantAnimation;
class RoundIconButton;
class TabularLabel;

// One navigation dot (`Pontinho`): a 16 by 6 pill in the primary colour
// when active, 6 by 6 in a muted colour otherwise, changing over 140 ms.
class AnnouncementDigestDot final : public QWidget {
    Q_OBJECT
public:
    explicit AnnouncementDigestDot(bool active, QWidget* parent = nullptr);
    void setActive(bool active);
    bool active() const { return m_active; }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    bool m_active;
    double m_shown;  // 0 inactive .. 1 active, animated
    QVariantAnimation* m_change;
};

// The day's digest: one full card a page, the dots and "i de N" between
// the arrows, "e mais n avisos no mural" with "Ver mural", and "Entendi".
// The arrows page (held down, once per repeat), Escape closes; it closes
// once, whatever mix of buttons and keys arrives.
class AnnouncementDigestDialog final : public AnnouncementDialogFrame {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Resumo de hoje");
    static inline const QString kCloseTip = QStringLiteral("Fechar (Esc)");
    static inline const QString kPreviousTip = QStringLiteral("Aviso anterior (seta esquerda)");
    static inline const QString kNextTip = QStringLiteral("Próximo aviso (seta direita)");
    static inline const QString kVerMural = QStringLiteral("Ver mural");
    static inline const QString kGotIt = QStringLiteral("Entendi");
    static constexpr int kMaxDots = 12;
    static constexpr int kFadeMs = 140;

    AnnouncementDigestDialog(AnnouncementPendencias digest, AttachmentServices* services, QWidget* parent);
    ~AnnouncementDigestDialog() override;

    const AnnouncementPendencias& digest() const { return m_digest; }
    int page() const { return m_page; }
    bool fechando() const { return m_fechando; }
    bool closedByUser() const override { return m_fechando; }
    bool verMural() const { return m_verMural; }
    AnnouncementCard* currentCard() const { return m_card; }
    AnnouncementDialogHeader* header() const { return m_header; }
    RoundIconButton* previousButton() const { return m_previous; }
    RoundIconButton* nextButton() const { return m_next; }
    QList<AnnouncementDigestDot*> dots() const { return m_dots; }
    // Null with one page.
    TabularLabel* counter() const { return m_counter; }
    // Null when nothing was left out.
    PlainLabel* excedenteLabel() const { return m_excedente; }
    QPushButton* verMuralButton() const { return m_verMuralButton; }
    QPushButton* gotItButton() const { return m_gotIt; }
    bool fading() const;

    // Moves by `delta` pages when that page exists.
    void ir(int delta);

Q_SIGNALS:
    // Drawn once, while still open.
    void shown();
    // Closed: every item of the digest, paged to or not.
    void dismissed(const QList<TessuroAnnouncement>& avisos);

protected:
    QList<QWidget*> focusStops() const override;
    void escapePressed() override { fechar(false); }
    void opened() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fechar(bool verMural);
    void showPage(bool animated);
    // The arrows and Escape while the focus is inside (`teclado`).
    bool teclado(QKeyEvent* event);

    AnnouncementPendencias m_digest;
    QPointer<AttachmentServices> m_services;
    int m_page = 0;
    bool m_fechando = false;
    bool m_verMural = false;
    bool m_shownSent = false;
    AnnouncementDialogHeader* m_header;
    QWidget* m_bodyContent;
    AnnouncementCard* m_card = nullptr;
    QWidget* m_fade = nullptr;
    QVariantAnimation* m_fadeAnimation;
    RoundIconButton* m_previous = nullptr;
    RoundIconButton* m_next = nullptr;
    QList<AnnouncementDigestDot*> m_dots;
    TabularLabel* m_counter = nullptr;
    PlainLabel* m_excedente = nullptr;
    QPushButton* m_verMuralButton = nullptr;
    QPushButton* m_gotIt;
};
