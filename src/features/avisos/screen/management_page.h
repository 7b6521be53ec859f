#pragma once

#include "core/async/late_answer_guard.h"
#include "features/avisos/state/management_state.h"
#include "widgets/file_picker.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class ChatButton;
class PlainLabel;
class IdleSteps;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class QScrollArea;
class RoundIconButton;
class SnackBar;

namespace avisos_admin {

class AlcanceAviso;
class AnnouncementHistorySearch;
class AttachChip;
class FieldBox;
class InfoBanner;
class ModeCard;
class PublishButton;
class ScheduleToggle;
class Section;
class StyledDropdown;

struct ManagementPageDeps {
    ManagementDeps state;
    MultiFilePicker pickFiles;  // the native dialog when unset
};

// The management page: the compose form (5 parts of the width) beside the
// history (3 parts), under the page's header. It shows `state`, which may
// outlive it (a page built again for a new theme finds the form as it was).
// Built in idle turns, it shows its header and a box in the place of each
// part at once, then each part in a turn of its own; the accessors of a part
// are null until it comes.
class AnnouncementManagementPage final : public QWidget {
    Q_OBJECT
public:
    enum class Build { atOnce, inIdleTurns };

    AnnouncementManagementPage(ManagementPageDeps deps, AnnouncementManagementPageState* state,
                               QWidget* parent = nullptr, Build build = Build::atOnce);

    // Every part is in place and shows the state.
    bool isBuilt() const;
    // Builds the parts still to come now.
    void buildWhole();
    // Builds nothing more: the page is going.
    void stopBuilding();
    // The parts still to come, for a caller that needs them a turn each; null when built at once.
    IdleSteps* fillSteps() const { return m_fill; }

    AnnouncementManagementPageState& state() const { return *m_state; }
    const QString& autor() const { return m_state->autor(); }

    QCoro::Task<void> pickDate();
    QCoro::Task<void> pickTime();
    QCoro::Task<void> pickExpiresDate();
    QCoro::Task<void> pickAttachments();
    QCoro::Task<bool> confirmarPublicacao();

    QLineEdit* titleField() const { return m_title; }
    QPlainTextEdit* messageField() const { return m_message; }
    StyledDropdown* targetField() const { return m_target; }
    StyledDropdown* recurrenceField() const { return m_recurrence; }
    QList<ModeCard*> modeCards() const { return m_modes; }
    Section* modeSection() const { return m_modeSection; }
    AlcanceAviso* alcance() const { return m_alcance; }
    ScheduleToggle* scheduleToggle() const { return m_schedule; }
    InfoBanner* repetitionBanner() const { return m_repetitionBanner; }
    QWidget* scheduleRow() const { return m_scheduleRow; }
    FieldBox* dateField() const { return m_date; }
    FieldBox* timeField() const { return m_time; }
    RoundIconButton* clearSchedule() const { return m_clearSchedule; }
    FieldBox* expiresField() const { return m_expires; }
    RoundIconButton* resetExpiry() const { return m_resetExpiry; }
    PlainLabel* expiryNote() const { return m_expiryNote; }
    QList<AttachChip*> attachChips() const { return m_chips; }
    ChatButton* addAttachButton() const { return m_addAttach; }
    PublishButton* publishButton() const { return m_publish; }
    PlainLabel* publishHint() const { return m_hint; }
    AnnouncementHistorySearch* history() const { return m_history; }
    SnackBar* snackBar() const { return m_snack; }

Q_SIGNALS:
    void built();

private:
    void buildContentSection();
    void buildDistribution();
    void buildModes();
    void buildSchedule();
    void buildPublish();
    void buildHistory();
    void finish();
    void render();
    void renderAttachments();
    void publish();

    ManagementPageDeps m_deps;
    QPointer<AnnouncementManagementPageState> m_state;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_contentBox = nullptr;
    QHBoxLayout* m_row = nullptr;
    QWidget* m_form = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_historyStand = nullptr;
    IdleSteps* m_fill = nullptr;
    bool m_built = false;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QWidget* m_attachBox = nullptr;
    QList<AttachChip*> m_chips;
    QList<AttachmentEntry> m_chipEntries;
    ChatButton* m_addAttach = nullptr;
    StyledDropdown* m_target = nullptr;
    StyledDropdown* m_recurrence = nullptr;
    Section* m_modeSection = nullptr;
    QList<ModeCard*> m_modes;
    AlcanceAviso* m_alcance = nullptr;
    ScheduleToggle* m_schedule = nullptr;
    InfoBanner* m_repetitionBanner = nullptr;
    QWidget* m_scheduleRow = nullptr;
    FieldBox* m_date = nullptr;
    FieldBox* m_time = nullptr;
    RoundIconButton* m_clearSchedule = nullptr;
    FieldBox* m_expires = nullptr;
    RoundIconButton* m_resetExpiry = nullptr;
    PlainLabel* m_expiryNote = nullptr;
    PublishButton* m_publish = nullptr;
    PlainLabel* m_hint = nullptr;
    AnnouncementHistorySearch* m_history = nullptr;
    SnackBar* m_snack = nullptr;
    LateAnswerGuard m_answers;
};

}  // namespace avisos_admin
