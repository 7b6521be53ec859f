#pragma once

#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <chrono>
#include <functional>

class QPainter;

// How a page comes on screen. Every transition animates only the page coming
// in; the page it covers stays as it was underneath until the new one is whole.
enum class PageTransitionKind {
    None,           // shown at once (the first page of the window)
    FadeThrough,    // ordinary screens
    Fade,           // the login screen
    AgentFade,      // an assistant's screen while the tapped card is unknown
    HubToAgent,     // an assistant's screen growing out of the tapped card
    WelcomeReveal,  // the home screen right after an interactive sign-in
};

struct PageTransitionDurations {
    std::chrono::milliseconds forward{0};
    // The same frames played backwards as the page leaves; only an
    // assistant's page grown from a card does (it shrinks back into it).
    std::chrono::milliseconds reverse{0};
};
PageTransitionDurations durationsOf(PageTransitionKind kind);

// Paints the incoming page at animation value v (linear time, 0 to 1) into
// `area`, over whatever the painter already holds.
using PageTransitionPainter = std::function<void(QPainter& painter, const QRectF& area, const QPixmap& page, double v)>;

// Opacity through ease-out, with a scale from 0.965 to 1 about the centre
// through ease-out cubic.
void paintFadeThrough(QPainter& painter, const QRectF& area, const QPixmap& page, double v);
// Opacity through ease-out.
void paintFade(QPainter& painter, const QRectF& area, const QPixmap& page, double v);

// The painter of `kind` for a page filling `area`; `dark` picks the reveal's
// puddle colour. The card-to-page morph needs its card and assistant
// (HubToAgentTransition): here it falls back to the assistant's fade.
PageTransitionPainter painterFor(PageTransitionKind kind, const QSizeF& area, bool dark);
