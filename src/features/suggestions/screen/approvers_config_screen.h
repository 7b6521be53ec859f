#pragma once

#include "core/async/late_answer_guard.h"
#include "core/auth/area_approvers.h"
#include "design_system/atoms/chat_icons.h"
#include "features/suggestions/data/suggestion.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AdDirectoryService;
class ChatButton;
class PlainLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class SmallSpinner;
class SnackBar;
class SuggestionRepository;

struct ApproversConfigScreenDeps {
    SuggestionRepository* repository = nullptr;
    AdDirectoryService* directory = nullptr;
    // The Microsoft sign-in over `context`: a Graph token, or nothing when closed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> acquireToken;
    std::function<void()> back;
};

namespace approvers_screen {

// A card with an icon tile in its accent, a title, a description, a body and
// an optional remove action.
class SectionCard final : public QWidget {
    Q_OBJECT
public:
    SectionCard(const QString& title, const QString& description, const QColor& accent, ChatIcons::Glyph glyph,
                bool removable, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }
    ChatButton* removeButton() const { return m_remove; }
    QString title() const { return m_title; }

Q_SIGNALS:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QColor m_accent;
    ChatIcons::Glyph m_glyph;
    QVBoxLayout* m_body;
    ChatButton* m_remove = nullptr;
};

// The chips of a list of e-mails, each removable, then "Adicionar".
class EmailList final : public QWidget {
    Q_OBJECT
public:
    EmailList(const QStringList& emails, const QColor& accent, QWidget* parent = nullptr);
    ChatButton* addButton() const { return m_add; }

Q_SIGNALS:
    void removeRequested(const QString& email);
    void addRequested();

private:
    ChatButton* m_add;
};

}  // namespace approvers_screen

// The administrators' page of who approves: the IT approvers, then each
// area's managers. Edits stay on the page until "Salvar"; the directory
// import only merges into the lists.
class ApproversConfigScreen final : public QWidget {
    Q_OBJECT
public:
    explicit ApproversConfigScreen(ApproversConfigScreenDeps deps, QWidget* parent = nullptr);
    ~ApproversConfigScreen() override;

    static inline const QString kTitle = QStringLiteral("Aprovadores por área");
    static inline const QString kServerNotUpdated = QStringLiteral("Servidor ainda não atualizado.");
    static inline const QString kLoadFailed = QStringLiteral("Não foi possível carregar a configuração.");
    static inline const QString kSaved = QStringLiteral("Configuração de aprovadores salva.");

    const QStringList& ti() const { return m_ti; }
    const QList<AreaApprovers>& areas() const { return m_areas; }
    const QStringList& availableAreas() const { return m_availableAreas; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    bool isImporting() const { return m_importing; }
    const std::optional<QString>& error() const { return m_error; }
    // The lists on screen differ from those last read or saved.
    bool hasUnsavedEdits() const;

    ChatButton* backButton() const { return m_back; }
    ChatButton* importButton() const { return m_import; }
    ChatButton* saveButton() const { return m_saveButton; }
    ChatButton* newAreaButton() const { return m_newArea; }
    SnackBar* snackBar() const { return m_snack; }

    QCoro::Task<void> save();
    QCoro::Task<void> importFromAd();
    QCoro::Task<void> addArea();
    // Appends the dialog's e-mail to the IT list (area -1) or to an area.
    QCoro::Task<void> addEmail(int area);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> load();
    QCoro::Task<std::optional<QString>> askEmail(QString title);
    QCoro::Task<void> leaveAfterAsking();
    void showState();
    void rebuildBody();
    QWidget* intro();
    QWidget* emptyAreas();
    void focusAfterRebuild(const QString& objectName);

    ApproversConfigScreenDeps m_deps;
    QStringList m_ti;
    QList<AreaApprovers> m_areas;
    QStringList m_availableAreas;
    bool m_loading = true;
    bool m_saving = false;
    bool m_importing = false;
    std::optional<QString> m_error;
    ApproversConfig m_saved;  // as last read or saved
    bool m_asking = false;

    ChatButton* m_back;
    ChatButton* m_import;
    ChatButton* m_saveButton;
    ChatButton* m_newArea = nullptr;
    QStackedLayout* m_pages;
    QWidget* m_loadingPage;
    PlainLabel* m_errorLabel;
    QScrollArea* m_scroll;
    QWidget* m_column = nullptr;
    SnackBar* m_snack;
    LateAnswerGuard m_answers;
};
