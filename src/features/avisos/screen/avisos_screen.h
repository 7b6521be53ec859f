#pragma once

#include "features/avisos/screen/management_page.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AuthController;
class ChatButton;

namespace avisos_admin {

struct AvisosScreenDeps {
    AuthController* auth = nullptr;
    ManagementPageDeps page;
    std::function<void(const QString& location)> navigate;
};

// The screen of "/avisos": a top bar over the management page for a user
// with the right; anyone else finds an empty screen and is sent home after
// the first frame.
class AvisosScreen final : public QWidget {
    Q_OBJECT
public:
    explicit AvisosScreen(AvisosScreenDeps deps, QWidget* parent = nullptr);

    // Null unless a user with the right is signed in, and until the page,
    // built in idle turns after the screen's first frame, is whole.
    AnnouncementManagementPage* page() const { return m_page && m_page->isBuilt() ? m_page.data() : nullptr; }
    ChatButton* backButton() const { return m_back; }

private:
    void follow();
    void buildContent(AnnouncementManagementPage::Build build);

    AvisosScreenDeps m_deps;
    QWidget* m_content = nullptr;
    QPointer<AnnouncementManagementPage> m_page;
    // The form of the person shown; kept when the content is built again.
    QPointer<AnnouncementManagementPageState> m_state;
    ChatButton* m_back = nullptr;
    QString m_shownFor;
    bool m_leaving = false;
};

}  // namespace avisos_admin
