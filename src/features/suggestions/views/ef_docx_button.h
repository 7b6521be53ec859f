#pragma once

#include "core/async/late_answer_guard.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class EfButton;
class SmallSpinner;
class SnackBar;
class SuggestionRepository;

// Downloads an EF as a Word document into Downloads and tells where it went,
// with "Abrir". Compact: an icon button that gives way to a spinner while the
// download runs; full: an outlined "Baixar .docx", disabled while it runs.
// A download goes on and saves its file when the button closes, silently.
class EfDocxButton final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTooltip = QStringLiteral("Baixar a EF em .docx");
    static inline const QString kLabel = QStringLiteral("Baixar .docx");
    static inline const QString kSavedIn = QStringLiteral("Salvo em ");
    static inline const QString kOpen = QStringLiteral("Abrir");
    static inline const QString kNoPermission = QStringLiteral("Você não tem permissão para baixar esta EF.");
    static inline const QString kServerOutdated =
        QStringLiteral("Servidor ainda não atualizado (sem geração de documento).");
    static inline const QString kFailed = QStringLiteral("Não foi possível gerar o documento.");
    static inline const QString kOpenFailed = QStringLiteral("Não foi possível abrir o documento.");
    static constexpr int kSavedMs = 6000;

    EfDocxButton(QString id, QString title, bool compact, SuggestionRepository& repository,
                 QPointer<SnackBar> snack, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    // The EF's title changed: the next download is named after the new one.
    void setTitle(QString title) { m_title = std::move(title); }
    EfButton* button() const { return m_button; }
    SmallSpinner* spinner() const { return m_spinner; }

    QSize sizeHint() const override;

private:
    QCoro::Task<void> baixar();
    void setBusy(bool busy);

    QString m_id;
    QString m_title;
    bool m_compact;
    SuggestionRepository& m_repository;
    QPointer<SnackBar> m_snack;
    EfButton* m_button;
    SmallSpinner* m_spinner = nullptr;
    bool m_busy = false;
    LateAnswerGuard m_answers;
};
