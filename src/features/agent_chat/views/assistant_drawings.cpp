/*
 * Makes the widgets that stand for an assistant: a coloured disc with the first letter of its
 * name, and a background that draws nothing. Callers get plain QWidget pointers, parented to the
 * widget they pass in.
 */
#include "features/agent_chat/views/assistant_drawings.h"

#include "design_system/tokens/typography.h"
#include "features/agents/dornell_agent.h"

#include <QPainter>
#include <QWidget>

namespace {

class InitialAvatar final : public QWidget {
public:
    // Copies the colour and the letter, so the agent need not outlive the widget. An empty name
    // gives a disc without a letter.
    InitialAvatar(const DornellAgent& agent, int size, QWidget* parent)
        : QWidget(parent), m_accent(agent.accent), m_initial(agent.name.left(1).toUpper()) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("agentAvatar"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_accent);
        p.drawEllipse(QRectF(rect()));
        p.setPen(Qt::white);
        // Nine twentieths of the height, at least 10: a height of 40 gives 18, and 20 gives 9,
        // raised to 10.
        p.setFont(Fonts::font(Fonts::inter, qMax(10, height() * 9 / 20), 600));
        p.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QColor m_accent;
    QString m_initial;
};

class EmptyArt final : public QWidget {
public:
    explicit EmptyArt(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("agentBgArt"));
    }
};

}  // namespace

namespace AssistantDrawings {

QWidget* avatar(const DornellAgent& agent, int size, bool animate, QWidget* parent) {
    Q_UNUSED(animate);
    return new InitialAvatar(agent, size, parent);
}

QWidget* backgroundArt(const DornellAgent& agent, bool dark, QWidget* parent) {
    Q_UNUSED(agent);
    Q_UNUSED(dark);
    return new EmptyArt(parent);
}

}  // namespace AssistantDrawings
