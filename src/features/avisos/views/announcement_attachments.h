#pragma once

#include "core/async/late_answer_guard.h"
#include "design_system/atoms/pressable_widget.h"
#include "features/avisos/data/tessuro_announcement.h"
#include "widgets/modal_overlay.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class AttachmentServices;
class ElidedText;
class PlainLabel;
class RoundIconButton;
class SmallSpinner;

// A thumbnail (`Miniatura`): the picture scaled to cover a square of
// `side` (72 compact, 96 full), decoded at that size, a spinner while it
// loads, the broken sign when it cannot be had; a press opens it enlarged.
class AnnouncementThumbnail final : public PressableWidget {
    Q_OBJECT
public:
    static inline const QString kTip = QStringLiteral("Clique para ampliar");

    AnnouncementThumbnail(std::optional<QString> url, int side, AttachmentServices* services,
                          QWidget* parent = nullptr);

    const std::optional<QString>& url() const { return m_url; }
    bool broken() const;
    bool loading() const;
    QSize sizeHint() const override { return {m_side, m_side}; }

    // The zoom dialog (`ampliar`) over this window.
    void ampliar();

protected:
    void paintContent(QPainter& painter) override;
    RingShape focusRingShape() const override;
    void interactionChanged() override { update(); }

private:
    void picture(const QString& url);
    // The square's side in device pixels.
    int pixels() const;

    std::optional<QString> m_url;
    int m_side;
    QPointer<AttachmentServices> m_services;
    SmallSpinner* m_spinner;
};

// The download button (`BotaoBaixar`): a small button, a spinner in its
// place while the file comes, then a notice of where it was saved.
class AnnouncementDownloadButton final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTip = QStringLiteral("Baixar");
    static inline const QString kSavedIn = QStringLiteral("Salvo em ");
    static inline const QString kOpen = QStringLiteral("Abrir");
    static inline const QString kFailed = QStringLiteral("Não foi possível baixar o anexo.");
    static inline const QString kOpenFailed = QStringLiteral("Não foi possível abrir o anexo.");
    static constexpr int kSavedMs = 6000;
    static constexpr int kFailedMs = 4000;

    AnnouncementDownloadButton(QString url, QString nome, AttachmentServices* services, QWidget* parent = nullptr);

    RoundIconButton* button() const { return m_button; }
    bool busy() const { return m_busy; }
    // The folder of a saved path: up to its last separator.
    static QString folder(const QString& savedPath);

Q_SIGNALS:
    // The download's notice was shown (saved or failed): at its end when the
    // button was shown, else when it showed again.
    void finished(bool saved);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // How a download ended: the saved file's path, or none for a failure.
    struct Outcome {
        std::optional<QString> saved;
    };

    void baixar();
    void tellOutcome();

    QString m_url;
    QString m_nome;
    QPointer<AttachmentServices> m_services;
    RoundIconButton* m_button;
    SmallSpinner* m_spinner;
    bool m_busy = false;
    // A download that ended while the button was hidden, told when it shows.
    std::optional<Outcome> m_pendingOutcome;
    LateAnswerGuard m_answers;
};

// A file row (`LinhaArquivo`): its sign, its name cut with an ellipsis, its
// size once known, and the download button; an address the client may not
// fetch shows the name alone.
class AnnouncementFileRow final : public QWidget {
    Q_OBJECT
public:
    AnnouncementFileRow(const AnnouncementAttachment& anexo, std::optional<QString> url, AttachmentServices* services,
                        QWidget* parent = nullptr);

    QString signPath() const { return m_sign; }
    PlainLabel* sizeLabel() const { return m_size; }
    // Null when the address may not be fetched.
    AnnouncementDownloadButton* download() const { return m_download; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showSize();

    QString m_sign;
    QString m_nome;
    std::optional<QString> m_url;
    QPointer<AttachmentServices> m_services;
    ElidedText* m_name;
    PlainLabel* m_size;
    AnnouncementDownloadButton* m_download = nullptr;
};

// An announcement's attachments: the pictures as a wrapping row of
// thumbnails, 8 apart, then one row per other file.
class AnnouncementAnexos final : public QWidget {
    Q_OBJECT
public:
    AnnouncementAnexos(const TessuroAnnouncement& announcement, bool compacto, AttachmentServices* services,
                       QWidget* parent = nullptr);

    QList<AnnouncementThumbnail*> thumbnails() const { return m_thumbnails; }
    QList<AnnouncementFileRow*> fileRows() const { return m_rows; }
    // The thumbnails and the download buttons, in order.
    QList<QWidget*> focusStops() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int layOut(int width, bool apply) const;

    int m_side;
    QList<AnnouncementThumbnail*> m_thumbnails;
    QList<AnnouncementFileRow*> m_rows;
};

// A picture enlarged over black at 87 %, 28 pixels from the window's
// edges: centred at its size or scaled down to fit, the wheel zooms and a
// drag pans; the X, Escape or a press on the barrier closes it.
class AnnouncementImageZoom final : public ModalOverlay {
    Q_OBJECT
public:
    static inline const QString kCloseTip = QStringLiteral("Fechar");
    static constexpr int kEdge = 28;
    static constexpr double kMaxZoom = 6.0;

    AnnouncementImageZoom(QString url, AttachmentServices* services, QWidget* parent);
    ~AnnouncementImageZoom() override;

    RoundIconButton* closeButton() const { return m_close; }
    // How much the picture is enlarged beyond its fit (1 at first).
    double zoom() const;
    QPointF pan() const;

Q_SIGNALS:
    void closed(bool);

protected:
    void placeCard(const QRect& area) override;
    QList<QWidget*> focusStops() const override;
    void announceClosed() override { Q_EMIT closed(true); }

private:
    RoundIconButton* m_close;
    QWidget* m_view;
};
