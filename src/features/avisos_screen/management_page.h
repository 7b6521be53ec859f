/*
 * Declares the page widget that ties the announcement form and the history to one state object.
 * The page reaches that object through a guarded pointer and its own widgets through plain
 * pointers. The task-returning methods let a caller await the pickers and the confirmation, and
 * the accessors give out the live widgets, not copies of their contents.
 */
#pragma once

#include "features/avisos_screen/management_state.h"
#include "widgets/file_picker.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// Forward declarations are enough because the header holds only pointers to these widgets; code
// that calls into one needs its full header.
class ChatButton;
class PlainLabel;
class QLineEdit;
class QPlainTextEdit;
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
class AnnouncementManagementPage final : public QWidget {
    Q_OBJECT
public:
    AnnouncementManagementPage(ManagementPageDeps deps, AnnouncementManagementPageState* state,
                               QWidget* parent = nullptr);

    // Both accessors dereference m_state without a null check, so they may be called only while
    // the state object exists.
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
    // The list is returned by value: a caller's copy does not follow later changes to the page's
    // own list.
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

private:
    void render();
    void renderAttachments();
    void publish();

    ManagementPageDeps m_deps;
    // A QPointer does not own the state and turns null when it is destroyed, where a raw pointer
    // would dangle.
    QPointer<AnnouncementManagementPageState> m_state;
    // The widget pointers from here on have no initial value, so the constructor has to set each
    // one before anything reads it.
    QLineEdit* m_title;
    QPlainTextEdit* m_message;
    QWidget* m_attachBox;
    QList<AttachChip*> m_chips;
    QList<AttachmentEntry> m_chipEntries;
    ChatButton* m_addAttach;
    StyledDropdown* m_target;
    StyledDropdown* m_recurrence;
    Section* m_modeSection;
    QList<ModeCard*> m_modes;
    AlcanceAviso* m_alcance;
    ScheduleToggle* m_schedule;
    InfoBanner* m_repetitionBanner;
    QWidget* m_scheduleRow;
    FieldBox* m_date;
    FieldBox* m_time;
    RoundIconButton* m_clearSchedule;
    FieldBox* m_expires;
    RoundIconButton* m_resetExpiry;
    PlainLabel* m_expiryNote;
    PublishButton* m_publish;
    PlainLabel* m_hint;
    AnnouncementHistorySearch* m_history;
    SnackBar* m_snack;
};

}  // namespace avisos_admin
