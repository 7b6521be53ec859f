/*
 * Provides two clickable parts of the people form: a card that stands for an action and a line
 * that stands for a person found by the search. Both hold just what they need to show themselves
 * and leave the decisions to the screen. The card reports a click through its button signal and is
 * told from outside whether it is locked or chosen. The line calls the function it was given, and
 * shows a new chosen state by being made again, not by being updated.
 */
#pragma once

#include "design_system/atoms/dornell_icons.h"
#include "design_system/atoms/focus_ring.h"
#include "design_system/atoms/plain_label.h"
#include "design_system/atoms/pressable_widget.h"
#include "design_system/molecules/chat_button.h"
#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/people/data/directory_user.h"
#include "features/people/data/offboarding_job.h"
#include "features/people/screen/pieces.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace people_screen {

// One of the four action cards.
class ActionCard final : public PressableWidget {
public:
    // The icon path is kept as a bare pointer and read at each paint, so it must outlive the card.
    // The title is set from the member because the parameter has already been moved from.
    ActionCard(JobType type, const char* iconPath, QString title, QString caption, QWidget* parent)
        : PressableWidget(parent), m_type(type), m_icon(iconPath), m_title(std::move(title)), m_caption(std::move(caption)) {
        setObjectName(QStringLiteral("actionCard"));
        setText(m_title);
        setMinimumHeight(132);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    JobType type() const { return m_type; }
    bool isLocked() const { return m_locked; }
    bool isChosen() const { return m_chosen; }
    // A locked card explains what is missing in place of its usual caption; the original stays
    // stored and returns on unlocking.
    QString caption() const {
        return m_locked ? QStringLiteral("Sem permissão. Peça à TI a permissão \"Desligamento de colaborador\".") : m_caption;
    }
    // Locking also disables the button, so a locked card sends no clicks. The chosen mark is a
    // separate flag and is not touched.
    void setLocked(bool locked) {
        m_locked = locked;
        setEnabled(!locked);
        update();
    }
    void setChosen(bool chosen) {
        m_chosen = chosen;
        update();
    }
    QSize sizeHint() const override { return {190, 132}; }

protected:
    void paintContent(QPainter& p) override {
        const auto ds = DornellDesignSystemX::of(this);
        const QColor colour = actionColor(m_type);
        // Set before anything is drawn, so ground, outline, icon and texts all fade together.
        if (m_locked) p.setOpacity(0.45);
        // The outline is centred on this rectangle's edge. The 2 pixel pen of a chosen card
        // reaches 1 pixel outwards, which the inset leaves room for.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(box, 14, 14);
        QColor ground = m_chosen ? blend(colour, ds.colors().surface, 0.10) : ds.colors().surfaceContainerLow;
        // Hovering changes the ground of a free card alone; a chosen one keeps its tint.
        if (isHovered() && !m_locked && !m_chosen) ground = ds.colors().surfaceContainer;
        p.fillPath(shape, ground);
        p.setPen(QPen(m_chosen ? colour : ds.colors().outlineVariant, m_chosen ? 2 : 1));
        p.drawPath(shape);
        const QRectF iconBox(box.left() + 14, box.top() + 14, 28, 28);
        if (m_locked)
            p.drawPixmap(iconBox.toRect(), DornellIcons::pixmap(DornellIcons::Glyph::Lock, 28, ds.colors().onSurfaceVariant, devicePixelRatioF()));
        else
            p.drawPixmap(iconBox.toRect(), DornellIcons::pathPixmap(QString::fromLatin1(m_icon), 28, colour, devicePixelRatioF()));
        p.setFont(Fonts::font({}, 14, 600));
        p.setPen(m_chosen ? colour : ds.colors().onSurface);
        const QRectF titleBox(box.left() + 14, iconBox.bottom() + 8, box.width() - 28, 40);
        p.drawText(titleBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_title);
        p.setFont(Fonts::font({}, 11, 400));
        p.setPen(ds.colors().onSurfaceVariant);
        // The caption starts two title lines down even when the title takes one, so the captions
        // of cards side by side begin at the same height.
        const QRectF captionBox(box.left() + 14, titleBox.top() + QFontMetrics(Fonts::font({}, 14, 600)).height() * 2 + 2,
                                box.width() - 28, box.bottom() - titleBox.top());
        p.drawText(captionBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, caption());
    }
    // Uses the same inset and the same radius of 14 as paintContent(); change them together, or
    // the ring no longer follows the card's outline.
    RingShape focusRingShape() const override {
        return {QRectF(rect()).adjusted(1, 1, -1, -1), 14, FocusRing::color(this), true};
    }
    void interactionChanged() override { update(); }

private:
    JobType m_type;
    const char* m_icon;
    QString m_title;
    QString m_caption;
    bool m_locked = false;
    bool m_chosen = false;
};

// One person of the directory search's answer.
class ResultLine final : public QWidget {
public:
    // `chosen` decides the glyph, its colour and nothing else: the button of a chosen person stays
    // enabled, and PeopleScreen::choose() ignores the second pick.
    ResultLine(const DirectoryUser& person, bool chosen, std::function<void()> pick, QWidget* parent)
        : QWidget(parent), m_person(person), m_pick(std::move(pick)) {
        setObjectName(QStringLiteral("resultLine"));
        const auto ds = DornellDesignSystemX::of(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 4, 4);
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        auto* first = new QHBoxLayout;
        first->setSpacing(6);
        first->addWidget(text(person.displayName.isEmpty() ? person.email : person.displayName, 13, 600,
                              ds.colors().onSurface, this));
        if (!person.accountEnabled) {
            auto* badge = new PlainLabel(QStringLiteral("conta já desativada"), this);
            badge->setObjectName(QStringLiteral("disabledBadge"));
            const StatusTone danger = ds.status().danger;
            badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 1px 6px; font-size: 10px;")
                                     .arg(css(danger.ink), css(danger.ground)));
            first->addWidget(badge);
        }
        first->addStretch(1);
        column->addLayout(first);
        QString second = person.email.isEmpty() ? QStringLiteral("sem e-mail no diretório") : person.email;
        if (!person.department.isEmpty()) second += QStringLiteral(" · ") + person.department;
        column->addWidget(text(second, 11, 400, ds.colors().onSurfaceVariant, this));
        row->addLayout(column, 1);
        m_button = compactIcon(chosen ? ChatIcons::Glyph::CheckCircle : ChatIcons::Glyph::Add,
                               chosen ? ds.status().success.strong : ds.colors().primary,
                               person.email.isEmpty() ? QStringLiteral("Sem e-mail: não pode ser escolhido")
                                                      : QStringLiteral("Adicionar"),
                               "resultAdd", this);
        // An address of blanks counts as none. The person is still listed, but neither the button
        // nor a press on the line can pick them.
        m_button->setEnabled(!person.email.trimmed().isEmpty());
        connect(m_button, &QAbstractButton::clicked, this, [this] { if (m_pick) m_pick(); });
        row->addWidget(m_button);
    }
    const DirectoryUser& person() const { return m_person; }
    ChatButton* button() const { return m_button; }

protected:
    // Makes the rest of the line work like its button. Picking can rebuild the results, which
    // retires this line with deleteLater(), not delete, so the object still exists for the base
    // call that follows.
    void mousePressEvent(QMouseEvent* event) override {
        if (m_button->isEnabled() && m_pick) m_pick();
        QWidget::mousePressEvent(event);
    }

private:
    // An own copy: the list the person came from is replaced by the next search.
    DirectoryUser m_person;
    std::function<void()> m_pick;
    ChatButton* m_button;
};

}  // namespace people_screen
