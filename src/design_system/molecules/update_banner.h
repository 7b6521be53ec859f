#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class IndeterminateBar;
class QLabel;
class QPushButton;

// The thin row shown while an update downloads or installs: icon, text with
// steady digits, and a short bar (running back and forth while nothing is
// known yet).
class FaixaDiscreta : public QWidget {
    Q_OBJECT
public:
    explicit FaixaDiscreta(QWidget* parent = nullptr);

    QString texto() const { return m_texto; }
    std::optional<double> progresso() const { return m_progresso; }
    void set(const QString& texto, std::optional<double> progresso);

    // "Baixando atualização 2.1.0 · 42%" with a progress, "Aplicando atualização…"
    // without one.
    static QString textFor(const QString& texto, std::optional<double> progresso);
    QString text() const { return textFor(m_texto, m_progresso); }
    bool isIndeterminate() const { return !m_progresso || *m_progresso <= 0; }
    // 0..1 while determinate.
    double barFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect barRect() const;

    QString m_texto;
    std::optional<double> m_progresso;
    IndeterminateBar* m_bar;
};

// The top-of-screen notice of a background update. Driven from outside by the
// update controller's state; its two buttons only report the clicks.
//
//     nothing (idle, error or dismissed) -> strip while downloading
//       -> banner when ready -> strip while installing
class UpdateBanner : public QWidget {
    Q_OBJECT
public:
    enum class Phase { Idle, Downloading, Ready, Installing, Error };
    enum class Look { Nothing, Strip, Banner };

    static QColor updateBlue() { return QColor::fromRgba(0xFF0EA5C7); }

    explicit UpdateBanner(QWidget* parent = nullptr);

    // All at once, so one change of the controller's state is one change here.
    void setState(Phase phase, double progress, const QString& latest, bool dismissed);
    void setPhase(Phase phase);
    void setProgress(double progress);  // 0..1 of the download
    void setLatest(const QString& latest);  // the version on offer
    void setDismissed(bool dismissed);

    Phase phase() const { return m_phase; }
    double progress() const { return m_progress; }
    QString latest() const { return m_latest; }
    bool isDismissed() const { return m_dismissed; }

    Look look() const;
    // The sentence on show; empty while nothing is.
    QString text() const;
    static QString readyText(const QString& latest);

    FaixaDiscreta* strip() const { return m_strip; }
    QWidget* readyBar() const { return m_ready; }
    QPushButton* installButton() const { return m_install; }
    QPushButton* dismissButton() const { return m_dismiss; }

    // Takes no room while there is nothing to show.
    void setVisible(bool visible) override;

Q_SIGNALS:
    void installNowRequested();  // "Reiniciar para atualizar"
    void dismissRequested();     // "Depois"

private:
    void refresh();

    Phase m_phase = Phase::Idle;
    double m_progress = 0;
    QString m_latest;
    bool m_dismissed = false;
    bool m_wanted = true;  // false once whoever placed us hides us

    FaixaDiscreta* m_strip;
    QWidget* m_ready;
    QLabel* m_readyText;
    QPushButton* m_install;
    QPushButton* m_dismiss;
};
