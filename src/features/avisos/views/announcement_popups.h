#pragma once

#include "features/avisos/views/announcement_dialog_frame.h"
#include "features/avisos/data/tessuro_announcement.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class AttachmentServices;
class LazyPlainText;
class PlainLabel;
class QAbstractButton;
class QPushButton;
class QVariantAnimation;

// A pop-up's body (`Corpo`): the display title, the text when there is one,
// and the attachments in their full form.
class AnnouncementPopupBody final : public QWidget {
    Q_OBJECT
public:
    // The text's line height, a multiple of its size.
    static constexpr double kLineHeight = 1.55;

    AnnouncementPopupBody(const TessuroAnnouncement& announcement, AttachmentServices* services,
                          QWidget* parent = nullptr);
    PlainLabel* titleLabel() const { return m_title; }
    // Null when the announcement has no text of its own.
    LazyPlainText* bodyText() const { return m_body; }
    // Null without attachments.
    QWidget* anexos() const { return m_anexos; }
    // The text, then the attachments' controls, in Tab's order.
    QList<QWidget*> focusStops() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void tint();

    PlainLabel* m_title;
    LazyPlainText* m_body = nullptr;
    QWidget* m_anexos = nullptr;
};

// An ordinary announcement put in front of the user: it closes freely, on
// the X, Escape or "Entendido", and only the first of them counts.
class AnnouncementPopup final : public AnnouncementDialogFrame {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Aviso");
    static inline const QString kCloseTip = QStringLiteral("Fechar (Esc)");
    static inline const QString kStays = QStringLiteral("Este aviso continua no mural.");
    static inline const QString kGotIt = QStringLiteral("Entendido");

    AnnouncementPopup(TessuroAnnouncement announcement, AttachmentServices* services, QWidget* parent);

    const TessuroAnnouncement& announcement() const { return m_announcement; }
    AnnouncementDialogHeader* header() const { return m_header; }
    AnnouncementPopupBody* body() const { return m_body; }
    QPushButton* gotItButton() const { return m_gotIt; }
    bool fechando() const { return m_fechando; }
    bool closedByUser() const override { return m_fechando; }

    // Opens it over `parent`'s window and completes when it has closed.
    static QCoro::Task<void> show(QWidget* parent, AnnouncementPopup* popup);

Q_SIGNALS:
    // The user closed it (not sent when it is closed from outside).
    void dismissed(const QString& id);

protected:
    QList<QWidget*> focusStops() const override;
    void escapePressed() override { fechar(); }

private:
    void fechar();

    TessuroAnnouncement m_announcement;
    AnnouncementDialogHeader* m_header;
    AnnouncementPopupBody* m_body;
    QPushButton* m_gotIt;
    bool m_fechando = false;
};

// The acknowledgement box (`CaixaCiencia`): the check box and its sentence,
// highlighted in the danger colours with the "Ciência obrigatória" chip
// after a refused close, shaking on every refused attempt.
class AnnouncementCienciaBox final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDeclaration = QStringLiteral("Declaro que li e estou ciente deste aviso.");
    static inline const QString kRequired = QStringLiteral("Ciência obrigatória");
    static constexpr int kShakeMs = 360;

    explicit AnnouncementCienciaBox(QWidget* parent = nullptr);

    // Redraws for these values; a new attempt count while highlighted shakes it.
    void showState(bool ciente, bool highlighted, int tentativas);
    bool highlighted() const { return m_highlighted; }
    QAbstractButton* checkBox() const { return m_check; }
    QWidget* chip() const { return m_chip; }
    PlainLabel* textLabel() const { return m_text; }
    bool shaking() const;
    // How far the box stands from its place now (the shake).
    int shakeOffset() const { return m_offset; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void toggled(bool ciente);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void shake();
    void place();

    QWidget* m_box;
    QAbstractButton* m_check;
    PlainLabel* m_text;
    QWidget* m_chip;
    QVariantAnimation* m_shake;
    int m_offset = 0;
    bool m_ciente = false;
    bool m_highlighted = false;
    int m_tentativas = 0;
};

// An urgent announcement: it cannot be closed until the box is ticked, and
// then only through its X, which records the acknowledgement. Every other
// attempt (Escape, the X unticked) is counted and shakes the box.
class AnnouncementUrgentePopup final : public AnnouncementDialogFrame {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Aviso urgente");
    static inline const QString kCloseAndAcknowledgeTip = QStringLiteral("Fechar e registrar ciência");
    static inline const QString kBlockedTip = QStringLiteral("Fechar exige a caixa de ciência marcada");
    static inline const QString kReadyHint = QStringLiteral("Pronto. Feche no X para registrar sua ciência.");
    static inline const QString kBlockedHint = QStringLiteral("Marque a caixa acima para poder fechar esta janela.");

    AnnouncementUrgentePopup(TessuroAnnouncement announcement, AttachmentServices* services, QWidget* parent);

    const TessuroAnnouncement& announcement() const { return m_announcement; }
    AnnouncementDialogHeader* header() const { return m_header; }
    AnnouncementPopupBody* body() const { return m_body; }
    AnnouncementCienciaBox* cienciaBox() const { return m_cienciaBox; }
    PlainLabel* hint() const { return m_hint; }
    bool ciente() const { return m_ciente; }
    int tentativas() const { return m_tentativas; }
    bool fechando() const { return m_fechando; }
    bool closedByUser() const override { return m_fechando; }

Q_SIGNALS:
    // On screen after its first frame, while still open.
    void shown(const QString& id);
    // Closed with the acknowledgement given.
    void ciencia(const QString& id);

protected:
    QList<QWidget*> focusStops() const override;
    void escapePressed() override;
    void opened() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tentarFechar();
    void setCiente(bool ciente);
    void refresh();

    TessuroAnnouncement m_announcement;
    AnnouncementDialogHeader* m_header;
    AnnouncementPopupBody* m_body;
    AnnouncementCienciaBox* m_cienciaBox;
    QWidget* m_hintIcon;
    PlainLabel* m_hint;
    bool m_ciente = false;
    int m_tentativas = 0;
    bool m_fechando = false;
    bool m_shownSent = false;
};
