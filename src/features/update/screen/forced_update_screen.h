#pragma once

#include "core/async/late_answer_guard.h"
#include "core/update/update_status.h"

#include <QWidget>

#include <optional>

class IndeterminateBar;
class QLabel;
class QPushButton;
class UpdateService;

// A thin bar in the update blue: filled to a value, or running back and
// forth while there is none yet.
class UpdateProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit UpdateProgressBar(QWidget* parent = nullptr);

    // Values of 0 or less run indeterminately.
    void setValue(double value);
    double value() const { return m_value; }
    bool isIndeterminate() const { return m_value <= 0; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
    IndeterminateBar* m_bar;
};

// Replaces the whole application while a mandatory update downloads and
// installs. It cannot be left: the installer ends the process, or the user
// closes the application.
class ForcedUpdateScreen : public QWidget {
    Q_OBJECT
public:
    ForcedUpdateScreen(UpdateService& service, UpdateStatus status, QWidget* parent = nullptr);

    const UpdateStatus& status() const { return m_status; }
    bool isBusy() const { return m_busy; }
    double progress() const { return m_progress; }
    const std::optional<QString>& error() const { return m_error; }

    // "Baixando… 42%", or "Preparando…" while nothing has arrived.
    static QString captionFor(double progress);
    QString versionText() const;

    QLabel* notesLabel() const { return m_notes; }
    QWidget* notesBox() const { return m_notesBox; }
    UpdateProgressBar* progressBar() const { return m_bar; }
    QLabel* captionLabel() const { return m_caption; }
    QPushButton* retryButton() const { return m_retry; }
    QLabel* errorLabel() const { return m_errorLabel; }

    static QColor background() { return QColor::fromRgba(0xFF0E181C); }
    static QColor errorColor() { return QColor::fromRgba(0xFFFF8A80); }
    // For transfer failures; untrusted addresses, bad hashes and a failed
    // installer start show their own sentence.
    static inline const QString kDownloadFailed =
        QStringLiteral("Não foi possível baixar a atualização. Verifique a conexão.");

Q_SIGNALS:
    // Busy, progress or error changed.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void runUpdate();
    void refresh();

    UpdateService& m_service;
    UpdateStatus m_status;
    bool m_busy = false;
    double m_progress = 0;
    std::optional<QString> m_error;
    bool m_started = false;

    QWidget* m_notesBox;
    QLabel* m_notes;
    QWidget* m_busyBox;
    QWidget* m_retryBox;
    QWidget* m_errorBox;
    UpdateProgressBar* m_bar;
    QLabel* m_caption;
    QPushButton* m_retry;
    QLabel* m_errorLabel;
    LateAnswerGuard m_guard;  // last: goes first
};
