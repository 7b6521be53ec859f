#pragma once

#include "design_system/tokens/background_fonts.h"
#include "features/login/views/frosted_panel.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class AuthController;
class HexField;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QScrollArea;
class SignInButton;
class TextBlock;
struct AuthState;

// The page of "/login", the only screen a signed-out user sees: the brand's
// dark page with its drifting hexagons, the editorial column and the frosted
// sign-in card with the one action, "Entrar com Microsoft 365".
//
// It follows the controller's AuthState: the button shows a spinner while
// `loading` (silent start or sign-in) and ignores clicks then; the card shows
// the state's error text as it is. After a sign-in started here succeeds it
// asks for the welcome reveal and for the home screen, in that order:
//
//     connect(screen, &LoginScreen::loginRevealRequested, router, [&] { reveal = true; });
//     connect(screen, &LoginScreen::goRequested, router, &Router::go);
//
// Both come right after the controller has published the signed-in state, in
// the same turn of the event loop: a router that replaces the page on that
// state must not delete the screen synchronously from its handler
// (deleteLater is fine), or the requests never come.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    // From this window width on, the editorial column and the card stand side
    // by side (11 : 10); narrower, they stack and scroll.
    static constexpr int wideFrom = 980;
    static constexpr int cardWidth = 420;
    static inline const QString hubLocation = QStringLiteral("/hub");

    explicit LoginScreen(AuthController& auth, QWidget* parent = nullptr);

    // The bundled faces it draws besides the default family's, for the
    // start to register before it is built (Fonts::loadInBackground).
    static QList<Fonts::Face> faces();

    bool isWide() const { return m_wide; }
    // The first frame draws the backdrop's gradient straight; true once the
    // dithered picture has replaced it on screen, right after that frame.
    bool backdropSettled() const { return m_backdropDrawn; }

Q_SIGNALS:
    // Open the home page with the welcome reveal the next time it is built.
    void loginRevealRequested();
    // Replace the current location with `location` ("/hub").
    void goRequested(const QString& location);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildEditorial();
    QWidget* buildCard();
    QWidget* buildFooter();
    void apply(const AuthState& state);
    void setWide(bool wide);
    void signIn();

    AuthController& m_auth;
    BrandBackdrop m_backdrop;
    HexField* m_field = nullptr;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_row = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_columnsHolder = nullptr;
    QBoxLayout* m_columns = nullptr;
    QWidget* m_editorial = nullptr;
    QWidget* m_cardColumn = nullptr;
    FrostedPanel* m_card = nullptr;
    QWidget* m_buttonSlot = nullptr;
    SignInButton* m_button = nullptr;
    QWidget* m_errorRow = nullptr;
    TextBlock* m_error = nullptr;
    bool m_wide = true;
    // The backdrop's picture has been drawn once; later sizes draw it at once.
    bool m_backdropDrawn = false;
    bool m_backdropPending = false;
};
