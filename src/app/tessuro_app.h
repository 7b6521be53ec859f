#pragma once

#include <QWidget>

class QLabel;
class Services;

// The application's root view inside the main window.
class TessuroApp : public QWidget {
    Q_OBJECT
public:
    explicit TessuroApp(Services& services, QWidget* parent = nullptr);

    QLabel* statusLabel() const { return m_status; }

private:
    void checkServer();

    Services& m_services;
    QLabel* m_status;
};
