// The start-up yardstick of scripts/bench-startup.sh: a bare Qt Widgets
// window that paints the texts of the login screen's first frame and nothing
// else (no backdrop, card, layouts or style sheet), in the same bundled faces
// and family lists, pixel sizes, weights and letter spacings, with the fonts
// set up as the app's main window sets them up. What the login costs beyond
// this is the app's own.
//
// Keep the list in step with features/login/screen/login_screen.cpp, the
// sign-in button's label and the theme's two styles below. It uses nothing of
// the app but its fonts and the report, so that on a static build it maps the
// libraries a bare Qt Widgets program maps.
#include "design_system/tokens/background_fonts.h"
#include "design_system/tokens/pressable_styles.h"
#include "design_system/tokens/typography.h"
#include "platform/first_frame_report.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>

#include <vector>

namespace {

struct Span {
    QString text;
    QFont font;
};

// One text as the login shows it: its spans (the heading's italic line, the
// consent's links), the width it wraps at and its line height.
struct Text {
    QPointF at;
    qreal width;
    qreal lineHeight;
    std::vector<Span> spans;
};

// The theme's displayLarge and bodyLarge (design_system/theme/theme.cpp).
const TextStyle displayLarge{.family = Fonts::fraunces, .size = 56, .weight = 300, .height = 1.05, .letterSpacing = -1.12};
const TextStyle bodyLarge{.family = Fonts::inter, .size = 16, .weight = 400, .height = 1.55, .letterSpacing = 0.5};

// Inter as the login draws it (LoginArt::inter).
QFont inter(int pixelSize, int weight = 400, double letterSpacing = 0) {
    QFont f = Fonts::font(Fonts::inter, pixelSize, weight);
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// On one line, drawn as it is.
Text single(QPointF at, const QString& text, const QFont& font) { return {at, 1e6, 0, {{text, font}}}; }

std::vector<Text> loginTexts() {
    const QFont serif = displayLarge.font();
    QFont italic = serif;
    italic.setItalic(true);
    const QFont consent = inter(12, 400);
    constexpr SignInButtonStyle button{};
    return {
        single({88, 32}, QStringLiteral("Tessuro"), Fonts::font(Fonts::fraunces, 22, 500)),
        single({88, 60}, QStringLiteral("GRUPO DORNELL"), inter(10, 600, 2.4)),
        single({1000, 40}, QStringLiteral("Precisa de ajuda?"), inter(13, 400)),
        single({1130, 40}, QStringLiteral("Suporte TI"), inter(13, 600)),
        single({80, 200}, QStringLiteral("PLATAFORMA DE INTELIGÊNCIA CORPORATIVA"), inter(11, 600, 1.6)),
        {{40, 260}, 1e6, displayLarge.lineHeight(),
         {{QStringLiteral("Bem-vindo") + QChar(QChar::LineSeparator), serif}, {QStringLiteral("ao Tessuro"), italic}}},
        {{40, 410}, 500, bodyLarge.lineHeight(),
         {{QStringLiteral("Um único acesso para todos os assistentes de inteligência artificial do Grupo Dornell. "
                          "Atendimento, regulatório, gestão de pessoas — tudo em um só lugar."),
           bodyLarge.font()}}},
        single({62, 530}, QStringLiteral("SSO MICROSOFT 365"), inter(11, 600, 1.6)),
        single({800, 220}, QStringLiteral("Acesso corporativo"), inter(18, 600, -0.2)),
        single({800, 246}, QStringLiteral("Use a sua conta corporativa"), inter(13, 400)),
        single({840, 310}, QStringLiteral("Entrar com Microsoft 365"),
               inter(button.labelSize, button.labelWeight)),
        {{742, 420}, 356, 18,
         {{QStringLiteral("Ao continuar você aceita nossa "), consent},
          {QStringLiteral("Política de Privacidade"), consent},
          {QStringLiteral(" e os "), consent},
          {QStringLiteral("Termos de Uso"), consent},
          {QStringLiteral(" da plataforma."), consent}}},
        single({40, 760}, QStringLiteral("V2.0 · BUILD 2026.05"), inter(11, 500, 1.5)),
        single({900, 760}, QStringLiteral("TELMORA"), inter(11, 600, 2.0)),
        single({990, 760}, QStringLiteral("DUNTER"), inter(11, 600, 2.0)),
        single({1080, 760}, QStringLiteral("QUELLON"), inter(11, 600, 2.0)),
        single({1170, 760}, QStringLiteral("YKON"), inter(11, 600, 2.0)),
    };
}

class TextsWindow final : public QWidget {
public:
    TextsWindow() : m_texts(loginTexts()) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x2A3B43));
        p.setPen(Qt::white);
        for (const Text& text : m_texts) {
            if (text.spans.size() == 1 && text.width >= 1e6) {
                p.setFont(text.spans.front().font);
                p.drawText(text.at, text.spans.front().text);
                continue;
            }
            // Wrapped or of several faces: one layout, as a program that
            // draws such text by hand would make.
            QString all;
            QList<QTextLayout::FormatRange> formats;
            for (const Span& span : text.spans) {
                QTextLayout::FormatRange range;
                range.start = int(all.size());
                range.length = int(span.text.size());
                range.format.setFont(span.font);
                range.format.setForeground(Qt::white);
                formats << range;
                all += span.text;
            }
            QTextLayout layout(all, text.spans.front().font);
            layout.setFormats(formats);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (int n = 0;; ++n) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) break;
                line.setLineWidth(text.width);
                line.setPosition(QPointF(0, n * text.lineHeight));
            }
            layout.endLayout();
            layout.draw(&p, text.at);
        }
    }

private:
    std::vector<Text> m_texts;
};

}  // namespace

int main(int argc, char** argv) {
    // As the app's main window does (main.cpp), with the faces drawn here.
    Fonts::prepareInBackground();
    QApplication app(argc, argv);
    Fonts::loadInBackground({{displayLarge.family, displayLarge.weight}, {Fonts::fraunces, 500}});
    TextsWindow window;
    window.setWindowTitle(QStringLiteral("texts"));
    window.resize(1280, 800);
    FirstFrameReport::watch(&window);
    window.show();
    return QApplication::exec();
}
